#pragma once

#include <QFile>
#include <QString>
#include <memory>

class QTemporaryFile;

// Writes a file beside its target and renames it over the target on commit, so that the target is either the
// old file or the complete new one. Unlike QSaveFile it does not wait for the disk: the files rebuilt here are
// working copies of content kept in the database, and that wait halved the speed of a rebuild.
class ReplaceFile
{
public:
    explicit ReplaceFile(const QString& target);
    ~ReplaceFile();

    bool open();
    bool write(const char* data, qint64 size);
    // Puts the written file in the target's place; false (target untouched) when that fails.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    QString errorString() const { return m_error; }

private:
    QString m_target;
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_error;
};
