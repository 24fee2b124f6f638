/*
 * Drives one document in LibreOffice for a window by sending JSON requests to a LibreOfficeBridge,
 * which is the process-wide one unless a bridge is passed in. Project files are handed to a
 * FallbackOfficeHost instead, and every public method then forwards to it. open() records the
 * document id together with the bridge generation that served it. Each later document request
 * first passes requireDocument(), so a restarted bridge (new generation) is taken as the loss of
 * the document's edits. The bridge's signals are filtered by generation and document id, so that
 * only this host's document closes it or asks it to save; release() hands the document back and
 * resets every field, so the host can open again.
 */
#include "docstore/LibreOfficeHost.h"

#include "docstore/LibreOfficeBridge.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <utility>

namespace {
// Closing hands the document back to the client; it must not wait long on a LibreOffice that stopped answering.
constexpr int ReleaseTimeoutMs = 15000;

// Gives the "module" argument of the open request; kinds without a LibreOffice module get an empty
// string, but open() returns before sending for Project and Unknown.
QString moduleFor(OfficeHost::Kind kind)
{
    switch (kind) {
    case OfficeHost::Kind::Text:
        return QStringLiteral("writer");
    case OfficeHost::Kind::Spreadsheet:
        return QStringLiteral("calc");
    case OfficeHost::Kind::Presentation:
        return QStringLiteral("impress");
    case OfficeHost::Kind::Drawing:
        return QStringLiteral("draw");
    default:
        return QString();
    }
}
} // namespace

// No bridge and an empty opener: the delegating constructor falls back to
// LibreOfficeBridge::instance().
LibreOfficeHost::LibreOfficeHost(QObject* parent) : LibreOfficeHost(nullptr, FallbackOfficeHost::Opener(), parent) {}

// Connections are made to whichever bridge was chosen; the slots ignore events for other
// generations or documents, since the bridge is shared by every host.
LibreOfficeHost::LibreOfficeHost(LibreOfficeBridge* bridge, FallbackOfficeHost::Opener externalOpener, QObject* parent)
    : OfficeHost(parent), m_bridge(bridge ? bridge : LibreOfficeBridge::instance()),
      m_externalOpener(std::move(externalOpener))
{
    connect(m_bridge, &LibreOfficeBridge::documentClosed, this, &LibreOfficeHost::onDocumentClosed);
    connect(m_bridge, &LibreOfficeBridge::bridgeEnded, this, &LibreOfficeHost::onBridgeEnded);
    connect(m_bridge, &LibreOfficeBridge::saveRequested, this, &LibreOfficeHost::onSaveRequested);
}

// Gives the document back to LibreOffice when the window goes, unless the bridge has already ended
// or restarted.
LibreOfficeHost::~LibreOfficeHost()
{
    release();
}

// LibreOffice command names behind one of the client's file commands; disableFileCommand()
// requires every one of them to be off, and an unknown file command yields an empty list, which it
// reports as an error.
QStringList LibreOfficeHost::commandsFor(int fileCommand)
{
    switch (fileCommand) {
    case FileNew:
        return {QStringLiteral("AddDirect"), QStringLiteral("NewDoc")};
    case FileOpen:
        // Reload reads the file again behind the client's back.
        return {QStringLiteral("Open"),           QStringLiteral("OpenFromWriter"),
                QStringLiteral("OpenFromCalc"),   QStringLiteral("OpenFromImpress"),
                QStringLiteral("OpenFromDraw"),   QStringLiteral("OpenRemote"),
                QStringLiteral("OpenUrl"),        QStringLiteral("OpenTemplate"),
                QStringLiteral("RecentFileList"), QStringLiteral("Reload")};
    case FileClose:
        return {QStringLiteral("CloseDoc"), QStringLiteral("CloseWin"), QStringLiteral("CloseFrame"),
                QStringLiteral("Quit")};
    case FileSave:
        return {QStringLiteral("Save"), QStringLiteral("SaveAll")};
    case FileSaveAs:
        return {QStringLiteral("SaveAs"), QStringLiteral("SaveAsRemote"), QStringLiteral("SaveACopy"),
                QStringLiteral("SaveAsTemplate"), QStringLiteral("ExportTo")};
    case FileProperties:
        return {QStringLiteral("SetDocumentProperties")};
    default:
        return {};
    }
}

