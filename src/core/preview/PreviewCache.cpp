/*
 * Keeps finished previews as files in one directory, one file per stored version, named
 * id-stamp-size with a .png or .txt suffix. find() reads a file back and refreshes its
 * modification time. store() removes the row's older files, writes the new one through QSaveFile
 * and then calls evict(), which deletes the least recently shown files until the total fits the
 * limit. The directory and the files are given owner-only permissions.
 */
#include "preview/PreviewCache.h"

#include "app/ProfileDirs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

namespace {
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QString kImageSuffix = QStringLiteral(".png");
const QString kTextSuffix = QStringLiteral(".txt");

// Marks a file as just shown, so that eviction takes the least recently shown (Qt sets times on open files only).
void touch(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}
} // namespace

PreviewCache::PreviewCache(const QString& dir, qint64 limitBytes)
    : m_dir(dir.isEmpty() ? ProfileDirs::previewCache() : dir), m_limit(limitBytes)
{
}

QString PreviewCache::baseName(const Key& key) const
{
    // Id 42 with size 1000 gives "<dir>/42-<update time as yyyyMMddHHmmss>-1000".
    return m_dir + QLatin1Char('/') +
           QStringLiteral("%1-%2-%3")
               .arg(key.id)
               .arg(key.updateTime.toString(QStringLiteral("yyyyMMddHHmmss")))
               .arg(key.fileSize);
}

bool PreviewCache::ensureDir() const
{
    if (!QDir().mkpath(m_dir))
        return false;
    return QFile::setPermissions(m_dir, kOwnerDir);
}

bool PreviewCache::find(const Key& key, PreviewResult* result) const
{
    const QString base = baseName(key);
    const QString imagePath = base + kImageSuffix;
    // The PNG is tried first; an unreadable PNG is a miss and does not fall back to the text file.
    if (QFileInfo::exists(imagePath)) {
        QImageReader reader(imagePath, "png");
        const QImage picture = reader.read();
        if (picture.isNull())
            return false;
        touch(imagePath);
        *result = PreviewResult::ofImage(picture);
        result->fromCache = true;
        return true;
    }
    QFile text(base + kTextSuffix);
    if (!text.open(QIODevice::ReadOnly))
        return false;
    *result = PreviewResult::ofText(QString::fromUtf8(text.readAll()));
    text.close();
    touch(text.fileName());
    result->fromCache = true;
    return true;
}

bool PreviewCache::store(const Key& key, const PreviewResult& result) const
{
    if (!result.ok() || !ensureDir())
        return false;
    QByteArray bytes;
    QString suffix;
    if (result.kind == PreviewResult::Kind::Image) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!result.image.save(&buffer, "PNG"))
            return false;
        suffix = kImageSuffix;
    } else {
        bytes = result.text.toUtf8();
        suffix = kTextSuffix;
    }
    // The row's earlier stamps will never be asked for again.
    const QString prefix = QString::number(key.id) + QLatin1Char('-');
    // The hyphen keeps the prefix exact: "42-*" does not match the files of row 420.
    QDir dir(m_dir);
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files))
        dir.remove(name);

    QSaveFile out(baseName(key) + suffix);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerFile) || out.write(bytes) != bytes.size() ||
        !out.commit())
        return false;
    evict();
    return true;
}

qint64 PreviewCache::sizeOnDisk() const
{
    qint64 total = 0;
    for (const QFileInfo& f : QDir(m_dir).entryInfoList(QDir::Files))
        total += f.size();
    return total;
}

void PreviewCache::evict() const
{
    // Sorted oldest modification first, so the file just written is removed last.
    QFileInfoList files = QDir(m_dir).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& f : files)
        total += f.size();
    // Oldest first (QDir::Time sorts newest first; Reversed turns it round).
    for (const QFileInfo& f : files) {
        if (total <= m_limit)
            break;
        // The total goes down only when a removal succeeds, so a file that cannot be removed keeps
        // counting against the limit.
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
}
