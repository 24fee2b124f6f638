/*
 * Imports files and directories into a library or folder, or as new versions or attachments of one
 * document (version mode). The user fills the grid through addFiles, drops, the scanner hook, or
 * addFile called from the scan dialog. startImport checks the target, then walks the rows, sending
 * directory rows to importDirectory and file rows to DocumentImport, and marks each row's status
 * cell. m_commitFile is the shared stop flag: cancel(), finish() and the progress callbacks set or
 * read it. reject() lets the dialog close only once the flag is set and no import runs.
 */
#include "gui/docstore/frmWddy.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "data/Rights.h"
#include "data/TreeNode.h"
#include "docstore/DirectoryImport.h"
#include "docstore/DocumentImport.h"
#include "docstore/DocumentRow.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/NamedButton.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/app/Workspace.h"
#include "gui/folders/frmClassSelected.h"
#ifdef PELMORA_HAVE_SANE
#include "gui/docstore/frmNewNameSM.h"
#endif

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

frmWddy::Scanner defaultScanner()
{
#ifdef PELMORA_HAVE_SANE
    // With SANE, the hook opens the scan dialog modally over this window. The scan dialog reports
    // its file back through addFile on this window.
    return [](frmWddy* window) {
        frmNewNameSM dialog(window);
        dialog.exec();
    };
#else
    // Built without SANE: the scan button stays disabled.
    return {};
#endif
}

frmWddy::Scanner& scanner()
{
    // Built on first use and kept for the life of the process; setScanner replaces it for every
    // later call.
    static frmWddy::Scanner s = defaultScanner();
    return s;
}

// The grid's column order; the headers and widths in the constructor follow it.
enum Column { Number, Name, Path, Size, Status };

// Item data of a directory row's name cell.
constexpr int DirectoryRole = Qt::UserRole + 1;

} // namespace

void frmWddy::setScanner(Scanner s)
{
    // Existing windows pick up the new hook on their next scan click. Their button state changes
    // only when setIdle runs.
    scanner() = std::move(s);
}

frmWddy::frmWddy(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWddy"));
    setWindowTitle(tr("文档导入"));

    m_label2 = new QLabel(tr("导入目录"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    // The three library entries carry folder id 0; addTarget appends folder entries that carry
    // their own id.
    for (const QString& library : {tr("存储至我的私人模板库"), tr("存储至公共模板库"), tr("存储至空白模板库")})
        m_combo1->addItem(library, qint64(0));
    // Nothing is chosen until the user picks a target.
    m_combo1->setCurrentIndex(-1);
    m_choose = namedButton(this, QStringLiteral("..."), "cmdChoose");
    m_label3 = new QLabel(tr("类型为"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->addItems({tr("新版本"), tr("附加文档")});
    auto* dateLabel = new QLabel(tr("导入时间"), this);
    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(QStringLiteral("DTPicker1"));
    m_date->setCalendarPopup(true);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("VSFlexGrid1"));
    const QStringList headers{tr("序号"), tr("文件名"), tr("文件路径"), tr("文件大小"), tr("导入")};
    m_grid->setHorizontalHeaderLabels(headers);
    // A translated caption may be longer than the column was made for; it is never cut.
    const int widths[] = {450, 1500, 5000, 1000, 500};
    const QFontMetrics headerFont = m_grid->horizontalHeader()->fontMetrics();
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnWidth(c, qMax(twipsToPixels(widths[c]), headerFont.horizontalAdvance(headers.at(c)) + 12));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(280));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->hide();

    m_add = namedButton(this, tr("添加文档(&A)"), "cmdAdd");
    m_remove = namedButton(this, tr("移除(&M)"), "cmdRemove");
    m_scan = namedButton(this, tr("从扫描仪获取文档(&S)"), "cmdScan");
    m_import = namedButton(this, tr("开始导入(&O)"), "cmdImport");
    m_cancel = namedButton(this, tr("取消(&C)"), "cmdCancel");
    // Without a scanner hook the button stays disabled.
    m_scan->setEnabled(bool(scanner()));
    connect(m_add, &QPushButton::clicked, this, &frmWddy::addFiles);
    connect(m_remove, &QPushButton::clicked, this, &frmWddy::removeFile);
    connect(m_scan, &QPushButton::clicked, this, &frmWddy::scan);
    connect(m_choose, &QPushButton::clicked, this, &frmWddy::chooseFolder);
    connect(m_import, &QPushButton::clicked, this, &frmWddy::startImport);
    connect(m_cancel, &QPushButton::clicked, this, &frmWddy::cancel);

    auto* top = new QGridLayout;
    top->addWidget(m_label2, 0, 0);
    top->addWidget(m_combo1, 0, 1);
    top->addWidget(m_choose, 0, 2);
    top->addWidget(m_label3, 1, 0);
    top->addWidget(m_combo2, 1, 1);
    top->addWidget(dateLabel, 2, 0);
    top->addWidget(m_date, 2, 1);
    top->setColumnStretch(1, 1);
    auto* commands = new QHBoxLayout;
    commands->addWidget(m_add);
    commands->addWidget(m_remove);
    commands->addWidget(m_scan);
    commands->addStretch();
    commands->addWidget(m_import);
    commands->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_label1);
    layout->addWidget(m_progress);
    layout->addLayout(commands);
    resize(twipsToPixels(9000), twipsToPixels(6000));

    // Applies the visibility for the initial m_tag; a later setTag switches it again.
    setTag(m_tag);
    updateCount();
}

void frmWddy::setTag(const QString& tag)
{
    m_tag = tag;
    const bool version = versionMode();
    m_label2->setVisible(!version);
    m_combo1->setVisible(!version);
    m_choose->setVisible(!version);
    m_label3->setVisible(version);
    m_combo2->setVisible(version);
}

void frmWddy::addTarget(const QString& pathText, qint64 folderId)
{
    m_combo1->addItem(pathText, folderId);
    m_combo1->setCurrentIndex(m_combo1->count() - 1);
}

void frmWddy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs once. The first show either loads the version target or, when the window is asked to
    // start by itself, queues startImport so it begins after the window is on screen.
    if (!m_prepared) {
        m_prepared = true;
        if (versionMode())
            prepareVersionMode();
        else if (m_startWhenShown)
            QTimer::singleShot(0, this, &frmWddy::startImport);
    }
}

