#pragma once

#include "ListTag.h"

#include <QStringList>
#include <QWidget>

class QToolBar;

// The public-folder window: the documents and subfolders of one public folder, a tab of the main window. Its
// state is its list state tag (Flag 2), written by the main window before the first load. (The list and the
// member pane come later; the interface below stays.)
class frmCooperation : public QWidget
{
    Q_OBJECT

public:
    explicit frmCooperation(QWidget* parent = nullptr);

    void setTag(const QString& tag);
    QString tag() const;

    // Shows exactly the document-pane buttons whose key is in the comma-separated list.
    void ShowButton(const QString& keys);
    QStringList visibleButtonKeys() const;

    // Loads the folder of the tag.
    void CreateTmpFileList();

private:
    QToolBar* m_commands;
    ListTag m_tag;
};
