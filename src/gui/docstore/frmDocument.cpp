/*
 * Window that accompanies a document opened in an Office host, which shows the document in its own
 * application window. showDocument() reuses a window already holding the same file or builds a new
 * one. prepare() opens the file through the host, asking for passwords, then fills the panels and
 * records the row's ids and stamp. Saves, whether from the toolbar or from the host's
 * saveRequested signal, run through prepareCopy() and saveDoc(). The Busy guard counts running
 * commands, so a close waits for them. runClosingSequence() then asks to save and releases the
 * user lock and the host.
 */
#include "gui/docstore/frmDocument.h"

#include "app/Session.h"
#include "docstore/DocumentDownload.h"
#include "docstore/DocumentVersions.h"
#include "docstore/OfficeHost.h"
#include "docstore/OfficeHostFactory.h"
#include "docstore/OpenedDocument.h"
#include "docstore/UserLock.h"
#include "gui/app/DocumentChanges.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/docstore/DocumentHandOver.h"
#include "gui/docstore/OfficeProgress.h"
#include "gui/docstore/frmSaveFileProgress.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Commands shared by every window through a function-static map keyed by action name. setCommand
// adds or removes an entry.
QHash<QString, frmDocument::Command>& commands()
{
    static QHash<QString, frmDocument::Command> c;
    return c;
}

// Shared host factory; while it is empty, prepare() falls back to OfficeHostFactory::create.
frmDocument::HostFactory& hostFactory()
{
    static frmDocument::HostFactory f;
    return f;
}

// The items whose dialogs come from elsewhere; disabled until they are provided.
const char* const kDialogKeys[] = {"wdtx", "drxz", "wdgx", "wdcmm"};

} // namespace

frmDocument::frmDocument(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmDocument"));
    // Long Office work shows progress instead of a frozen window.
    OfficeProgress::install();
    buildToolbar();
    buildBody();
    resize(twipsToPixels(9600), twipsToPixels(4800));
}

frmDocument::~frmDocument() = default;

void frmDocument::setCommand(const QString& key, Command command)
{
    // An empty command removes the key. Enabled states read the map when the toolbar is built and
    // again in setWritable().
    if (command)
        commands().insert(key, std::move(command));
    else
        commands().remove(key);
}

void frmDocument::setHostFactory(HostFactory factory)
{
    hostFactory() = std::move(factory);
}

QAction* frmDocument::addAction(QToolBar* toolbar, const QString& key, const QString& text)
{
    QAction* action = toolbar->addAction(text);
    action->setObjectName(key);
    // Each action is also filed under its key in m_actions, which every later lookup by key
    // depends on; a repeated key would replace the earlier entry.
    m_actions.insert(key, action);
    return action;
}

QAction* frmDocument::addMenuAction(QMenu* menu, const QString& key, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(key);
    m_actions.insert(key, action);
    return action;
}

