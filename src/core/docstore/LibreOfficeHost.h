#pragma once

#include "docstore/FallbackOfficeHost.h"
#include "docstore/OfficeHost.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class LibreOfficeBridge;
class QJsonObject;

// The Office host over LibreOffice, driven through UNO by the shared bridge (LibreOfficeBridge). Word, Excel,
// PowerPoint and Visio documents open in Writer, Calc, Impress and Draw, by the type LibreOffice detects in the
// file (a workbook named .docx opens in Calc and is stored back as a workbook). A file whose filter cannot write
// its own format back (Visio, old Excel, anything read as plain text) opens read-only; a protected file needs
// its password (setPassword) and is stored back under it. Project files have no LibreOffice filter and open in the
// desktop's default application (a FallbackOfficeHost inside this host).
//
// The document shows in LibreOffice's own window; the client's document window is its control panel.
// Several hosts share one soffice process; the user label and switched-off commands are settings of that
// process. Every file command a window can switch off is off in LibreOffice's profile before it starts, since
// changing them while it runs can deadlock it.
class LibreOfficeHost : public OfficeHost
{
    Q_OBJECT

public:
    explicit LibreOfficeHost(QObject* parent = nullptr);
    // bridge: nullptr for the process-wide one. externalOpener: how Project files are opened.
    LibreOfficeHost(LibreOfficeBridge* bridge, FallbackOfficeHost::Opener externalOpener, QObject* parent = nullptr);
    ~LibreOfficeHost() override;

    // The LibreOffice command names (without ".uno:") that stand for one FileCommand; empty for an unknown one.
    static QStringList commandsFor(int fileCommand);
    // The commands among those that LibreOffice keeps but hands to the client (saveRequested) instead of running
    // them: a command switched off in the profile would never reach the bridge.
    static QStringList interceptedCommands() { return {QStringLiteral("Save")}; }

    OfficeCapabilities capabilities(const QString& progId) const override;
    void setPassword(const QString& password) override { m_password = password; }
    bool open(const QString& path, const QString& progId, bool readOnly = false) override;
    bool isOpen() const override;
    bool isReadOnly() const override;
    bool setUserLabel(const QString& label) override;
    bool disableFileCommand(int command) override;
    bool setCaption(const QString& caption) override;
    bool saveInPlace() override;
    bool isModified() override;
    bool showTrackedChanges(bool show) override;
    bool bringToFront() override;
    QRect windowRect() override;
    void release() override;

    // The LibreOffice filter that read the document ("MS Word 2007 XML", ...), and whether it was opened with a
    // password.
    QString filter() const { return m_filter; }
    bool isProtected() const { return m_protected; }
    // Checks and tests: the LibreOffice module showing the document ("writer", "calc", "impress", "draw").
    QString module() const { return m_module; }
    // The text of a Writer document, or of the first cell of a spreadsheet.
    bool documentText(QString* text);
    bool setDocumentText(const QString& text, bool append = false);
    // Writer: record further edits as tracked changes.
    bool setRecordChanges(bool on);
    bool changeAuthors(QStringList* authors);
    bool trackedChangesShown(bool* shown);
    bool windowTitle(QString* title);
    // Whether LibreOffice itself holds the document read-only now (its window says so and refuses typing).
    bool officeReadOnly(bool* readOnly);
    // Runs a LibreOffice command (".uno:Save") as its menu would; *dispatched is false when it is switched off.
    bool dispatchCommand(const QString& command, bool* dispatched);
    // Closes the document's window in LibreOffice, as the user would there.
    bool closeWindow();
    // Writes a new file in the format its extension names (docx, xlsx, pptx, odt, ods, odp, odg, ...) holding
    // text (a Writer body or the first cell of a sheet).
    static bool createFile(const QString& path, const QString& text, QString* error);

private:
    bool request(const QString& command, QJsonObject args, QJsonObject* reply = nullptr, int timeoutMs = 0);
    // False when no document is open or it was lost with LibreOffice (then marked lost).
    bool requireDocument();
    static QString lostText();
    // LibreOffice ended under the document: its unsaved edits are gone.
    void markLost();
    bool forwardResult(bool ok);
    LibreOfficeBridge* bridge() const;
    void onDocumentClosed(int generation, qint64 document, const QString& reason);
    void onBridgeEnded(int generation);
    void onSaveRequested(int generation, qint64 document);

    QPointer<LibreOfficeBridge> m_bridge;
    bool m_sharedBridge = false;
    FallbackOfficeHost::Opener m_externalOpener;
    std::unique_ptr<FallbackOfficeHost> m_external;
    qint64 m_document = 0;
    int m_generation = 0;
    QString m_module;
    QString m_filter;
    QString m_password;
    bool m_protected = false;
    bool m_open = false;
    bool m_readOnly = false;
};
