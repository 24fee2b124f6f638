#pragma once

#include "app/NetSettings.h"

#include <QStringList>

enum class FetchStatus {
    Ok,      // nine fields
    Failed,  // the request failed; the error text is the one to show
    Invalid, // the page answered but did not decipher into nine fields
};

// The page that serves the enciphered connection settings.
QString ServerConfigUrl(const QString& webServer);
// Splits a deciphered page on "$$$"; true when it yields exactly nine fields (empty fields count).
bool SplitServerFields(const QString& plainText, QStringList* fields);
// Fetches ServerConfigUrl(webServer) (blanks around webServer ignored), deciphers it with the settings' key and splits
// it. An empty page is Invalid, not a silent stop: the user must learn that the server answered nothing usable.
FetchStatus FetchServerConfig(const QString& webServer, const NetSettings& settings, QStringList* fields,
                              QString* error);
