/*
 * Finds and caches one icon per lowercased extension, so "PDF" and "pdf" share one entry. It tries
 * the theme icon for the MIME type, then its generic icon, then the style's file icon.
 */
#include "gui/app/FileTypeIcons.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

QIcon FileTypeIcons::icon(const QString& extension)
{
    const QString key = extension.toLower();
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd())
        return *found;
    static const QMimeDatabase mimes;
    // A made-up file name lets the lookup match by extension alone.
    const QMimeType type = mimes.mimeTypeForFile(QStringLiteral("x.") + key, QMimeDatabase::MatchExtension);
    QIcon result = QIcon::fromTheme(type.iconName());
    if (result.isNull())
        result = QIcon::fromTheme(type.genericIconName());
    if (result.isNull())
        result = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    m_cache.insert(key, result);
    return result;
}
