#pragma once

#include "ListTag.h"

#include <QStringList>
#include <QWidget>

class QToolBar;

// The my-folder window: one document list, a tab of the main window. Its whole state is its list state tag,
// which the main window writes before the first load. (The list, the commands and the detail panel come
// later; the interface below stays.)
class frmChild : public QWidget
{
    Q_OBJECT

public:
    explicit frmChild(QWidget* parent = nullptr);

    void setTag(const QString& tag);
    QString tag() const;

    // Hides every button of the command toolbar and shows exactly those whose key is in the comma-separated list;
    // keys no button has are ignored.
    void ShowButton(const QString& keys);
    // Keys of the command buttons now shown, in toolbar order.
    QStringList visibleButtonKeys() const;

    // Special lists restrict the detail panel: the shared-with-me lists hide the tabs of access log, public
    // folders, shares and reminders; the recycle bin disables every pane toolbar.
    void setDetailRestrictions(bool hideShareTabs, bool disableToolbars);
    bool shareTabsHidden() const { return m_hideShareTabs; }
    bool detailToolbarsDisabled() const { return m_disableToolbars; }

    // Loads the first page of the list for the tag.
    void CreateTmpFileList();

private:
    QToolBar* m_commands;
    ListTag m_tag;
    bool m_hideShareTabs = false;
    bool m_disableToolbars = false;
};
