#pragma once

#include "docstore/OfficeHost.h"

#include <QByteArray>
#include <functional>

// The host when LibreOffice is not installed, and for files LibreOffice cannot edit: the file opens in the
// desktop's default application, which saves it itself. Changes are seen by the file's content: the document
// counts as modified while its hash differs from the hash at opening or at the last saveInPlace(). Tracked
// changes, the caption and the file commands are out of reach (see capabilities()).
class FallbackOfficeHost : public OfficeHost
{
    Q_OBJECT

public:
    // Opens a file in some application; false with a reason when it could not even be started.
    using Opener = std::function<bool(const QString& path, QString* error)>;

    explicit FallbackOfficeHost(QObject* parent = nullptr);
    explicit FallbackOfficeHost(Opener opener, QObject* parent = nullptr);

    // The desktop's default application, through xdg-open.
    static bool openWithDesktop(const QString& path, QString* error);
    // SHA-256 of a file's content, read in blocks; empty with *error set when the file cannot be read.
    static QByteArray fileHash(const QString& path, QString* error);

    OfficeCapabilities capabilities(const QString& progId) const override;
    bool open(const QString& path, const QString& progId, bool readOnly = false) override;
    bool isOpen() const override { return m_open; }
    bool isReadOnly() const override { return m_readOnly; }
    bool setUserLabel(const QString& label) override;
    bool disableFileCommand(int command) override;
    bool setCaption(const QString& caption) override;
    bool saveInPlace() override;
    bool isModified() override;
    bool showTrackedChanges(bool show) override;
    bool bringToFront() override;
    void release() override;

private:
    Opener m_opener;
    QByteArray m_savedHash;
    bool m_open = false;
    bool m_readOnly = false;
};