void frmDocument::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    connect(addAction(m_toolbar, QStringLiteral("xssx"), tr("显示属性")), &QAction::triggered, this,
            &frmDocument::toggleProperties);
    m_toolbar->addSeparator();

    QAction* save = addAction(m_toolbar, QStringLiteral("bcwd"), tr("保存文档"));
    auto* saveMenu = new QMenu(this);
    saveMenu->setObjectName(QStringLiteral("bcwdMenu"));
    connect(addMenuAction(saveMenu, QStringLiteral("lcwxbb"), tr("另存为新版本")), &QAction::triggered, this,
            &frmDocument::saveAsNewVersion);
    save->setMenu(saveMenu);
    connect(save, &QAction::triggered, this, &frmDocument::saveDocument);
    // The button exists only once the action is on the toolbar. MenuButtonPopup makes a click on
    // its main part save and a click on the arrow open the menu.
    if (auto* b = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(save)))
        b->setPopupMode(QToolButton::MenuButtonPopup);

    QAction* settings = addAction(m_toolbar, QStringLiteral("wdsz"), tr("文档设置"));
    auto* settingsMenu = new QMenu(this);
    settingsMenu->setObjectName(QStringLiteral("wdszMenu"));
    connect(addMenuAction(settingsMenu, QStringLiteral("wdlh"), tr("显示修订留痕")), &QAction::triggered, this,
            &frmDocument::toggleTrackedChanges);
    addMenuAction(settingsMenu, QStringLiteral("wdtx"), tr("设置文档提醒"));
    addMenuAction(settingsMenu, QStringLiteral("drxz"), tr("设置为公共文档"));
    connect(addMenuAction(settingsMenu, QStringLiteral("mrbb"), tr("设置为默认版本")), &QAction::triggered, this,
            &frmDocument::setDefaultVersion);
    addMenuAction(settingsMenu, QStringLiteral("wdgx"), tr("设置文档共享"));
    addMenuAction(settingsMenu, QStringLiteral("wdcmm"), tr("文档重命名"));
    // These items have no handler of their own here: each runs the registered command of its key
    // and stays disabled while none is registered.
    for (const char* key : kDialogKeys) {
        const QString k = QLatin1String(key);
        QAction* item = m_actions.value(k);
        item->setEnabled(commands().contains(k));
        connect(item, &QAction::triggered, this, [this, k] { runCommand(k); });
    }
    settings->setMenu(settingsMenu);
    if (auto* b = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(settings)))
        b->setPopupMode(QToolButton::InstantPopup);

    connect(addAction(m_toolbar, QStringLiteral("gbwd"), tr("关闭文档")), &QAction::triggered, this, &QWidget::close);
}

void frmDocument::buildBody()
{
    // The properties panel: hidden at first, with its tabs and an empty list.
    m_properties = new QWidget(this);
    m_properties->setObjectName(QStringLiteral("PropertiesPanel"));
    m_picture = new QLabel(m_properties);
    m_picture->setObjectName(QStringLiteral("PropertiesPicture"));
    m_tabs = new QTabBar(m_properties);
    m_tabs->setObjectName(QStringLiteral("PropertiesTabs"));
    for (const QString& tab :
         {tr("文档属性"), tr("操作记录"), tr("版本关联"), tr("协作列表"), tr("共享用户"), tr("留言提醒")})
        m_tabs->addTab(tab);
    m_tabs->setExpanding(false);
    m_list = new QListWidget(m_properties);
    m_list->setObjectName(QStringLiteral("PropertiesList"));
    auto* panelLayout = new QVBoxLayout(m_properties);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_picture);
    panelLayout->addWidget(m_tabs);
    panelLayout->addWidget(m_list, 1);
    m_properties->hide();

    // Where the host's document would be: the document lives in its application's own window, so this area names
    // it and brings that window forward.
    auto* hostArea = new QWidget(this);
    hostArea->setObjectName(QStringLiteral("HostArea"));
    m_documentLabel = new QLabel(hostArea);
    m_documentLabel->setObjectName(QStringLiteral("lblDocument"));
    QFont bold = m_documentLabel->font();
    bold.setBold(true);
    m_documentLabel->setFont(bold);
    m_note = new QLabel(hostArea);
    m_note->setObjectName(QStringLiteral("lblHostNote"));
    m_note->setWordWrap(true);
    auto* front = new QPushButton(tr("显示文档"), hostArea);
    front->setObjectName(QStringLiteral("cmdFront"));
    connect(front, &QPushButton::clicked, this, [this] {
        if (m_host)
            m_host->bringToFront();
    });
    auto* hostLayout = new QVBoxLayout(hostArea);
    hostLayout->addWidget(m_documentLabel);
    hostLayout->addWidget(m_note);
    auto* frontRow = new QHBoxLayout;
    frontRow->addWidget(front);
    frontRow->addStretch();
    hostLayout->addLayout(frontRow);
    hostLayout->addStretch();

    // Dragging shows a bar first; neither side gets narrower than 500 twips.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setOpaqueResize(false);
    m_splitter->setChildrenCollapsible(false);
    m_properties->setMinimumWidth(twipsToPixels(500));
    hostArea->setMinimumWidth(twipsToPixels(500));
    m_splitter->addWidget(m_properties);
    m_splitter->addWidget(hostArea);
    m_splitter->setStretchFactor(1, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    // Panel 0 gets stretch 1 and takes the spare width; the other two keep their size.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        status->addWidget(m_panels[i], i == 0 ? 1 : 0);
    }
    // The state and the version always show whole; the location (a folder path of any length) takes the rest and
    // gives way first, its whole text in the tooltip.
    m_panels[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(status);
}

