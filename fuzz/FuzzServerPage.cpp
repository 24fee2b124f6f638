// The configuration page as the client receives it: deciphered with a key, split into its nine fields, read into
// connection settings and turned into the database's URL. Also the server's direction: settings enciphered into a
// page must come back the same.
#include "FuzzCheck.h"
#include "app/Cipher.h"
#include "app/ServerConfig.h"
#include "app/ServerConfigFetch.h"
#include "data/DbUrl.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString printableOnly(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() >= 32 && c.unicode() <= 126)
            out += c;
    }
    return out;
}

bool sameUrl(const DbUrl& a, const DbUrl& b)
{
    return a.kind == b.kind && a.path == b.path && a.host == b.host && a.port == b.port && a.user == b.user &&
           a.password == b.password && a.dbName == b.dbName && a.parameters == b.parameters;
}

// A URL read back from its own text is the same URL.
void checkUrlText(const DbUrl& url)
{
    url.connectOptions();
    url.displayText();
    DbUrl back;
    QString error;
    FUZZ_CHECK_SHOW(DbUrl::parse(url.toString(), &back, &error), url.toString() + QLatin1Char('\n') + error);
    FUZZ_CHECK_SHOW(sameUrl(back, url), url.toString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string keyBytes = in.ConsumeRandomLengthString(48);
    const std::string pageBytes = in.ConsumeRemainingBytesAsString();
    const QString key = QString::fromUtf8(keyBytes.data(), static_cast<qsizetype>(keyBytes.size()));
    const QString page = QString::fromUtf8(pageBytes.data(), static_cast<qsizetype>(pageBytes.size()));

    FoldKey(key);
    const QString plain = DecryptText(key, page);
    FUZZ_CHECK(plain == printableOnly(plain));
    FUZZ_CHECK(DecryptText(key, EncryptText(key, page)) == printableOnly(page));

    QStringList fields;
    if (SplitServerFields(plain, &fields)) {
        ServerConfig config;
        QString error;
        if (ServerConfig::fromFields(fields, QStringLiteral("http://127.0.0.1"), &config, &error)) {
            DbUrl url;
            if (config.toDbUrl(&url, &error))
                checkUrlText(url);
            else
                FUZZ_CHECK(!error.isEmpty());
        } else {
            FUZZ_CHECK(!error.isEmpty());
        }
    }

    // The server's direction: the page of a database URL, read back by the client, names the same database.
    DbUrl url;
    QString error;
    if (DbUrl::parse(page, &url, &error) && IsValidCipherKey(key)) {
        const QString text = ServerConfig::fromDbUrl(url, 1).fields().join(QStringLiteral("$$$"));
        // The server refuses to serve settings the page cannot carry.
        if (text == printableOnly(text) && text.count(QStringLiteral("$$$")) == 8) {
            QStringList back;
            FUZZ_CHECK(SplitServerFields(DecryptText(key, EncryptText(key, text)), &back));
            ServerConfig config;
            FUZZ_CHECK(ServerConfig::fromFields(back, QString(), &config, &error));
            DbUrl read;
            if (config.toDbUrl(&read, &error)) {
                FUZZ_CHECK(read.kind == url.kind);
                if (url.kind == DbKind::Sqlite)
                    FUZZ_CHECK(read.path == url.path.trimmed());
            }
        }
    }
    return 0;
}