// Only the fields set below differ from OfficeCapabilities' own defaults; open() turns canSave
// false into a forced read-only open.
OfficeCapabilities LibreOfficeHost::capabilities(const QString& progId) const
{
    OfficeCapabilities c;
    switch (kindOfProgId(progId)) {
    case Kind::Text:
        c.trackedChanges = true;
        c.fileCommands = true;
        break;
    case Kind::Spreadsheet:
    case Kind::Presentation:
        c.fileCommands = true;
        break;
    case Kind::Drawing:
        // Draw reads Visio files but has no filter to write them.
        c.canSave = false;
        c.fileCommands = true;
        break;
    case Kind::Project:
        // No LibreOffice filter reads Project files: the desktop's default application edits them.
        c.externalApplication = true;
        break;
    case Kind::Unknown:
        c.canSave = false;
        break;
    }
    return c;
}

LibreOfficeBridge* LibreOfficeHost::bridge() const
{
    return m_bridge;
}

// Sets the host's error from the bridge's text on failure and clears it on success; timeoutMs 0
// leaves the bound of short requests to the bridge.
bool LibreOfficeHost::request(const QString& command, QJsonObject args, QJsonObject* reply, int timeoutMs)
{
    if (!m_bridge)
        return fail(QCoreApplication::translate("LibreOfficeHost", "LibreOffice 桥接进程已不存在。"));
    QString error;
    if (!m_bridge->call(command, std::move(args), reply, &error, timeoutMs))
        return fail(error);
    clearError();
    return true;
}

// A document id is valid only in the bridge generation that opened it: after a restart the same
// number may name nothing, so a mismatch or a stopped bridge marks the edits lost instead of
// sending.
bool LibreOfficeHost::requireDocument()
{
    if (m_document == 0)
        return fail(QCoreApplication::translate("LibreOfficeHost", "没有打开的文档。"));
    if (!m_bridge || m_bridge->generation() != m_generation || !m_bridge->isRunning()) {
        markLost();
        return false;
    }
    if (m_editsLost)
        return fail(lostText());
    return true;
}

QString LibreOfficeHost::lostText()
{
    return QCoreApplication::translate("LibreOfficeHost", "LibreOffice 已意外结束，文档中未保存的修改已丢失。");
}

// The lost text becomes the error even with no document, so a failed check always explains itself.
void LibreOfficeHost::markLost()
{
    // m_open stays until the closing is reported (onDocumentClosed, onBridgeEnded).
    if (m_document != 0)
        m_editsLost = true;
    m_lastError = lostText();
}

// Copies the fallback host's error so that lastError() reads the same whichever host served the
// call.
bool LibreOfficeHost::forwardResult(bool ok)
{
    if (ok)
        clearError();
    else
        m_lastError = m_external->lastError();
    return ok;
}

