#pragma once

#include "data/DbUrl.h"

#include <QList>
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
//   max_connections=512                  (connections served at once; more replace the longest waiting)
//   request_timeout=10                   (seconds to send a whole request, and to take its answer)
//   keepalive_timeout=5                  (seconds an open connection may wait for its next request)
//   max_request_line=8192                (bytes; a longer request line is answered 414)
//   max_header_size=16384                (bytes of all header lines; more is answered 431)
//   max_body_size=65536                  (bytes; a longer body is answered 413)
//   session_timeout=1800                 (seconds a portal session lasts after its last request)
//   session_lifetime=28800               (seconds a portal session lasts at most after its sign-in)
//   index_interval=30                    (seconds between passes of the search indexer; 0: no indexing)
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
    int maxConnections = 512;
    int requestTimeout = 10;
    int keepAliveTimeout = 5;
    int maxRequestLine = 8192;
    int maxHeaderSize = 16384;
    int maxBodySize = 65536;
    int sessionTimeout = 1800;
    int sessionLifetime = 28800;
    int indexInterval = 30;

    ServerSettings();

    // Reads and checks a file; false with a one-line reason when it is missing or invalid.
    bool load(const QString& path, QString* error);
    // Checks the values; the page can carry printable ASCII only and no "$$$".
    bool check(QString* error) const;
    bool tls() const { return !tlsCertificate.isEmpty(); }
    // The file's text for these settings (pelmoractl server-config).
    QString toIniText() const;

    // The whole-number limits of section [server]: key, member, lowest and highest value.
    struct Bound
    {
        QString key;
        int ServerSettings::*field;
        int low;
        int high;
    };
    static const QList<Bound>& bounds();
};