void frmDocument::setPanelText(int panel, const QString& text)
{
    // panel counts from 0 here (0 to 2), while panelText() counts from 1. The tooltip keeps the
    // whole text when the label is cut.
    m_panels[panel]->setText(text);
    m_panels[panel]->setToolTip(text);
}

frmDocument* frmDocument::showOpened(QWidget* opener, const OpenedDocument& document)
{
    // The opener is not used; the window is placed beside the Office window instead.
    Q_UNUSED(opener);
    return showDocument(document);
}

bool frmDocument::holdsPath(const QString& path)
{
    // Only windows not yet closed and still holding a host count, so a window whose open failed or
    // that has closed no longer claims the path.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<frmDocument*>(top);
        if (open && !open->m_closed && open->m_host && open->m_filePath == path)
            return true;
    }
    return false;
}

frmDocument* frmDocument::showDocument(const OpenedDocument& document, bool fromTemplate)
{
    // Rows of the same name share the rebuilt file: the window that holds it stays the only one.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<frmDocument*>(top);
        if (open && !open->m_closed && open->m_host && open->m_filePath == document.path) {
            Prompt::error(open, tr("此文档已经打开。"));
            open->raise();
            open->activateWindow();
            open->m_host->bringToFront();
            return open;
        }
    }
    auto* window = new frmDocument;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // prepare() returns false only after releasing the row's lock, so the window can be deleted
    // before it is ever shown.
    if (!window->prepare(document, fromTemplate)) {
        delete window;
        return nullptr;
    }
    window->widenForStatusBar();
    // The document shows in LibreOffice's own window, which takes the focus: this panel (and its questions, which
    // stay with it) would otherwise disappear behind it.
    if (!window->m_capabilities.externalApplication)
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->placeBesideOffice();
    window->show();
    window->raise();
    window->activateWindow();
    // The frame of the window manager is known once shown: place the window again with it.
    QTimer::singleShot(300, window, [window] {
        if (!window->m_closed)
            window->placeBesideOffice();
    });
    return window;
}