void frmWddy::prepareVersionMode()
{
    Session& session = Session::instance();
    DocumentRow document;
    // m_fileId is the document that receives the versions. If it cannot be loaded, the window
    // closes.
    const Outcome o = DocumentImport(session.db(), session.user).loadDocument(m_fileId, &document, nullptr);
    if (!o.ok()) {
        Prompt::error(this, o.message);
        // Closed once the window is fully shown.
        QTimer::singleShot(0, this, &frmWddy::finish);
        return;
    }
    setWindowTitle(tr("为 %1 导入文档").arg(document.displayName()));
    // New version is the default type.
    m_combo2->setCurrentIndex(0);
}

void frmWddy::addFile(const QString& path)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    // Numbers are 1-based and are not renumbered after removeFile. The status cell starts empty.
    const QString cells[] = {QString::number(row + 1), QFileInfo(path).fileName(), path,
                             DocumentImport::sizeText(QFileInfo(path).size()), QString()};
    for (int c = 0; c < 5; ++c)
        m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
    updateCount();
}

void frmWddy::addDirectory(const QString& path)
{
    addFile(path);
    const int row = m_grid->rowCount() - 1;
    // Only this flag on the name cell tells a directory row apart; its size cell is emptied.
    m_grid->item(row, Name)->setData(DirectoryRole, true);
    m_grid->item(row, Size)->setText(QString());
}

int frmWddy::addDropped(const QStringList& files, const QStringList& directories)
{
    const int before = m_grid->rowCount();
    for (const QString& path : files) {
        // Refused names get a message, and other outcomes that are not ok are skipped silently.
        // Directories are added without a check. The returned count covers the rows actually
        // added.
        const Outcome o = DocumentImport::checkAddable(QFileInfo(path).fileName());
        if (o.kind == Outcome::Kind::Refused)
            Prompt::error(this, o.message);
        if (o.ok())
            addFile(path);
    }
    for (const QString& path : directories)
        addDirectory(path);
    return m_grid->rowCount() - before;
}

void frmWddy::addFiles()
{
    const QStringList paths = Prompt::openFiles(this, tr("选择文件"), tr("所有类型的文件") + QStringLiteral(" (*)"));
    for (const QString& path : paths) {
        // These are the same checks as for dropped files; addFile refreshes the count for each row
        // added.
        const Outcome o = DocumentImport::checkAddable(QFileInfo(path).fileName());
        if (o.kind == Outcome::Kind::Refused)
            Prompt::error(this, o.message);
        if (o.ok())
            addFile(path);
    }
}

