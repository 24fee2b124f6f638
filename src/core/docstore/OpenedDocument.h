#pragma once

#include "docstore/DocumentRow.h"
#include "docstore/OpenDecision.h"

#include <QString>

// A stored Office document rebuilt for opening, with everything the document window shows about it. The open
// window hands it to the document window (or, until there is one, to the desktop's default application).
struct OpenedDocument
{
    DocumentRow row; // ClassID = row.folderId, FileID = row.id, FileUpID = row.upId
    QString path;    // the rebuilt file (FilePath)
    QString progId;  // "Word.Document", "Excel.Sheet", ...
    OpenDecision decision;
    QString locationText; // status panel 1: "位置：..."
    QString versionText;  // status panel 3: "当前版本：..."

    // Window and host caption: name.ext.
    QString caption() const { return row.displayName(); }
};
