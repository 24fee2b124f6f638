#pragma once

#include "FallbackOfficeHost.h"
#include "OfficeHost.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class LibreOfficeBridge;
class QJsonObject;

// The Office host over LibreOffice, driven through UNO by the shared bridge (LibreOfficeBridge). Word, Excel,
// PowerPoint and Visio documents open in Writer, Calc, Impress and Draw; Visio files open read-only, since
// LibreOffice cannot store them back. Project files have no LibreOffice filter and open in the desktop's
// default application (a FallbackOfficeHost inside this host).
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

    OfficeCapabilities capabilities(const QString& progId) const override;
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
    // Runs a LibreOffice command (".uno:Save") as its menu would; *dispatched is false when it is switched off.
    bool dispatchCommand(const QString& command, bool* dispatched);
    // Closes the document's window in LibreOffice, as the user would there.
    bool closeWindow();
    // Writes a new file in the format its extension names (docx, xlsx, pptx, odt, ods, odp, odg, ...) holding
    // text (a Writer body or the first cell of a sheet).
    static bool createFile(const QString& path, const QString& text, QString* error);

private:
    bool request(const QString& command, QJsonObject args, QJsonObject* reply = nullptr, int timeoutMs = 0);
    bool requireDocument();
    bool forwardResult(bool ok);
    LibreOfficeBridge* bridge() const;
    void onDocumentClosed(int generation, qint64 document, const QString& reason);
    void onBridgeEnded(int generation);

    QPointer<LibreOfficeBridge> m_bridge;
    bool m_sharedBridge = false;
    FallbackOfficeHost::Opener m_externalOpener;
    std::unique_ptr<FallbackOfficeHost> m_external;
    qint64 m_document = 0;
    int m_generation = 0;
    QString m_module;
    bool m_open = false;
    bool m_readOnly = false;
};
