#include "data/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool DeleteFiles(const QString& directory, const QString& pattern)
{
    QDir dir(directory);
    if (!dir.exists())
        return true;
    QString filter = pattern;
    if (filter == QLatin1String("*.*"))
        filter = QStringLiteral("*");
    bool ok = true;
    const QFileInfoList files = dir.entryInfoList({filter}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& fi : files) {
        if (!fi.isWritable()) {
            ok = false;
            continue;
        }
        if (!QFile::remove(fi.absoluteFilePath()))
            ok = false;
    }
    return ok;
}

bool CopyFileBytes(const QString& source, const QString& destination, QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    QByteArray buffer;
    constexpr qint64 kBlock = 1 << 20;
    while (!in.atEnd()) {
        buffer = in.read(kBlock);
        if (buffer.isEmpty() && in.error() != QFile::NoError) {
            if (error)
                *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (out.write(buffer) != buffer.size()) {
            if (error)
                *error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

QString SafeFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            out += QLatin1Char('_');
        else
            out += c;
    }
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("_") + out;
    return out;
}

qint64 GetFileVolume(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() ? fi.size() : 0;
}
