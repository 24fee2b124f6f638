#pragma once

#include <QString>

// How the client reaches the server page. The cipher key is $PELMORA_CIPHER_KEY when set, else "key" of
// section "web" in sys.ini, else DefaultCipherKey(). "cafile" of section "web" names PEM certificates trusted
// in addition to the system's certificate authorities (for a server with a self-signed certificate); a
// relative path is taken from sys.ini's directory.
struct NetSettings
{
    QString cipherKey;
    QString caFile;
    int timeoutMs = 30000;

    static NetSettings load();
};
