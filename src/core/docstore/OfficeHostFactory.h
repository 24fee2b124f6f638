#pragma once

#include <QString>

class OfficeHost;
class QObject;

// Picks the Office host for a new document window: LibreOffice when it is installed and can be seen (or when
// there is no display at all), else the desktop's default application. PELMORA_OFFICE_HOST=fallback forces the
// latter.
class OfficeHostFactory
{
public:
    enum class Choice { LibreOffice, Fallback };

    // The choice for this machine, with the reason when it is the fallback.
    static Choice choose(QString* reason = nullptr);
    // A new host owned by parent.
    static OfficeHost* create(QObject* parent);
    // After sign-in: starts LibreOffice in the background when it is the host (PELMORA_OFFICE_PRESTART=0 skips
    // it), so that the first document does not wait for its start; it then stays while the client runs.
    static void startInBackground();
};
