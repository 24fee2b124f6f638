#pragma once

#include "folders/FolderMembers.h"

#include <QDialog>

class QTableWidget;

// Who can reach a public folder (and a document in it) and with which rights: the users whose own entry names
// the folder, those who inherit from an ancestor's entry (and from which), then the document's shares. Read only.
// Controls: VS1 (the grid).
class frmAccess : public QDialog
{
    Q_OBJECT

public:
    explicit frmAccess(QWidget* parent = nullptr);

    // Fills the grid; the caption names the folder (and the document). False when the view was refused or
    // failed; the reason was shown.
    bool load(qint64 folderId, qint64 fileId, const QString& documentName = QString());

    QTableWidget* grid() const { return m_grid; }
    // The text of a line's source column.
    static QString sourceText(const FolderMembers::Access& line);

private:
    QTableWidget* m_grid;
};