bool frmDocument::prepare(const OpenedDocument& document, bool fromTemplate)
{
    const DocumentRow& row = document.row;
    m_progId = document.progId;
    // A factory set through setHostFactory() takes precedence over the default host.
    m_host = hostFactory() ? hostFactory()(this) : OfficeHostFactory::create(this);
    m_capabilities = m_host->capabilities(m_progId);
    // Said before opening, since the application will let the user type into it.
    if (!m_capabilities.canSave)
        Prompt::information(this, tr("此类文档在 LibreOffice 中只能以只读方式打开，所做的修改不能保存。"));
    if (!openInHost(document)) {
        // The window closes without having shown anything: the row is free again, as after closing it.
        releaseUserLock(row.id);
        return false;
    }
    const CurrentUser& user = Session::instance().user;
    m_host->setUserLabel(user.xm + QLatin1Char('(') + user.usercode + QStringLiteral(") ") + user.bmmc);
    // The host's own new, close, properties, save and open commands are turned off. A document
    // made from a template also loses Save As.
    QList<int> off = {OfficeHost::FileNew, OfficeHost::FileClose, OfficeHost::FileProperties, OfficeHost::FileSave,
                      OfficeHost::FileOpen};
    if (fromTemplate)
        off << OfficeHost::FileSaveAs;
    for (int command : off)
        m_host->disableFileCommand(command);

    const QIcon icon = QFileIconProvider().icon(QFileInfo(document.path));
    setWindowIcon(icon);
    m_picture->setPixmap(icon.pixmap(16, 16));

    setPanelText(0, document.locationText);
    setPanelText(1, document.decision.statusText());
    // The rights allow writing, but the application cannot store this kind of document back.
    if (!document.decision.readOnly && !m_capabilities.canSave)
        setPanelText(1, document.decision.statusText() + tr("（只能以只读方式打开，修改不能保存）"));
    // The decision's read-only flag drives the toolbar; the host's own read-only state is checked
    // further down.
    setWritable(!document.decision.readOnly);
    setPanelText(2, document.versionText);

    m_classId = row.folderId;
    m_fileId = row.id;
    m_fileName = row.fileName;
    m_fileExtName = row.fileExtName;
    m_filePath = document.path;
    m_fileUpId = row.upId;
    // The stamp is handed to saveOver() later, which reports through its changed flag when the
    // stored row no longer matches it.
    m_stamp = DocumentSave::Stamp::of(row);

    m_host->setCaption(caption());
    setWindowTitle(caption());
    m_documentLabel->setText(caption());

    QStringList notes;
    if (m_capabilities.externalApplication)
        notes << tr("文档已在系统默认程序中打开，修订留痕不可用。");
    else
        notes << tr("文档已在 LibreOffice 窗口中打开。");
    // Each setPanelText call replaces the whole text. So even when both this branch and the
    // capability check above apply, the suffix appears only once.
    if (!m_host->readOnlyNote().isEmpty()) {
        // The rights allowed writing, but this file cannot be stored back as it is: said before any edit.
        Prompt::information(this, m_host->readOnlyNote());
        if (!document.decision.readOnly)
            setPanelText(1, document.decision.statusText() + tr("（只能以只读方式打开，修改不能保存）"));
    }
    if (m_host->isReadOnly()) {
        // Nothing typed there can be stored back.
        notes << tr("文档以只读方式打开，所做的修改不能保存。");
        // The two save items are disabled directly, on top of setWritable(), since the decision
        // may have allowed writing.
        m_actions.value(QStringLiteral("bcwd"))->setEnabled(false);
        m_actions.value(QStringLiteral("lcwxbb"))->setEnabled(false);
    }
    m_note->setText(notes.join(QLatin1Char('\n')));

    // The user closed the document in its application, or the application ended.
    connect(m_host, &OfficeHost::documentClosed, this, &QWidget::close, Qt::QueuedConnection);
    // Ctrl+S or File > Save in LibreOffice's window: the same save as this window's button.
    connect(m_host, &OfficeHost::saveRequested, this, &frmDocument::saveFromOffice, Qt::QueuedConnection);
    return true;
}

bool frmDocument::openInHost(const OpenedDocument& document)
{
    const QString name = document.caption();
    QString password;
    // Loops until the file opens, the user cancels the password question, or the failure is not
    // about a password. Example: PasswordRequired asks once, WrongPassword asks again, and
    // anything else ends the loop with false.
    for (;;) {
        m_host->setPassword(password);
        // A read-only decision opens read-only in the application too, so that it refuses typing and says so.
        const bool opened = m_host->open(document.path, m_progId, document.decision.readOnly);
        // The string is overwritten with spaces and cleared after every attempt, so this function
        // keeps no password once the host has tried it.
        password.fill(QLatin1Char(' '));
        password.clear();
        if (opened)
            return true;
        QString question;
        switch (m_host->openFailure()) {
        case OfficeHost::OpenFailure::PasswordRequired:
            question = tr("文档“%1”受密码保护，请输入打开密码：").arg(name);
            break;
        case OfficeHost::OpenFailure::WrongPassword:
            question = tr("密码不正确。请重新输入文档“%1”的打开密码：").arg(name);
            break;
        default:
            // Nothing opened the file: it can still be kept somewhere the user can reach it.
            if (m_capabilities.externalApplication)
                DocumentHandOver::offerSaving(this, document.path, m_host->lastError());
            else
                Prompt::error(this, m_host->lastError());
            return false;
        }
        // Cancelling closes the window.
        if (!Prompt::password(this, question, &password))
            return false;
    }
}

