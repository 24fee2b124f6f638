#pragma once

#include "admin/DeptEditing.h"
#include "admin/UserEditing.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The users window: the organisation tree (departments with their people) at the left, and at the right either
// the department frame or the user frame with its function-right check tree and public-folder grid. The mode
// (tag) says what the next save writes, "Dept" or "User"; saveId() is the edited row, 0 for a new one. Every
// save and delete goes through DeptEditing / UserEditing and rebuilds the tree; refusals are shown through
// Prompt and leave the form as it was.
class frmUser : public QDialog
{
    Q_OBJECT

public:
    explicit frmUser(QWidget* parent = nullptr);

    QString tag() const { return m_mode; }
    qint64 saveId() const { return m_saveId; }

public Q_SLOTS:
    void addNew();        // "新增"
    void newDepartment(); // "新建部门"
    void newUser();       // "新建用户"
    void save();
    void remove();
    void nodeClicked(QTreeWidgetItem* item);
    void chooseFurtherDepartments(); // "兼属部门"
    void addFolderRow();             // "新增文件夹控制"
    void removeFolderRow();          // "删除文件夹控制"

private:
    QWidget* buildDeptFrame();
    QWidget* buildUserFrame();
    void reloadTree();
    void fillDepartmentLists();
    // "资源目录" with chosen selected (0: "自动新建").
    void fillPersonalFolders(qint64 chosen);
    void fillRightsTree(const QString& userqx);
    void fillFolderGrid(const QList<UserEditing::FolderRow>& rows);
    void showDeptFrame(const QString& caption, bool enabled);
    void showUserFrame(const QString& caption);
    void showDepartment(qint64 id);
    void showUser(qint64 id);
    void saveDepartment();
    void saveUser();
    void cascade(QTreeWidgetItem* item, int column);
    QStringList tickedRights() const;
    QList<UserEditing::FolderRow> folderRows() const;
    // The user form as it stands (the password as typed).
    UserEditing::Fields formFields() const;

    QString m_mode = QStringLiteral("Dept");
    qint64 m_saveId = 0;
    bool m_cascading = false;
    // The user form as it was filled from the row: a save writes only what differs from it.
    UserEditing::Fields m_shown;

    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_frames = nullptr;

    QGroupBox* m_deptFrame = nullptr;
    QLineEdit* m_deptName = nullptr;      // Text1
    QComboBox* m_deptParent = nullptr;    // Combo1
    QPlainTextEdit* m_deptMs = nullptr;   // Text3
    QPlainTextEdit* m_deptMemo = nullptr; // Text2
    QLineEdit* m_deptSort = nullptr;      // Text9

    QGroupBox* m_userFrame = nullptr;
    QLineEdit* m_name = nullptr;       // Text7
    QComboBox* m_dept = nullptr;       // Combo2
    QLabel* m_jsbm = nullptr;          // jsbm (hidden)
    QComboBox* m_sex = nullptr;        // Combo4
    QLineEdit* m_account = nullptr;    // Text6
    QLineEdit* m_password = nullptr;   // Text4
    QLineEdit* m_position = nullptr;   // Text8
    QCheckBox* m_left = nullptr;       // Check1
    QComboBox* m_rootFolder = nullptr; // Combo3
    QLineEdit* m_sort = nullptr;       // Text5
    QTreeWidget* m_rights = nullptr;   // TVW
    QTableWidget* m_folders = nullptr; // VS2
};
