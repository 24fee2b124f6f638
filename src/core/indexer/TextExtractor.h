#pragma once

#include "search/SearchSchema.h"

#include <QList>
#include <QString>

// Reads the text of a stored file by its extension: plain text (UTF-8, else GB18030), the Office Open XML and
// OpenDocument packages (their XML read as it streams out of an "unzip -p" child), PDF ("pdftotext") and images
// ("tesseract" with chi_sim and eng, when installed), and the old binary Office files once LibreOffice has turned
// them into packages (OfficeConverter). Every child runs with a time limit and is ended when its output passes the
// text limit, so a damaged or hostile file costs bounded time and memory.
class TextExtractor
{
public:
    struct Result
    {
        SearchSchema::State state = SearchSchema::Indexed;
        QString text;
        QString note; // why nothing was read
    };

    // Seconds a child may run (tesseract gets four times as long).
    static constexpr int kTimeoutSeconds = 60;

    static Result extract(const QString& path, const QString& extension, qint64 maxChars);

    struct Source
    {
        QString path;
        QString extension;
    };
    // What extract() gives for each source, in their order; the old Office files among them are converted by one
    // LibreOffice call per kind, which costs little more than one file (OfficeConverter::convertMany). Hold the
    // files of a few documents at a time: every result is kept until all are read.
    static QList<Result> extractMany(const QList<Source>& sources, qint64 maxChars);

    // True when the extension names a kind of file read here (the old Office kinds only when LibreOffice is there).
    static bool handles(const QString& extension);
    // True for the old Office kinds, which LibreOffice converts first: worth reading several at once (extractMany).
    static bool readThroughOffice(const QString& extension);
    // Why no text is read from files of a kind handles() refuses.
    static QString unhandledNote(const QString& extension);
    // True when an external program is on the PATH.
    static bool haveProgram(const QString& name);
};