void frmDocument::releaseUserLock(qint64 fileId)
{
    Session& session = Session::instance();
    QString error;
    // An id of 0 or below has no row to unlock. A failed release is only logged, and the caller
    // goes on as before.
    if (fileId > 0 && !UserLock::release(session.db(), fileId, session.user.usercode, &error))
        qWarning("frmDocument: the lock on %lld stays: %s", fileId, qPrintable(error));
}

// Pure geometry with no window state. With no Office rectangle the window goes to the top right of
// the available area. Example: available area 1920 wide and size 400 wide give x 1520 and the
// area's top.
QPoint frmDocument::placementBeside(const QRect& office, const QSize& size, const QRect& available)
{
    const int rightEdge = available.x() + available.width();
    const int bottomEdge = available.y() + available.height();
    if (office.isEmpty())
        return QPoint(qMax(available.x(), rightEdge - size.width()), available.y());
    int x;
    // Right of Office if the window fits, else left of it, else flush with the right edge.
    // Example: area 0,0 1920x1040, Office 0,0 1400x1000, size 400x300 gives x 1400 (1400+400 ≤
    // 1920) and y min(max(0,0), 1040-300) = 0.
    if (office.x() + office.width() + size.width() <= rightEdge)
        x = office.x() + office.width();
    else if (office.x() - size.width() >= available.x())
        x = office.x() - size.width();
    else
        x = rightEdge - size.width();
    const int y = qMin(qMax(office.y(), available.y()), bottomEdge - size.height());
    // Both coordinates are kept at least at the area's origin, even when the window is larger than
    // the area.
    return QPoint(qMax(x, available.x()), qMax(y, available.y()));
}

void frmDocument::widenForStatusBar()
{
    // Wide enough for the status bar's texts as far as the screen allows; beyond that the location gives way.
    int wanted = 0;
    // Each label's preferred width plus 16 pixels; e.g. 300, 200 and 150 need 698.
    for (const QLabel* panel : m_panels)
        wanted += panel->sizeHint().width() + 16;
    const QScreen* where = screen();
    // The room is the screen's available width less twice the side frame (frame width minus client
    // width). With no screen the wanted width is used, and the window only ever grows here.
    const int room = where ? where->availableGeometry().width() - 2 * (frameGeometry().width() - width()) : wanted;
    if (wanted > width())
        resize(qMin(wanted, room), height());
}

void frmDocument::placeBesideOffice()
{
    // Screen choice: the one under the Office window's centre, else the active window's, else the
    // primary. With no screen at all the window stays where it is.
    const QRect office = m_host ? m_host->windowRect() : QRect();
    QScreen* screen = office.isEmpty() ? nullptr : QGuiApplication::screenAt(office.center());
    if (!screen && QApplication::activeWindow())
        screen = QApplication::activeWindow()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect frame = frameGeometry();
    // The frame's size is used, so window decorations are part of the fit.
    const QPoint place = placementBeside(office, frame.size(), screen->availableGeometry());
    // A window's position is that of its frame.
    move(place);
}

void frmDocument::setWritable(bool writable)
{
    m_writable = writable;
    // These items follow writable exactly; the dialog items below also need a registered command.
    for (const char* key : {"bcwd", "lcwxbb", "wdsz", "wdlh", "mrbb"})
        m_actions.value(QLatin1String(key))->setEnabled(writable);
    for (const char* key : kDialogKeys) {
        const QString k = QLatin1String(key);
        m_actions.value(k)->setEnabled(writable && commands().contains(k));
    }
}

void frmDocument::setIdle(bool idle)
{
    // The whole toolbar is disabled while a save runs, since the save lets events through.
    m_toolbar->setEnabled(idle);
}

void frmDocument::setFileName(const QString& name)
{
    m_fileName = name;
    setWindowTitle(caption());
    m_documentLabel->setText(caption());
    if (m_host)
        m_host->setCaption(caption());
}

QString frmDocument::panelText(int panel) const
{
    // Counts from 1 to 3; any other number gives an empty string.
    return panel >= 1 && panel <= 3 ? m_panels[panel - 1]->text() : QString();
}

