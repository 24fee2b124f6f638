#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// The import window "文档导入". Folder mode (tag "1"): each file becomes a new document in the folder or template
// library chosen in Combo1. Version mode (any other tag, FileID set): each file becomes a new version or an
// attachment (Combo2) of the document FileID. The user collects files in the grid VSFlexGrid1 and starts the
// import; each file is stored whole or not at all, with "成功" or "失败" in its row.
//
// Controls: Label2 "导入目录", Combo1, cmdChoose "..."; Label3 "类型为", Combo2; DTPicker1 "导入时间";
// VSFlexGrid1; Label1 (count text, then the file being imported); ProgressBar1; cmdAdd "添加文档(&A)",
// cmdRemove "移除(&M)", cmdScan "从扫描仪获取文档(&S)", cmdImport "开始导入(&O)", cmdCancel "取消(&C)".
// The window closes only through "取消(&C)" or at the end of an import.
class frmWddy : public QDialog
{
    Q_OBJECT

public:
    // The scan dialog: given the window, it may add a scanned page with addFile(). Built with SANE it is the scan
    // dialog frmNewNameSM; without, or set to nothing, the scan button stays disabled.
    using Scanner = std::function<void(frmWddy* window)>;
    static void setScanner(Scanner scanner);

    explicit frmWddy(QWidget* parent = nullptr);

    // "1" folder mode, anything else version mode. Set before the window is shown.
    void setTag(const QString& tag);
    QString tag() const { return m_tag; }
    // Version mode: the document that receives the files.
    void setFileId(qint64 documentId) { m_fileId = documentId; }
    // Folder mode: appends a personal folder (its path text) to the targets and selects it.
    void addTarget(const QString& pathText, qint64 folderId);
    // Appends a file row: number, name, path and size text.
    void addFile(const QString& path);
    // Appends a directory row (folder mode with a personal folder only): its tree is mirrored below the target
    // as `pelmoractl import-dir` does, the directory becoming a folder of its name.
    void addDirectory(const QString& path);
    // Files and directories dropped onto a folder: files under the rules of "添加文档(&A)", directories as above.
    // Returns the rows added.
    int addDropped(const QStringList& files, const QStringList& directories);
    // Starts the import as soon as the window is shown (a drop is the user's start).
    void setStartWhenShown(bool start) { m_startWhenShown = start; }
    bool isImporting() const { return m_importing; }

Q_SIGNALS:
    // At least one file was stored: the opener may reload its list.
    void documentsImported();

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool versionMode() const { return m_tag != QLatin1String("1"); }
    void prepareVersionMode();
    void addFiles();
    void removeFile();
    void chooseFolder();
    void scan();
    void startImport();
    void cancel();
    void updateCount();
    void setIdle(bool idle);
    void markRow(int row, const QString& status, bool failed, const QString& why);
    // Imports the directory of a directory row; true when something was stored.
    bool importDirectory(int row, qint64 folderId);
    // Ends the window for good (after an import, a cancel or a missing document).
    void finish();

    QString m_tag = QStringLiteral("1");
    qint64 m_fileId = 0;
    bool m_commitFile = false;
    bool m_importing = false;
    bool m_prepared = false;
    bool m_startWhenShown = false;

    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QComboBox* m_combo1;
    QComboBox* m_combo2;
    QPushButton* m_choose;
    QDateEdit* m_date;
    QTableWidget* m_grid;
    QProgressBar* m_progress;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_scan;
    QPushButton* m_import;
    QPushButton* m_cancel;
};