// Per-attempt state is reset before any check, so a refusal from an earlier attempt never leaks
// into this one.
bool LibreOfficeHost::open(const QString& path, const QString& progId, bool readOnly)
{
    clearError();
    m_openFailure = OpenFailure::None;
    m_readOnlyNote.clear();
    m_editsLost = false;
    // Used for this attempt only: the window asks again when it is wrong.
    const QString password = std::exchange(m_password, QString());
    // One host holds at most one document, whether in LibreOffice or in the external application.
    if (m_document != 0 || m_external)
        return fail(QCoreApplication::translate("LibreOfficeHost", "此窗口已经打开了一个文档。"));
    const Kind kind = kindOfProgId(progId);
    if (kind == Kind::Unknown)
        return fail(QCoreApplication::translate("LibreOfficeHost", "没有能打开“%1”类文档的 Office 程序。").arg(progId));
    // Project files never reach LibreOffice; a failed external open leaves no fallback host
    // behind, so a later open() is not refused as a second document.
    if (kind == Kind::Project) {
        m_external = std::make_unique<FallbackOfficeHost>(m_externalOpener);
        if (!m_external->open(path, progId, readOnly)) {
            m_lastError = m_external->lastError();
            m_external.reset();
            m_openFailure = OpenFailure::Other;
            return false;
        }
        m_path = path;
        m_progId = progId;
        return true;
    }
    const QFileInfo file(path);
    // Checked here so that a missing file fails at once instead of after starting LibreOffice.
    if (!file.isFile()) {
        m_openFailure = OpenFailure::Other;
        return fail(QCoreApplication::translate("LibreOfficeHost", "文件 %1 不存在。").arg(path));
    }

    QJsonObject reply;
    const bool forceReadOnly = !capabilities(progId).canSave;
    QJsonObject args{{QStringLiteral("path"), file.absoluteFilePath()},
                     {QStringLiteral("module"), moduleFor(kind)},
                     {QStringLiteral("readOnly"), readOnly || forceReadOnly}};
    // Over the bridge's standard input only: never on a command line, in a log or in an error text.
    if (!password.isEmpty())
        args.insert(QStringLiteral("password"), password);
    // The open bound is used because the request may have to start LibreOffice first.
    if (!request(QStringLiteral("open"), args, &reply, m_bridge->openTimeoutMs())) {
        // The bridge's reason is turned into an OpenFailure so that the window can ask for a
        // password, ask again after a wrong one, or report damage.
        const QString reason = m_bridge ? m_bridge->lastReason() : QString();
        if (reason == QLatin1String("password"))
            m_openFailure = OpenFailure::PasswordRequired;
        else if (reason == QLatin1String("wrongPassword"))
            m_openFailure = OpenFailure::WrongPassword;
        else if (reason == QLatin1String("damaged"))
            m_openFailure = OpenFailure::Damaged;
        else
            m_openFailure = OpenFailure::Other;
        return false;
    }
    // Generation is taken right after the reply, so requireDocument() later detects any restart
    // since this open.
    m_document = reply.value(QStringLiteral("doc")).toInteger();
    m_generation = m_bridge->generation();
    m_module = reply.value(QStringLiteral("module")).toString();
    m_filter = reply.value(QStringLiteral("filter")).toString();
    m_protected = reply.value(QStringLiteral("protected")).toBool();
    m_readOnly = reply.value(QStringLiteral("readOnly")).toBool();
    const QString why = reply.value(QStringLiteral("readOnlyReason")).toString();
    // A note is written only when LibreOffice chose read-only itself: for a Text file opened with
    // readOnly false and a reply of readOnly true with reason "locked", the note says another user
    // or program holds the file; a caller's or forced read-only gets no note.
    if (m_readOnly && !readOnly && !forceReadOnly) {
        if (why == QLatin1String("format"))
            m_readOnlyNote = QCoreApplication::translate(
                                 "LibreOfficeHost",
                                 "LibreOffice 不能按原格式（%1）保存此文档，文档以只读方式打开，所做的修改不能保存。")
                                 .arg(m_filter);
        else if (why == QLatin1String("locked"))
            m_readOnlyNote = QCoreApplication::translate(
                "LibreOfficeHost", "文档正被其他用户或程序使用，以只读方式打开，所做的修改不能保存。");
        else if (why == QLatin1String("recommended"))
            m_readOnlyNote = QCoreApplication::translate(
                "LibreOfficeHost", "文档本身设置为以只读方式打开（建议只读或写保护），所做的修改不能保存。");
        else if (why == QLatin1String("unwritable"))
            m_readOnlyNote = QCoreApplication::translate(
                "LibreOfficeHost", "文档的文件不可写入，文档以只读方式打开，所做的修改不能保存。");
        else
            m_readOnlyNote = QCoreApplication::translate("LibreOfficeHost",
                                                         "LibreOffice 以只读方式打开了文档，所做的修改不能保存。");
    }
    // m_open marks the document as live in LibreOffice; it is cleared by release() or by the
    // closing slots.
    m_open = true;
    m_path = path;
    m_progId = progId;
    return true;
}