void frmWddy::removeFile()
{
    if (m_grid->rowCount() == 0)
        return;
    // Without a current row the grid's first file row is the current one.
    const int row = std::max(m_grid->currentRow(), 0);
    m_grid->removeRow(row);
    updateCount();
}

void frmWddy::chooseFolder()
{
    frmClassSelected::chooseInto(this, QStringLiteral("2"), m_combo1);
}

void frmWddy::scan()
{
    if (scanner())
        scanner()(this);
}

void frmWddy::updateCount()
{
    // %n picks the translated plural form for the row count.
    m_label1->setText(tr("本次共导入%n个文件。", nullptr, m_grid->rowCount()));
}

void frmWddy::setIdle(bool idle)
{
    // cancel() and reject() read m_importing to decide whether to close now or leave closing to
    // startImport.
    m_importing = !idle;
    for (QWidget* w :
         {static_cast<QWidget*>(m_add), static_cast<QWidget*>(m_remove), static_cast<QWidget*>(m_import),
          static_cast<QWidget*>(m_choose), static_cast<QWidget*>(m_combo1), static_cast<QWidget*>(m_combo2)})
        w->setEnabled(idle);
    m_scan->setEnabled(idle && bool(scanner()));
}

void frmWddy::markRow(int row, const QString& status, bool failed, const QString& why)
{
    // Only failed rows turn red, with the reason as the tooltip on every cell. A successful status
    // keeps the normal colours.
    m_grid->item(row, Status)->setText(status);
    if (failed) {
        for (int c = 0; c < 5; ++c) {
            m_grid->item(row, c)->setForeground(QColor(255, 0, 0));
            m_grid->item(row, c)->setToolTip(why);
        }
    }
}

void frmWddy::startImport()
{
    Session& session = Session::instance();
    DocumentImport import(session.db(), session.user);
    DocumentImport::Target target;
    // In version mode, the document and type decide the target. Otherwise the chosen entry gives
    // the library and folder; with nothing chosen the target keeps its defaults, and checkStart
    // judges it.
    target.versionMode = versionMode();
    if (target.versionMode) {
        target.documentId = m_fileId;
        target.attachment = m_combo2->currentIndex() == 1;
    } else if (m_combo1->currentIndex() >= 0) {
        target.library = DocumentImport::libraryOfEntry(m_combo1->currentIndex());
        target.folderId = m_combo1->currentData().toLongLong();
    }
    // The right is checked only for library targets 1 and 2 with files listed. Its result is not
    // used here, only whether the user's row still exists.
    if (!target.versionMode && (target.library == 1 || target.library == 2) && m_grid->rowCount() > 0) {
        // As at every rights check of the menus: an account whose row is gone ends the client at once.
        bool userMissing = false;
        Rights::HasFunctionRight(session.db(), session.user.usercode, target.library == 1 ? 18 : 17, nullptr,
                                 &userMissing);
        if (userMissing) {
            finish();
            Workspace::exitClient();
            return;
        }
    }
    // A refusal leaves the window idle and open, with the grid unchanged.
    const Outcome check = import.checkStart(target, m_grid->rowCount());
    if (!check.ok()) {
        Prompt::error(this, check.message);
        return;
    }

    setIdle(false);
    bool anyStored = false;
    // importFile calls this for each chunk. It updates the bar, lets events run so Cancel can be
    // pressed, and returns false once m_commitFile is set.
    const auto progress = [this](qint64 done, qint64 total) {
        m_progress->setMaximum(int(total));
        m_progress->setValue(int(done));
        QApplication::processEvents();
        return !m_commitFile;
    };
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        // A cancel stops the walk between rows; rows not reached keep an empty status.
        if (m_commitFile)
            break;
        if (m_grid->item(row, Name)->data(DirectoryRole).toBool()) {
            // Directory rows get the folder id only for a folder entry (library below 0). Library
            // targets pass 0, which importDirectory marks as failed.
            if (importDirectory(row, target.library < 0 ? target.folderId : 0))
                anyStored = true;
            m_grid->scrollToItem(m_grid->item(row, Number));
            QApplication::processEvents();
            continue;
        }
        const QString fileName = m_grid->item(row, Name)->text();
        QString name, ext;
        // Label1 and the bar are reset only for a name that splitName accepts.
        if (DocumentImport::splitName(fileName, &name, &ext)) {
            m_label1->setText(tr("正在导入文件：") + fileName);
            m_progress->setValue(0);
            m_progress->show();
        }
        const DocumentImport::Result r = import.importFile(m_grid->item(row, Path)->text(), target, progress);
        switch (r.status) {
        case DocumentImport::Status::Imported:
            anyStored = true;
            markRow(row, r.statusText(), false, QString());
            break;
        case DocumentImport::Status::Failed:
            markRow(row, r.statusText(), true, r.message);
            break;
        case DocumentImport::Status::Error:
            markRow(row, r.statusText(), true, r.message);
            Prompt::error(this, r.message);
            break;
        // A refusal shows a message but leaves the status cell empty. Skipped and cancelled rows
        // are left as they are.
        case DocumentImport::Status::Refused:
            Prompt::error(this, r.message);
            break;
        case DocumentImport::Status::Skipped:
        case DocumentImport::Status::Cancelled:
            break;
        }
        m_grid->scrollToItem(m_grid->item(row, Number));
        QApplication::processEvents();
    }
    m_progress->hide();
    // documentsImported goes out only if something was stored, even after a cancel.
    // DocumentChanges is announced after every run.
    if (anyStored)
        Q_EMIT documentsImported();
    DocumentChanges::announce();
    // After a cancel there is no completion message; the window closes either way.
    if (!m_commitFile)
        Prompt::plain(this, tr("文档导入完成。"));
    finish();
}

