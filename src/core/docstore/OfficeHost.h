#pragma once

#include "docstore/OfficeCapabilities.h"

#include <QObject>
#include <QRect>
#include <QString>

// Shows one Office document for a document window and answers what the window asks of it: store the edits into
// the file it was opened from, whether there are edits not yet stored, tracked changes, the caption and the
// signed-in user. Each document window owns its own host.
//
// Every method runs on the thread that owns the host (the user-interface thread) and returns within a bounded
// time; a method that fails returns false and leaves the reason in lastError().
class OfficeHost : public QObject
{
    Q_OBJECT

public:
    // The file commands a window can switch off, by their numbers.
    enum FileCommand { FileNew = 0, FileOpen = 1, FileClose = 2, FileSave = 3, FileSaveAs = 4, FileProperties = 7 };
    enum class Kind { Unknown, Text, Spreadsheet, Presentation, Drawing, Project };
    // Why open() failed, for the window to react: ask for a password (again), or say the file is damaged.
    enum class OpenFailure { None, PasswordRequired, WrongPassword, Damaged, Other };

    // "Word.Document" → Text, "Excel.Sheet" → Spreadsheet, "PowerPoint.Show" → Presentation,
    // "Visio.Drawing" → Drawing, "MSProject.Project" → Project; anything else → Unknown.
    static Kind kindOfProgId(const QString& progId);

    explicit OfficeHost(QObject* parent = nullptr) : QObject(parent) {}

    virtual OfficeCapabilities capabilities(const QString& progId) const = 0;

    // Opens the file for editing (or read-only). A file that cannot be stored back, or that another program
    // holds, opens read-only: check isReadOnly() afterwards.
    virtual bool open(const QString& path, const QString& progId, bool readOnly = false) = 0;
    // The password the next open() tries on a protected document (empty: none). The host keeps it only until
    // open() returns; saving keeps the document protected with it.
    virtual void setPassword(const QString& password) { Q_UNUSED(password); }
    OpenFailure openFailure() const { return m_openFailure; }
    // Why a document the window asked to edit opened read-only (its format cannot be stored back, another
    // user has it); empty when it is writable or was asked read-only.
    QString readOnlyNote() const { return m_readOnlyNote; }

    // True from a successful open() until release() or until the user closed the document in the application.
    virtual bool isOpen() const = 0;
    virtual bool isReadOnly() const = 0;

    // How the host presents the signed-in user (the author of tracked changes).
    virtual bool setUserLabel(const QString& label) = 0;
    // Takes one FileCommand away from the application while this document is open.
    virtual bool disableFileCommand(int command) = 0;
    // The title of the application's window.
    virtual bool setCaption(const QString& caption) = 0;
    // Writes the edited document into the file it was opened from.
    virtual bool saveInPlace() = 0;
    // True while the document has edits not written by saveInPlace(). False once the document was lost with its
    // application (editsLost()): its file holds what was stored before, and storing it would pass that off as the
    // user's work.
    virtual bool isModified() = 0;
    // The application ended under the open document: edits not written by saveInPlace() are gone, and nothing of
    // this document may be stored any more. lastError() says so.
    bool editsLost() const { return m_editsLost; }
    virtual bool showTrackedChanges(bool show) = 0;
    // Raises the application's window above others.
    virtual bool bringToFront() = 0;
    // Where the application's window showing the document is on the screen; empty when unknown.
    virtual QRect windowRect() { return QRect(); }
    // Closes the document without storing anything; the host can then open another file.
    virtual void release() = 0;

    QString lastError() const { return m_lastError; }
    QString path() const { return m_path; }
    QString progId() const { return m_progId; }

Q_SIGNALS:
    // The document is no longer open in the application: the user closed it there, or the application ended.
    // Edits it wrote into the file before are still reported by isModified().
    void documentClosed();
    // The user asked the application itself to save (its Save command or shortcut). The host has written nothing:
    // the window stores the document as its own save command does.
    void saveRequested();

protected:
    bool fail(const QString& error)
    {
        m_lastError = error;
        return false;
    }
    void clearError() { m_lastError.clear(); }

    QString m_lastError;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_readOnlyNote;
    bool m_editsLost = false;
    QString m_path;
    QString m_progId;
};
