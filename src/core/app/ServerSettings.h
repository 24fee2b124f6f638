#pragma once

#include "DbUrl.h"

#include <QString>

// The configuration file of pelmora-server, an INI file read like sys.ini (comments on lines of their own):
//
//   [database]
//   kind=sqlite                          (or postgresql)
//   path=/var/lib/pelmora/pelmora.sqlite (postgresql: host=, port= (5432), user=, password=, name=)
//
//   [server]
//   listen=127.0.0.1                     (the default)
//   port=8080                            (the default; 0 picks a free port)
//   SplitTime=1                          (message polling period in minutes, 1 to 546; default 1)
//   tls_certificate=cert.pem             (both or neither: https when given)
//   tls_key=key.pem
//   cipher_key=...                       (printable ASCII; DefaultCipherKey() when absent)
//
// Relative paths are taken from the configuration file's directory.
struct ServerSettings
{
    DbUrl database;
    QString listen = QStringLiteral("127.0.0.1");
    int port = 8080;
    short splitTime = 1;
    QString tlsCertificate;
    QString tlsKey;
    QString cipherKey;

    ServerSettings();

    // Reads and checks a file; false with a one-line reason when it is missing or invalid.
    bool load(const QString& path, QString* error);
    // Checks the values; the page can carry printable ASCII only and no "$$$".
    bool check(QString* error) const;
    bool tls() const { return !tlsCertificate.isEmpty(); }
    // The file's text for these settings (pelmoractl server-config).
    QString toIniText() const;
};