bool frmWddy::importDirectory(int row, qint64 folderId)
{
    DocumentImport::Result failed;
    failed.status = DocumentImport::Status::Failed;
    // Directories are imported only below a personal folder. In version mode or with a library
    // target the row is marked failed and nothing is stored.
    if (versionMode() || folderId <= 0) {
        markRow(row, failed.statusText(), true, tr("文件夹只能导入至个人文件夹。"));
        return false;
    }
    Session& session = Session::instance();
    DirectoryImport import(session.db(), session.user);
    import.setCancelCheck([this] {
        QApplication::processEvents();
    return m_commitFile;
});
m_progress->setValue(0);
m_progress->show();
DirectoryImport::Summary summary;
const Outcome o = import.runBelow(
    m_grid->item(row, Path)->text(), folderId,
    [this](const DirectoryImport::Step& step) {
        m_label1->setText(tr("正在导入文件：") + step.path);
        // step.index of step.total sets the bar, and Label1 shows the current path.
        m_progress->setMaximum(step.total);
        m_progress->setValue(step.index);
        QApplication::processEvents();
    },
    &summary);
// Anything stored before a failure or cancel still counts, so documentsImported is emitted for
// partial work.
const bool stored = summary.imported > 0 || summary.foldersCreated > 0;
if (!o.ok()) {
    markRow(row, failed.statusText(), true, o.message);
    Prompt::error(this, o.message);
    return stored;
}
QStringList why;
// Each refused entry becomes one line of path and reason in the row tooltip. Any refusal marks the
// row failed, even though the rest was stored. A cancelled walk leaves the row unmarked.
for (const DirectoryImport::Refusal& r : summary.refusals)
    why << r.path + QStringLiteral("：") + r.reason;
DocumentImport::Result imported;
imported.status = DocumentImport::Status::Imported;
if (!summary.cancelled)
    markRow(row, why.isEmpty() ? imported.statusText() : failed.statusText(), !why.isEmpty(),
            why.join(QLatin1Char('\n')));
return stored;
}

void frmWddy::cancel()
{
    // Set before the check, so an import in progress sees it in its next callback and then
    // finishes by itself.
    m_commitFile = true;
    // A running import stops at its next check and closes the window itself.
    if (!m_importing)
        finish();
}

void frmWddy::finish()
{
    // The flags are set before close() because closing a dialog goes through reject(). reject()
    // lets the dialog close only when m_commitFile is set and no import runs.
    m_commitFile = true;
    m_importing = false;
    close();
}

void frmWddy::reject()
{
    // The close box and Escape do nothing until the window may close.
    if (m_commitFile && !m_importing)
        QDialog::reject();
}
