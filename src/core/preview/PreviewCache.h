#pragma once

#include "preview/PreviewResult.h"

#include <QDateTime>
#include <QString>

// Rendered previews kept on disk, one file per stored version: "<row id>-<UpdateTime>-<FileSize>.png" (or .txt for
// plain text), so that a save (a new UpdateTime or size) misses and a stored version never changes under its key.
// The directory and its files are the owner's only. Past the size limit the least recently shown files go first.
// Safe to use from several threads at once: every write is a whole file renamed into place, and a file that
// vanishes under a reader is a miss.
class PreviewCache
{
public:
    static constexpr qint64 kDefaultLimitBytes = 200LL * 1024 * 1024;

    struct Key
    {
        qint64 id = 0;
        QDateTime updateTime;
        qint64 fileSize = 0;
    };

    // dir empty: the profile's preview cache (ProfileDirs::previewCache()).
    explicit PreviewCache(const QString& dir = QString(), qint64 limitBytes = kDefaultLimitBytes);

    QString dir() const { return m_dir; }
    // The stored preview of key (fromCache set); false on a miss or an unreadable file.
    bool find(const Key& key, PreviewResult* result) const;
    // Keeps an image or text preview under key, drops the previews of the row's other stamps and evicts the
    // oldest files past the limit. Refusals are not kept: the next selection tries again.
    bool store(const Key& key, const PreviewResult& result) const;
    // Total bytes of the cache's files.
    qint64 sizeOnDisk() const;

private:
    QString baseName(const Key& key) const;
    bool ensureDir() const;
    void evict() const;

    QString m_dir;
    qint64 m_limit;
};