void frmDocument::toggleProperties()
{
    QAction* toggle = m_actions.value(QStringLiteral("xssx"));
    const bool show = m_properties->isHidden();
    m_properties->setVisible(show);
    toggle->setText(show ? tr("隐藏属性") : tr("显示属性"));
}

void frmDocument::runCommand(const QString& key)
{
    const Command command = commands().value(key);
    // Does nothing when no command is registered, when the window is read-only, or while another
    // command runs. The guard then holds back any close asked for during the command.
    if (!command || !m_writable || m_busy > 0)
        return;
    const Busy busy(this);
    command(this);
}

void frmDocument::tellEditsLost()
{
    // Told at most once per window, whichever of a save or the close notices first.
    if (m_lossTold)
        return;
    m_lossTold = true;
    Prompt::error(this, tr("LibreOffice 已意外结束，文档“%1”中未保存的修改已丢失，没有保存任何内容。").arg(caption()));
}

bool frmDocument::prepareCopy(QString* copy)
{
    // The file still holds what was stored before: storing it would pass that off as the user's work.
    if (m_host && m_host->editsLost()) {
        tellEditsLost();
        return false;
    }
    // After the user closed the document in its application its file already holds what was kept.
    if (m_host && m_host->isOpen() && !m_host->saveInPlace()) {
        // A failed in-place save can itself reveal that the edits were lost, which gets that
        // message instead of the host's error.
        if (m_host->editsLost())
            tellEditsLost();
        else
            Prompt::error(this, m_host->lastError());
        return false;
    }
    QString error;
    // The save works on a copy made from the held file under the document's name and extension;
    // the copy's path comes back through copy.
    if (!DocumentSave::makeCopy(m_filePath, m_fileName, m_fileExtName, copy, &error)) {
        Prompt::error(this, error);
        return false;
    }
    return true;
}

