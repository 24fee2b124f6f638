#pragma once

#include "docstore/DocumentRow.h"
#include "docstore/DocumentSave.h"
#include "docstore/OfficeCapabilities.h"

#include <QHash>
#include <QWidget>
#include <functional>

class OfficeHost;
class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QTabBar;
class QToolBar;
struct OpenedDocument;

// The document window: the control panel of one Office document, which LibreOffice shows in its own window (or
// the desktop's default application, without LibreOffice). A top-level window of its own, one per opening, so that
// it can sit beside the document whatever the main window does.
//
// Toolbar1: "显示属性"/"隐藏属性" (xssx), "保存文档" (bcwd, menu: "另存为新版本" lcwxbb), "文档设置" (wdsz, menu:
// "显示修订留痕" wdlh, "设置文档提醒" wdtx, "设置为公共文档" drxz, "设置为默认版本" mrbb, "设置文档共享" wdgx,
// "文档重命名" wdcmm), "关闭文档" (gbwd); actions carry their key as objectName. Status bar StatusBar1 with Panel1
// (location and times), Panel2 ("状态：可写"/"状态：只读") and Panel3 (version). A read-only document has bcwd and
// wdsz disabled.
//
// A protected document asks for its password ("受密码保护"), again while it is wrong; cancelling closes the window.
// A document its application cannot store back as it is opens read-only, and says so before any edit.
//
// Closing (gbwd, the close box, or the user closing the document in LibreOffice) asks "保存文档的更改吗?" when the
// document is writable and changed, then releases the user's lock on the row.
class frmDocument : public QWidget
{
    Q_OBJECT

public:
    // A command of the "文档设置" menu that a later dialog provides (wdtx, drxz, wdgx, wdcmm): it gets the window and
    // opens its dialog modally for the window's row. The item is enabled in windows created after it is set.
    using Command = std::function<void(frmDocument* window)>;
    // Makes the Office host of a new window; tests and special set-ups replace it (nullptr: the factory's choice).
    using HostFactory = std::function<OfficeHost*(QObject* parent)>;

    explicit frmDocument(QWidget* parent = nullptr);
    ~frmDocument() override;

    // A new window for the document, prepared and shown (it deletes itself on close); fromTemplate for a document
    // just created from a template. When a window already holds the document's file, that window comes forward
    // with "此文档已经打开。" instead. Returns nullptr when the host could not open the document; the user has been
    // told why.
    static frmDocument* showDocument(const OpenedDocument& document, bool fromTemplate = false);
    // The open window's hand-over (DocumentHandOver): showDocument().
    static frmDocument* showOpened(QWidget* opener, const OpenedDocument& document);
    // True while an open document window works on the file.
    static bool holdsPath(const QString& path);

    // Where a window of this size goes beside the Office window office on a screen whose free area is available:
    // right of it, else left of it, else at the screen's right edge; top-aligned with it and kept on the screen.
    // Without an Office window: the top right of the screen.
    static QPoint placementBeside(const QRect& office, const QSize& size, const QRect& available);

    static void setCommand(const QString& key, Command command);
    static void setHostFactory(HostFactory factory);

    // Opens the document in a new host and fills the window: user label, file commands 0, 2, 7, 3, 1 off (and 4
    // for a document just created from a template), icon, status panels, read-only state, caption and the hidden
    // fields. False when the host could not open the file (the error has been shown).
    bool prepare(const OpenedDocument& document, bool fromTemplate = false);

    // The hidden fields.
    qint64 fileId() const { return m_fileId; }
    QString fileName() const { return m_fileName; }
    QString fileExtName() const { return m_fileExtName; }
    qint64 fileUpId() const { return m_fileUpId; }
    qint64 classId() const { return m_classId; }
    QString filePath() const { return m_filePath; }
    // The id shares, placements and reminders refer to: FileUpID, or FileID for the default row.
    qint64 documentId() const { return m_fileUpId == 0 ? m_fileId : m_fileUpId; }
    // name.ext, the caption.
    QString caption() const { return m_fileName + QLatin1Char('.') + m_fileExtName; }
    // After "文档重命名": the name and the captions follow.
    void setFileName(const QString& name);

    bool isWritable() const { return m_writable; }
    QString panelText(int panel) const;
    OfficeHost* host() const { return m_host; }

    // Stores the file FilePath as the content of the open row (IsVer 0) or as a new version (IsVer 1, after which
    // the window shows the new row). A row changed by another save since it opened is not overwritten: the user is
    // asked to store a new version instead. True when something was stored; failures have been shown.
    bool SaveDoc(const QString& FilePath, const QString& FileName, const QString& FileExtName, int IsVer);

public Q_SLOTS:
    void toggleProperties();     // xssx
    bool saveDocument();         // bcwd
    bool saveAsNewVersion();     // lcwxbb
    void toggleTrackedChanges(); // wdlh
    void setDefaultVersion();    // mrbb

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class SaveResult { Saved, SavedAsVersion, Declined, Failed };

    // Marks a command of this window as running; a close asked for meanwhile happens when the last one ends.
    class Busy
    {
    public:
        explicit Busy(frmDocument* window);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        frmDocument* m_window;
    };

    QAction* addAction(QToolBar* toolbar, const QString& key, const QString& text);
    // A status bar panel's text, also as its tooltip.
    void setPanelText(int panel, const QString& text);
    QAction* addMenuAction(QMenu* menu, const QString& key, const QString& text);
    // Opens the document in the host, asking for its password while one is needed; false when it did not open
    // (the user has been told why, or cancelled the password).
    bool openInHost(const OpenedDocument& document);
    static void releaseUserLock(qint64 fileId);
    void buildToolbar();
    void buildBody();
    void setWritable(bool writable);
    // Moves the window beside the Office window, on the screen that shows it.
    void placeBesideOffice();
    void widenForStatusBar();
    void setIdle(bool idle);
    // Writable, and the host can write the document back.
    bool canStore() const;
    void runCommand(const QString& key);
    // Steps 1 and 2 of a save: the host writes the document into its file, which is copied for storing.
    bool prepareCopy(QString* copy);
    // LibreOffice ended under the document: says once that its unsaved edits are lost.
    void tellEditsLost();
    // "保存文档" itself: store, then show the outcome; true when something was stored.
    bool storeEdits();
    // The user saved in the application's own window (Ctrl+S, File > Save): run "保存文档".
    void saveFromOffice();
    SaveResult saveDoc(const QString& copy, const QString& name, const QString& ext, int isVer);
    void showSaved(SaveResult result);
    void adoptRow(const DocumentRow& row);
    void reloadRow();
    // The closing sequence; false when the window stays (a save the user asked for did not succeed).
    bool runClosingSequence();
    void closeAfterSave();

    OfficeHost* m_host = nullptr;
    OfficeCapabilities m_capabilities;
    qint64 m_fileId = 0;
    QString m_fileName;
    QString m_fileExtName;
    qint64 m_fileUpId = 0;
    qint64 m_classId = 0;
    QString m_filePath;
    QString m_progId;
    DocumentSave::Stamp m_stamp;
    bool m_writable = false;
    int m_busy = 0;
    bool m_closed = false;
    bool m_closePending = false;
    bool m_waitingForSave = false;
    bool m_lossTold = false;

    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_actions;
    QSplitter* m_splitter = nullptr;
    QWidget* m_properties = nullptr;
    QLabel* m_picture = nullptr;
    QTabBar* m_tabs = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_documentLabel = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_panels[3] = {};
};
