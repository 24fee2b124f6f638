/*
 * Fetches the documents listed in m_tag from the store and either opens the single one or saves
 * each into the chosen folder. go() loads the rows, then for each row shows Label2 and the bar and
 * calls DocumentDownload. Opening goes through openRow, which hands office documents to
 * DocumentHandOver and other files to the desktop. The disabled OK button doubles as the running
 * flag: running() reads it, and cancel() and reject() only set m_cancelled while it is off, which
 * go() checks before each row. go() re-enables OK before each close(), because close() reaches
 * reject(), which would otherwise turn the close into a cancel.
 */
#include "gui/docstore/frmOpenFile.h"

#include "app/ProfileDirs.h"
#include "app/Session.h"
#include "data/FileRoutines.h"
#include "docstore/DocumentDownload.h"
#include "docstore/DocumentRow.h"
#include "docstore/OpenedDocument.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/docstore/DocumentHandOver.h"
#include "gui/docstore/frmDocument.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Office documents open in a document window; a test may put its own hand-over in place.
[[maybe_unused]] const bool g_documentWindowHandOver = [] {
    // Runs at static initialisation, so the office handler is set before any window opens.
    DocumentHandOver::setOfficeHandler(&frmDocument::showOpened);
    return true;
}();
} // namespace

frmOpenFile::frmOpenFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenFile"));
    setWindowTitle(tr("下载文档"));

    m_text1 = new QPlainTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setReadOnly(true);
    m_option1 = new QRadioButton(tr("直接打开(仅支持单个文件)"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    // Opening is the default; setTag switches to saving when it is given more than one id.
    m_option1->setChecked(true);
    m_option2 = new QRadioButton(tr("另存至目录"), this);
    m_option2->setObjectName(QStringLiteral("Option2"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setReadOnly(true);
    m_change = new QPushButton(tr("更改"), this);
    m_change->setObjectName(QStringLiteral("cmdChange"));
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->hide();
    m_ok = new QPushButton(tr("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel = new QPushButton(tr("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {m_change, m_ok, m_cancel})
        b->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &frmOpenFile::go);
    connect(m_cancel, &QPushButton::clicked, this, &frmOpenFile::cancel);
    connect(m_change, &QPushButton::clicked, this, &frmOpenFile::change);

    auto* target = new QHBoxLayout;
    target->addWidget(m_option2);
    target->addWidget(m_text2, 1);
    target->addWidget(m_change);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text1, 1);
    layout->addWidget(m_option1);
    layout->addLayout(target);
    layout->addWidget(m_label2);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    resize(twipsToPixels(6600), twipsToPixels(4200));

    // What the window holds from an earlier opening is gone once it loads.
    m_text2->setText(QDir::toNativeSeparators(ProfileDirs::download()));
    DeleteFiles(ProfileDirs::tempRead());
}

void frmOpenFile::setTag(const QString& idList)
{
    m_tag = idList;
    // Empty parts are skipped, so "12," counts as one id and keeps direct opening. "12,15"
    // disables Option1 and selects Option2.
    if (idList.split(QLatin1Char(','), Qt::SkipEmptyParts).size() > 1) {
        m_option1->setEnabled(false);
        m_option2->setChecked(true);
    }
}

void frmOpenFile::setNames(const QString& names)
{
    m_text1->setPlainText(names);
}

void frmOpenFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show activates the window and emits firstShown.
    if (!m_shown) {
        m_shown = true;
        activateWindow();
        Q_EMIT firstShown();
    }
}

bool frmOpenFile::running() const
{
    // OK is disabled from the start of go() until each of its exits, so its state serves as the
    // running flag.
    return !m_ok->isEnabled();
}

void frmOpenFile::change()
{
    // Picking a folder implies saving, so Option2 is selected even if the chooser is cancelled. An
    // empty answer keeps the folder already shown.
    m_option2->setChecked(true);
    const QString chosen = Prompt::directory(this, tr("请选择您希望保存的目录"), m_text2->text());
    if (!chosen.isEmpty())
        m_text2->setText(QDir::toNativeSeparators(chosen));
}

void frmOpenFile::cancel()
{
    // While running, the cancel is only recorded; go() closes the window when it reaches the next
    // row.
    if (running())
        m_cancelled = true;
    else
        close();
}

void frmOpenFile::reject()
{
    // While documents are fetched, closing means cancelling after the current one.
    if (running())
        m_cancelled = true;
    else
        QDialog::reject();
}

void frmOpenFile::stopWith(const QString& message)
{
    m_progress->hide();
    m_label2->hide();
    m_ok->setEnabled(true);
    Prompt::error(this, message);
}

bool frmOpenFile::openRow(const DocumentRow& row)
{
    Session& session = Session::instance();
    // The callback sizes the bar to this document and lets events run, so Cancel and the close box
    // are handled during the transfer. It always returns true.
    const auto progress = [this](qint64 done, qint64 total) {
        m_progress->setMaximum(int(total));
        m_progress->setValue(int(done));
        QApplication::processEvents();
        return true;
    };
    OpenedDocument opened;
    DocumentDownload download(session.db(), session.user);
    download.setHeldCheck(&frmDocument::holdsPath);
    // m_flag and m_folderId tell the download which side the document was opened from.
    // frmDocument::holdsPath is the held check given to the download.
    const Outcome o = download.fetchForOpening(row, ProfileDirs::download(), m_flag, m_folderId, progress, &opened);
    if (!o.ok()) {
        // The document is already open in its editor: nothing more to do here.
        if (o.message == DocumentDownload::alreadyOpenMessage()) {
            // The message is reported, but the row counts as handled, so go() closes this window.
            Prompt::error(this, o.message);
            return true;
        }
        stopWith(o.message);
        return false;
    }
    // With no program id the file goes to the desktop; otherwise it goes to the office hand-over.
    if (opened.progId.isEmpty()) {
        DocumentHandOver::openWithDesktop(this, opened.path);
        return true;
    }
    // A decision message from the download is shown before the hand-over.
    if (!opened.decision.message.isEmpty())
        Prompt::information(this, opened.decision.message);
    DocumentHandOver::openOffice(this, opened);
    return true;
}

void frmOpenFile::go()
{
    m_ok->setEnabled(false);
    Session& session = Session::instance();
    DocumentDownload download(session.db(), session.user);
    QList<DocumentRow> rows;
    QString error;
    // m_tag is the comma-separated id list. A load failure re-enables OK through stopWith.
    if (!download.loadRows(m_tag, &rows, &error)) {
        stopWith(error);
        return;
    }
    // The mode and folder are read once, so changes made while events run during the loop do not
    // affect this run.
    const bool open = m_option1->isChecked();
    const QString folder = QDir::fromNativeSeparators(m_text2->text());
    for (const DocumentRow& row : rows) {
        // A cancel is honoured only between documents. OK is re-enabled first so that close() can
        // pass through reject().
        if (m_cancelled) {
            m_ok->setEnabled(true);
            close();
            return;
        }
        m_progress->setValue(0);
        m_progress->show();
        m_label2->setText(tr("开始下载文档：") + row.displayName());
        m_label2->show();
        // Opening handles only the first row and returns. On success the window closes; on refusal
        // stopWith has left it open for another try.
        if (open) {
            if (openRow(row)) {
                m_ok->setEnabled(true);
                close();
            }
            return;
        }
        // Saving writes each row into the folder. The first failure stops the loop and leaves the
        // remaining rows unfetched.
        const Outcome o = download.fetchInto(
            row, folder,
            [this](qint64 done, qint64 total) {
                m_progress->setMaximum(int(total));
                m_progress->setValue(int(done));
                QApplication::processEvents();
                return true;
            },
            nullptr);
        if (!o.ok()) {
            stopWith(o.message);
            return;
        }
        QApplication::processEvents();
    }
    m_progress->hide();
    m_label2->hide();
    m_ok->setEnabled(true);
    // After saving, the folder opens on the desktop and the window closes. In open mode the loop
    // returns early, so reaching this point means there were no rows, and the window stays open.
    if (!open) {
        DocumentHandOver::openFolderWithDesktop(this, folder);
        close();
    }
}
