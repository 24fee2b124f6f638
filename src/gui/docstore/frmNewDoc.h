#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabBar;
class frmDocument;

// The new-document window "新建文档": the user picks a template from one of the three libraries (TabStrip1:
// "创建空白文档", "从我的私人模板中创建", "从公共模板中创建"; VS1 lists them with the icon of their type), names the
// document (Text2, preset "无标题") and chooses where it goes (Combo1: the three libraries, then folders; "..." opens
// the folder chooser). "保存(&S)" (or a double click on a template) creates the document and opens it in a document
// window, which closes this one. A right click on a template offers "模板重命名" and "删除模板" to its creator and
// to managers. Modeless; deletes itself when closed.
//
// Controls: TabStrip1, VS1, Label1 "文档名称", Text2, Label2 "存储目录", Combo1, cmdChoose "...", cmdSave "保存(&S)",
// cmdCancel "取消(&C)"; the context menu mnuTemplate with mnuRename "模板重命名" and mnuDelete "删除模板".
class frmNewDoc : public QWidget
{
    Q_OBJECT

public:
    explicit frmNewDoc(QWidget* parent = nullptr);

    // Appends a personal folder (its path text) to the targets and selects it.
    void addTarget(const QString& pathText, qint64 folderId);
    // Lists the templates of the current tab again.
    void reload();
    // The document window the last creation opened (tests).
    frmDocument* createdWindow() const { return m_created; }

public Q_SLOTS:
    // "保存(&S)".
    void save();
    void renameTemplate();
    void deleteTemplate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(int tab);
    void chooseFolder();
    void showTemplateMenu(const QPoint& position);
    qint64 selectedTemplate() const;
    // The rename dialog in template mode with the proposed name; true when a template was renamed.
    bool openRenameDialog(qint64 templateId, const QString& proposedName);

    bool m_loaded = false;
    frmDocument* m_created = nullptr;

    QTabBar* m_tabs;
    QListWidget* m_list;
    QLineEdit* m_name;
    QComboBox* m_target;
    QPushButton* m_choose;
    QPushButton* m_save;
    QPushButton* m_cancel;
    QMenu* m_menu;
};