bool LibreOfficeHost::isOpen() const
{
    // A document whose edits are lost counts as closed even while m_open waits for LibreOffice to
    // report the closing.
    return m_external ? m_external->isOpen() : m_open && !m_editsLost;
}

bool LibreOfficeHost::isReadOnly() const
{
    return m_external ? m_external->isReadOnly() : m_readOnly;
}

// Needs no open document: the label is set on the LibreOffice process, not on this host's
// document.
bool LibreOfficeHost::setUserLabel(const QString& label)
{
    if (m_external)
        return forwardResult(m_external->setUserLabel(label));
    // A setting of the whole LibreOffice process: the author of every later tracked change.
    return request(QStringLiteral("setUserLabel"), {{QStringLiteral("label"), label}});
}

// Sends nothing: it only confirms that each LibreOffice name behind the file command was switched
// off in the profile before soffice started or is intercepted; for FileSave both "Save" and
// "SaveAll" must be covered.
bool LibreOfficeHost::disableFileCommand(int command)
{
    if (m_external)
        return forwardResult(m_external->disableFileCommand(command));
    const QStringList names = commandsFor(command);
    if (names.isEmpty())
        return fail(QCoreApplication::translate("LibreOfficeHost", "未知的文件命令 %1。").arg(command));
    if (!requireDocument())
        return false;
    // The commands are off in LibreOffice's profile from its start; changing them while it runs can deadlock it.
    const QStringList& preset = m_bridge->currentSettings().disabledCommands;
    const QStringList routed = interceptedCommands();
    if (!std::all_of(names.cbegin(), names.cend(),
                     [&](const QString& n) { return preset.contains(n) || routed.contains(n); }))
        return fail(
            QCoreApplication::translate("LibreOfficeHost", "LibreOffice 启动时没有关闭文件命令 %1。").arg(command));
    clearError();
    return true;
}

bool LibreOfficeHost::setCaption(const QString& caption)
{
    if (m_external)
        return forwardResult(m_external->setCaption(caption));
    if (!requireDocument())
        return false;
    return request(QStringLiteral("setTitle"),
                   {{QStringLiteral("doc"), m_document}, {QStringLiteral("title"), caption}});
}

// Saving uses the long bound, as writing a large document can take as long as opening it.
bool LibreOfficeHost::saveInPlace()
{
    if (m_external)
        return forwardResult(m_external->saveInPlace());
    if (!requireDocument())
        return false;
    if (m_readOnly)
        return fail(QCoreApplication::translate("LibreOfficeHost", "文档以只读方式打开，不能保存。"));
    return request(QStringLiteral("save"), {{QStringLiteral("doc"), m_document}}, nullptr, m_bridge->openTimeoutMs());
}

// The query's own failure returns false with an error; callers tell "unmodified" from "failed"
// through lastError(), which is cleared first.
bool LibreOfficeHost::isModified()
{
    if (m_external) {
        const bool modified = m_external->isModified();
        m_lastError = m_external->lastError();
        return modified;
    }
    clearError();
    if (m_document == 0 || !requireDocument())
        return false;
    QJsonObject reply;
    // When the request failed but the same bridge generation still runs, the document is reported
    // modified, so that the caller still offers to save rather than dropping edits silently.
    if (!request(QStringLiteral("modified"), {{QStringLiteral("doc"), m_document}}, &reply)) {
        // A request that ended LibreOffice took the document with it.
        if (m_bridge && m_bridge->generation() == m_generation && m_bridge->isRunning())
            return true; // still there: a save writes whatever it holds, or fails and stores nothing
        // The request's error is kept ahead of the lost text, so both reasons reach the user.
        const QString why = m_lastError;
        markLost();
        m_lastError = why + QLatin1Char('\n') + lostText();
        return false;
    }
    return reply.value(QStringLiteral("modified")).toBool();
}

