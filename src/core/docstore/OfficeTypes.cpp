/*
 * Tells which extensions the client opens itself and which ProgID each one maps to; the two
 * functions keep separate lists, and neither is derived from the other.
 */
#include "docstore/OfficeTypes.h"

namespace OfficeTypes {

bool opensInClient(const QString& ext)
{
    return QStringLiteral(".doc.docx.xls.xlsx.ppt.pptx.vsd.vsdx.mpp.mppx")
        .contains(QLatin1Char('.') + ext, Qt::CaseInsensitive);
}

QString progId(const QString& ext)
{
    // Lower-cased first, so "DOCX" and "docx" map alike; unlike opensInClient(), only whole
    // extensions match, so "do" gives an empty ProgID.
    const QString e = ext.toLower();
    if (e == QLatin1String("ppt") || e == QLatin1String("pptx"))
        return QStringLiteral("PowerPoint.Show");
    if (e == QLatin1String("doc") || e == QLatin1String("docx"))
        return QStringLiteral("Word.Document");
    if (e == QLatin1String("xls") || e == QLatin1String("xlsx"))
        return QStringLiteral("Excel.Sheet");
    if (e == QLatin1String("vsd") || e == QLatin1String("vsdx"))
        return QStringLiteral("Visio.Drawing");
    if (e == QLatin1String("mpp") || e == QLatin1String("mppx"))
        return QStringLiteral("MSProject.Project");
    return QString();
}

} // namespace OfficeTypes
