#pragma once

#include <QString>

// Which stored documents open inside the client, and with which host program. The host is named by the ProgID
// the Office host understands ("Word.Document", "Excel.Sheet", "PowerPoint.Show", "Visio.Drawing",
// "MSProject.Project").
namespace OfficeTypes {
// True when "." + ext occurs, in any letter case, in ".doc.docx.xls.xlsx.ppt.pptx.vsd.vsdx.mpp.mppx". This is a
// containment test: "do", "x" and an empty extension pass it too.
bool opensInClient(const QString& ext);
// The ProgID for the lower-cased extension; empty for an extension outside the table (such as "do").
QString progId(const QString& ext);
} // namespace OfficeTypes