bool LibreOfficeHost::showTrackedChanges(bool show)
{
    if (m_external)
        return forwardResult(m_external->showTrackedChanges(show));
    if (!requireDocument())
        return false;
    if (m_module != QLatin1String("writer"))
        return fail(QCoreApplication::translate("LibreOfficeHost", "只有文字文档可以显示或隐藏修订留痕。"));
    return request(QStringLiteral("showTrackedChanges"),
                   {{QStringLiteral("doc"), m_document}, {QStringLiteral("show"), show}});
}

bool LibreOfficeHost::bringToFront()
{
    if (m_external)
        return forwardResult(m_external->bringToFront());
    if (!requireDocument())
        return false;
    return request(QStringLiteral("toFront"), {{QStringLiteral("doc"), m_document}});
}

// Every failure, including a fallback host, yields an empty QRect, which callers must treat as
// "position unknown".
QRect LibreOfficeHost::windowRect()
{
    // Placing a window is not worth a request queued behind another one (a timer fires while an open waits): the
    // waiting request keeps the wait indicator, which the user may need to cancel it.
    if (m_bridge && m_bridge->isWaiting())
        return QRect();
    QJsonObject reply;
    if (m_external || !requireDocument() ||
        !request(QStringLiteral("windowRect"), {{QStringLiteral("doc"), m_document}}, &reply))
        return QRect();
    return QRect(reply.value(QStringLiteral("x")).toInt(), reply.value(QStringLiteral("y")).toInt(),
                 reply.value(QStringLiteral("width")).toInt(), reply.value(QStringLiteral("height")).toInt());
}

// The release request is sent only to the generation that opened the document; its failure is not
// reported, and the fields are cleared regardless, so the host is reusable afterwards.
void LibreOfficeHost::release()
{
    clearError();
    if (m_external) {
        m_external->release();
        m_external.reset();
    }
    if (m_document != 0 && m_bridge && m_bridge->generation() == m_generation && m_bridge->isRunning())
        request(QStringLiteral("release"), {{QStringLiteral("doc"), m_document}}, nullptr, ReleaseTimeoutMs);
    m_document = 0;
    m_generation = 0;
    m_module.clear();
    m_filter.clear();
    m_protected = false;
    m_readOnlyNote.clear();
    m_editsLost = false;
    m_open = false;
    m_readOnly = false;
    m_path.clear();
    m_progId.clear();
}

// Only the first report for this document acts, as m_open is cleared here; "ended" means
// LibreOffice died with the document, so the edits are marked lost, while "user" is an ordinary
// close.
void LibreOfficeHost::onDocumentClosed(int generation, qint64 document, const QString& reason)
{
    if (generation != m_generation || document != m_document || !m_open)
        return;
    m_open = false;
    if (reason == QLatin1String("ended"))
        markLost();
    Q_EMIT documentClosed();
}

// Forwarded only for this host's live document, since every host of the shared bridge receives the
// signal.
void LibreOfficeHost::onSaveRequested(int generation, qint64 document)
{
    if (generation == m_generation && document == m_document && m_open)
        Q_EMIT saveRequested();
}

// Every document of the ended generation is gone; a host already closed or holding nothing stays
// silent.
void LibreOfficeHost::onBridgeEnded(int generation)
{
    if (generation != m_generation || m_document == 0 || !m_open)
        return;
    m_open = false;
    markLost();
    Q_EMIT documentClosed();
}

