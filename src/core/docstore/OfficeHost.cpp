/*
 * Maps a ProgID to a document kind by a trimmed, case-insensitive match against five fixed names;
 * anything else, including an empty string, gives Unknown.
 */
#include "docstore/OfficeHost.h"

OfficeHost::Kind OfficeHost::kindOfProgId(const QString& progId)
{
    // Surrounding whitespace is dropped first, so " excel.sheet " still gives Spreadsheet.
    const QString id = progId.trimmed();
    if (id.compare(QLatin1String("Word.Document"), Qt::CaseInsensitive) == 0)
        return Kind::Text;
    if (id.compare(QLatin1String("Excel.Sheet"), Qt::CaseInsensitive) == 0)
        return Kind::Spreadsheet;
    if (id.compare(QLatin1String("PowerPoint.Show"), Qt::CaseInsensitive) == 0)
        return Kind::Presentation;
    if (id.compare(QLatin1String("Visio.Drawing"), Qt::CaseInsensitive) == 0)
        return Kind::Drawing;
    if (id.compare(QLatin1String("MSProject.Project"), Qt::CaseInsensitive) == 0)
        return Kind::Project;
    return Kind::Unknown;
}