frmDocument::SaveResult frmDocument::saveDoc(const QString& copy, const QString& name, const QString& ext, int isVer)
{
    // One shared progress window serves all document windows. If begin() refuses, another save is
    // running and this one is declined without storing anything.
    frmSaveFileProgress* progressWindow = frmSaveFileProgress::instance();
    if (!progressWindow->begin()) {
        Prompt::information(this, tr("文档正在保存,请稍候..."));
        return SaveResult::Declined;
    }
    setIdle(false);
    // Returning true lets the save go on after each step.
    const auto progress = [progressWindow](qint64 done, qint64 total) {
        progressWindow->setProgress(done, total);
        // Painting only: a click made meanwhile is handled once the save has ended.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    Session& session = Session::instance();
    DocumentSave save(session.db(), session.user);
    DocumentRow row;
    bool changed = false;
    // isVer 0 stores over the current row, checked against the stamp; any other value stores a new
    // version.
    const Outcome o = isVer == 0 ? save.saveOver(m_fileId, copy, m_stamp, progress, &row, &changed)
                                 : save.saveAsVersion(m_fileId, name, ext, copy, progress, &row);
    progressWindow->end();
    setIdle(true);

    // changed means the stored row moved on since the stamp. The outcome's message is put as a
    // question, and Yes retries as a new version with the same copy. That path does not take the
    // changed flag, so the retry goes one level deep at most.
    if (changed) {
        // Someone else's save is not overwritten; the edits can still be kept beside it.
        if (Prompt::ask(this, o.message, Prompt::Buttons::YesNo, Prompt::Answer::Yes) != Prompt::Answer::Yes)
            return SaveResult::Declined;
        return saveDoc(copy, name, ext, 1);
    }
    if (!o.ok()) {
        Prompt::error(this, o.message);
        return SaveResult::Failed;
    }
    // The returned row becomes the window's row, so the next save compares against the new stamp
    // and a new version's id.
    adoptRow(row);
    DocumentChanges::announce();
    return isVer == 0 ? SaveResult::Saved : SaveResult::SavedAsVersion;
}

bool frmDocument::SaveDoc(const QString& FilePath, const QString& FileName, const QString& FileExtName, int IsVer)
{
    // The guard defers a close asked for during the save. Declined and Failed both give false.
    const Busy busy(this);
    const SaveResult r = saveDoc(FilePath, FileName, FileExtName, IsVer);
    return r == SaveResult::Saved || r == SaveResult::SavedAsVersion;
}

void frmDocument::adoptRow(const DocumentRow& row)
{
    m_fileId = row.id;
    m_fileUpId = row.upId;
    m_stamp = DocumentSave::Stamp::of(row);
}

void frmDocument::showSaved(SaveResult result)
{
    Session& session = Session::instance();
    DocumentRow row;
    QString error;
    // The panels refresh only when the row loads, but the success message shows either way. A
    // plain save shows the saved-version text, and a new version shows the usual version text.
    if (DocumentRow::load(session.db(), m_fileId, &row, &error)) {
        setPanelText(0, DocumentDownload::locationText(session.db(), row));
        setPanelText(2, result == SaveResult::Saved ? DocumentSave::savedVersionText(row)
                                                    : DocumentDownload::versionText(row));
    }
    Prompt::information(this, tr("保存成功!"));
}

bool frmDocument::canStore() const
{
    return m_writable && m_host && !m_host->isReadOnly();
}

bool frmDocument::saveDocument()
{
    // Refused on a read-only window or host, and while another command of this window runs.
    if (!canStore() || m_busy > 0)
        return false;
    const Busy busy(this);
    return storeEdits();
}

void frmDocument::saveFromOffice()
{
    if (m_closed)
        return;
    // The questions of the save belong above the application's window, where the user pressed the key.
    raise();
    activateWindow();
    // Raising comes before the busy check, so the window comes forward even when the request is
    // ignored.
    if (m_busy > 0)
        return;
    if (!canStore()) {
        Prompt::information(this, tr("文档以只读方式打开，所做的修改不能保存。"));
        return;
    }
    saveDocument();
}

bool frmDocument::storeEdits()
{
    QString copy;
    if (!prepareCopy(&copy)) {
        // The general failure message follows any specific one prepareCopy() has already shown.
        Prompt::error(this, tr("对不起，保存失败!"));
        return false;
    }
    // A save whose row changed meanwhile can end as SavedAsVersion, which counts as success here.
    const SaveResult r = saveDoc(copy, m_fileName, m_fileExtName, 0);
    if (r == SaveResult::Failed)
        Prompt::error(this, tr("对不起，保存失败!"));
    if (r != SaveResult::Saved && r != SaveResult::SavedAsVersion)
        return false;
    showSaved(r);
    return true;
}

bool frmDocument::saveAsNewVersion()
{
    if (!canStore() || m_busy > 0)
        return false;
    const Busy busy(this);
    if (Prompt::ask(this, tr("确定另存为新版本吗?"), Prompt::Buttons::YesNo, Prompt::Answer::Yes) !=
        Prompt::Answer::Yes)
        return false;
    QString copy;
    if (!prepareCopy(&copy)) {
        Prompt::error(this, tr("对不起，保存失败!"));
        return false;
    }
    const SaveResult r = saveDoc(copy, m_fileName, m_fileExtName, 1);
    if (r == SaveResult::Failed)
        Prompt::error(this, tr("对不起，保存失败!"));
    // Only a new version counts. Declined, whether the user refused or another save was running,
    // returns false without the failure message.
    if (r != SaveResult::SavedAsVersion)
        return false;
    showSaved(r);
    return true;
}

void frmDocument::toggleTrackedChanges()
{
    if (!m_writable || !m_host)
        return;
    if (!m_capabilities.trackedChanges) {
        Prompt::information(this, m_capabilities.externalApplication
                                      ? tr("文档在系统默认程序中编辑，无法显示或隐藏修订留痕。")
                                      : tr("此类文档没有修订留痕。"));
        return;
    }
    // The host is first told to show tracked changes whatever the menu text says. From the show
    // text the item just switches to hide. From the hide text the host shows and then hides them
    // again.
    if (!m_host->showTrackedChanges(true)) {
        Prompt::error(this, m_host->lastError());
        return;
    }
    QAction* item = m_actions.value(QStringLiteral("wdlh"));
    if (item->text() == tr("显示修订留痕")) {
        item->setText(tr("隐藏修订留痕"));
        return;
    }
    item->setText(tr("显示修订留痕"));
    if (!m_host->showTrackedChanges(false))
        Prompt::error(this, m_host->lastError());
}

void frmDocument::setDefaultVersion()
{
    if (!m_writable || m_busy > 0)
        return;
    const Busy busy(this);
    Session& session = Session::instance();
    const Outcome o = DocumentVersions(session.db(), session.user)
                          .setDefault(m_fileId, documentId(), DocumentVersions::From::DocumentWindow, caption());
    // A Silent outcome returns with no message and no reload.
    switch (o.kind) {
    case Outcome::Kind::Silent:
        return;
    case Outcome::Kind::Refused:
    case Outcome::Kind::Failed:
        Prompt::error(this, o.message);
        return;
    case Outcome::Kind::Done:
        break;
    }
    // The open row is now the default one: later versions hang on it.
    reloadRow();
    Prompt::plain(this, o.message);
}

void frmDocument::reloadRow()
{
    Session& session = Session::instance();
    DocumentRow row;
    // A row that fails to load leaves the window's ids, stamp and version panel as they were.
    if (!DocumentRow::load(session.db(), m_fileId, &row))
        return;
    m_fileUpId = row.upId;
    m_stamp = DocumentSave::Stamp::of(row);
    setPanelText(2, DocumentDownload::versionText(row));
}

void frmDocument::closeAfterSave()
{
    // Only one pending connection is made, however often close is tried. The single-shot flag
    // removes it after the first finished(), and the queued close runs after the save's own
    // handlers.
    if (m_waitingForSave)
        return;
    m_waitingForSave = true;
    connect(
        frmSaveFileProgress::instance(), &frmSaveFileProgress::finished, this,
        [this] {
            m_waitingForSave = false;
            close();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

frmDocument::Busy::Busy(frmDocument* window) : m_window(window)
{
    ++m_window->m_busy;
}

frmDocument::Busy::~Busy()
{
    // When the last guard goes and a close was asked for meanwhile, the close is posted with a
    // zero timer. It then runs after the command's stack has unwound, not inside this destructor.
    if (--m_window->m_busy == 0 && m_window->m_closePending) {
        m_window->m_closePending = false;
        QTimer::singleShot(0, m_window, &QWidget::close);
    }
}

bool frmDocument::runClosingSequence()
{
    // A read-only window offers no way to store, so there is nothing to ask. A document lost with LibreOffice
    // has nothing left to store (isModified() says false): the user learns that his edits are gone.
    if (canStore() && m_host->isModified()) {
        if (Prompt::ask(this, tr("保存文档的更改吗?"), Prompt::Buttons::YesNo, Prompt::Answer::Yes) ==
                Prompt::Answer::Yes &&
            !storeEdits())
            return false;
    }
    if (m_host && m_host->editsLost())
        tellEditsLost();
    // The lock and the host are released only after the save question has been settled, so a
    // stopped close keeps both.
    releaseUserLock(m_fileId);
    if (m_host)
        m_host->release();
    return true;
}

void frmDocument::closeEvent(QCloseEvent* event)
{
    // After the closing sequence has run, any later close is simply accepted.
    if (m_closed) {
        event->accept();
        return;
    }
    // A command of this window is running (a save lets events run): the window closes when it has ended.
    if (m_busy > 0) {
        event->ignore();
        m_closePending = true;
        return;
    }
    // Another window's save is running: its end comes first.
    if (frmSaveFileProgress::isBusy()) {
        event->ignore();
        closeAfterSave();
        return;
    }
    // The guard covers the closing sequence, whose save lets events run, so a close arriving
    // meanwhile is deferred instead of starting the sequence again.
    const Busy busy(this);
    if (!runClosingSequence()) {
        event->ignore();
        return;
    }
    m_closed = true;
    event->accept();
}
