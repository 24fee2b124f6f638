/*
 * Finds the test Office files under the source tree and looks up a file's password in a plain list
 * of "name password" lines kept beside them.
 */
#include "OfficeFiles.h"

#include <QFile>
#include <QList>

QString OfficeFiles::path(const QString& name)
{
    return QStringLiteral(PELMORA_SOURCE_DIR "/tests/data/office/") + name;
}

QString OfficeFiles::passwordOf(const QString& name)
{
    QFile list(path(QStringLiteral("PASSWORDS")));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Only lines of exactly two space-separated fields count, so blank lines and lines with more
    // spaces are skipped; the first line whose name matches wins.
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && QString::fromUtf8(fields.at(0)) == name)
            return QString::fromUtf8(fields.at(1));
    }
    return QString();
}
