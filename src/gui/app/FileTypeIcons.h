#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// Icons of document rows by file extension: the desktop theme's icon for the extension's type, else the
// style's plain file icon. Nothing is written to disk to find them; icons are kept per extension.
class FileTypeIcons
{
public:
    QIcon icon(const QString& extension);

private:
    QHash<QString, QIcon> m_cache;
};
