#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

class QTemporaryDir;

// Turns an old binary Office file (.doc, .xls, .ppt and their kin) into its Office Open XML form with one headless
// soffice.bin child per file, so that the package reader can take its text.
//
// Every conversion runs in a directory of its own: a private LibreOffice profile (never the user's, never another
// process's, so no lock is shared and nothing waits), the input under a fixed name (the child never sees the
// document's name) and the output. The profile is a copy of one prepared once per process: a fresh profile costs
// LibreOffice a restart and its graphics self-tests on every start, several seconds, which the prepared one skips.
class OfficeConverter
{
public:
    struct Outcome
    {
        bool ok = false;
        QString path;  // the converted file, inside the work directory
        QString error; // why there is none
    };

    // A conversion past this many seconds is ended.
    static constexpr int kTimeoutSeconds = 120;

    static bool available();
    // Converts `path` into `format` ("docx", "xlsx", "pptx", "pdf") inside `work`, which the caller removes
    // afterwards. Setting *cancelled ends the child within a tenth of a second (the previews' selection moved on).
    static Outcome convert(const QString& path, const QString& format, const QTemporaryDir& work,
                           int timeoutMs = kTimeoutSeconds * 1000, const std::atomic_bool* cancelled = nullptr);
    // Converts several files with one soffice: its start (about 0.55 s here) is paid once, then a small file costs
    // about 0.06 s. Outcomes in the order of paths. When that soffice does not end by itself (a file hangs it or
    // stops it), each file is converted again on its own, so that a bad file costs only itself.
    static QList<Outcome> convertMany(const QStringList& paths, const QString& format, const QTemporaryDir& work,
                                      int timeoutMs = kTimeoutSeconds * 1000);
};
