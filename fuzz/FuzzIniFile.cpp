// Private-profile files (sys.ini, the server's configuration) as they are found on disk: read, looked up, changed
// and written back.
#include "FuzzCheck.h"
#include "app/IniFile.h"
#include "app/ServerSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

// In memory where the system offers it: saving syncs the file to disk, which would slow every run down.
QString dirPath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/pelmora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + "/pelmora-fuzz-XXXXXX");
    return dir.path();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString text(FuzzedDataProvider& in, size_t length)
{
    const std::string bytes = in.ConsumeRandomLengthString(length);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// What reading gives back for a stored value: trimmed, one pair of surrounding quotes removed.
QString readForm(const QString& value)
{
    QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = text(in, 16);
    const QString key = text(in, 16);
    const QString value = text(in, 32);
    const std::string fileBytes = in.ConsumeRemainingBytesAsString();

    const QString path = dirPath() + QStringLiteral("/fuzz.ini");
    FUZZ_CHECK(writeFile(path, QByteArray(fileBytes.data(), static_cast<qsizetype>(fileBytes.size()))));

    IniFile ini;
    QString error;
    FUZZ_CHECK(ini.load(path, &error));
    ini.contains(section, key);
    ini.value(section, key);
    GetFromINI(section, key, path);

    // Other keys of the file keep their values when one key is set.
    const QString otherSection = QStringLiteral("Other");
    const QString before = ini.value(otherSection, QStringLiteral("k"));
    if (ini.setValue(section, key, value, &error)) {
        FUZZ_CHECK_SHOW(
            ini.value(section, key) == readForm(value),
            QStringLiteral("[%1] %2 = %3 -> %4\n%5").arg(section, key, value, ini.value(section, key), ini.text()));
        if (section.trimmed().compare(otherSection, Qt::CaseInsensitive) != 0 ||
            key.trimmed().compare(QStringLiteral("k"), Qt::CaseInsensitive) != 0)
            FUZZ_CHECK(ini.value(otherSection, QStringLiteral("k")) == before);
        // Written and read again, the file holds the same lines.
        const QString saved = dirPath() + QStringLiteral("/saved.ini");
        FUZZ_CHECK(ini.save(saved, &error));
        IniFile again;
        FUZZ_CHECK(again.load(saved, &error));
        FUZZ_CHECK(again.value(section, key) == readForm(value));
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }

    // The server's configuration is the same format with checked values.
    ServerSettings settings;
    if (settings.load(path, &error)) {
        FUZZ_CHECK(settings.check(&error));
        settings.toIniText();
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }
    return 0;
}