// These requests have no fallback branch: with a Project file m_document is 0, so
// requireDocument() fails with "no open document".
bool LibreOfficeHost::documentText(QString* text)
{
    QJsonObject reply;
    if (!requireDocument() || !request(QStringLiteral("getText"), {{QStringLiteral("doc"), m_document}}, &reply))
        return false;
    *text = reply.value(QStringLiteral("text")).toString();
    return true;
}

bool LibreOfficeHost::setDocumentText(const QString& text, bool append)
{
    if (!requireDocument())
        return false;
    return request(
        QStringLiteral("setText"),
        {{QStringLiteral("doc"), m_document}, {QStringLiteral("text"), text}, {QStringLiteral("append"), append}});
}

bool LibreOfficeHost::setRecordChanges(bool on)
{
    if (!requireDocument())
        return false;
    return request(QStringLiteral("recordChanges"), {{QStringLiteral("doc"), m_document}, {QStringLiteral("on"), on}});
}

// The list is replaced only after a successful reply, so a failed call leaves the caller's authors
// untouched.
bool LibreOfficeHost::changeAuthors(QStringList* authors)
{
    QJsonObject reply;
    if (!requireDocument() || !request(QStringLiteral("changeAuthors"), {{QStringLiteral("doc"), m_document}}, &reply))
        return false;
    authors->clear();
    for (const QJsonValue& v : reply.value(QStringLiteral("authors")).toArray())
        authors->append(v.toString());
    return true;
}

bool LibreOfficeHost::trackedChangesShown(bool* shown)
{
    QJsonObject reply;
    if (!requireDocument() ||
        !request(QStringLiteral("trackedChangesShown"), {{QStringLiteral("doc"), m_document}}, &reply))
        return false;
    *shown = reply.value(QStringLiteral("shown")).toBool();
    return true;
}

bool LibreOfficeHost::windowTitle(QString* title)
{
    QJsonObject reply;
    if (!requireDocument() || !request(QStringLiteral("title"), {{QStringLiteral("doc"), m_document}}, &reply))
        return false;
    *title = reply.value(QStringLiteral("title")).toString();
    return true;
}

bool LibreOfficeHost::officeReadOnly(bool* readOnly)
{
    QJsonObject reply;
    if (!requireDocument() || !request(QStringLiteral("readOnly"), {{QStringLiteral("doc"), m_document}}, &reply))
        return false;
    *readOnly = reply.value(QStringLiteral("readOnly")).toBool();
    return true;
}

// A true return means the request went through; *dispatched is whether LibreOffice actually ran
// the command.
bool LibreOfficeHost::dispatchCommand(const QString& command, bool* dispatched)
{
    QJsonObject reply;
    if (!requireDocument() ||
        !request(QStringLiteral("dispatch"),
                 {{QStringLiteral("doc"), m_document}, {QStringLiteral("command"), command}}, &reply))
        return false;
    *dispatched = reply.value(QStringLiteral("dispatched")).toBool();
    return true;
}

// Asks LibreOffice to close the window; the host's state changes only when documentClosed is
// reported.
bool LibreOfficeHost::closeWindow()
{
    if (!requireDocument())
        return false;
    return request(QStringLiteral("closeWindow"), {{QStringLiteral("doc"), m_document}});
}

// Uses the process-wide bridge whatever bridge a host holds, with the long bound since LibreOffice
// may have to start; the error goes to the caller only, never to a host.
bool LibreOfficeHost::createFile(const QString& path, const QString& text, QString* error)
{
    LibreOfficeBridge* bridge = LibreOfficeBridge::instance();
    return bridge->call(QStringLiteral("create"),
                        {{QStringLiteral("path"), QFileInfo(path).absoluteFilePath()}, {QStringLiteral("text"), text}},
                        nullptr, error, bridge->openTimeoutMs());
}
