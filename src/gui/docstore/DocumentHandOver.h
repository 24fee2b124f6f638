#pragma once

#include <QString>
#include <functional>

class QWidget;
struct OpenedDocument;

// Where the open window hands a rebuilt document. Office documents go to the document window, which installs
// itself with setOfficeHandler(); until it does, they open like any other file in the desktop's default
// application. Other files, and folders after a download, go to the desktop; tests replace that opener.
class DocumentHandOver
{
public:
    // Shows an Office document. When it is called, the open window has already shown the read-only message
    // (document.decision.message), logged the opening and is about to close.
    using OfficeHandler = std::function<void(QWidget* opener, const OpenedDocument& document)>;
    // Opens a file or folder with the desktop; false when that failed.
    using DesktopOpener = std::function<bool(const QString& path)>;

    // nullptr restores the default.
    static void setOfficeHandler(OfficeHandler handler);
    static void setDesktopOpener(DesktopOpener opener);

    static void openOffice(QWidget* opener, const OpenedDocument& document);
    // Opens a file with the desktop. When nothing could open it the user is told why and offered to save the file
    // into a directory instead (offerSaving). False when nothing opened.
    static bool openWithDesktop(QWidget* parent, const QString& path);
    // Opens a folder with the desktop; on failure tells the user why.
    static bool openFolderWithDesktop(QWidget* parent, const QString& folder);
    // After a failed opening (reason): asks whether to save the file into a directory, asks for the directory and
    // copies the file there. True when the file was saved.
    static bool offerSaving(QWidget* parent, const QString& path, const QString& reason);
};
