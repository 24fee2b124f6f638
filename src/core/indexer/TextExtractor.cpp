#include "indexer/TextExtractor.h"

#include "data/KillPoint.h"
#include "indexer/CompoundFile.h"
#include "indexer/OfficeConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QStringList kTextKinds{QStringLiteral("txt"),  QStringLiteral("text"), QStringLiteral("csv"),
                             QStringLiteral("log"),  QStringLiteral("md"),   QStringLiteral("ini"),
                             QStringLiteral("xml"),  QStringLiteral("json"), QStringLiteral("htm"),
                             QStringLiteral("html"), QStringLiteral("sql"),  QStringLiteral("rtf")};
const QStringList kPackageKinds{QStringLiteral("docx"), QStringLiteral("docm"), QStringLiteral("dotx"),
                                QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("pptx"),
                                QStringLiteral("ppsx"), QStringLiteral("odt"),  QStringLiteral("ott"),
                                QStringLiteral("ods"),  QStringLiteral("ots"),  QStringLiteral("odp"),
                                QStringLiteral("otp"),  QStringLiteral("odg")};
// Old binary Office files (and Kingsoft's, which share their formats), read after LibreOffice has turned them into
// the Office Open XML package of the same kind.
const QStringList kLegacyWordKinds{QStringLiteral("doc"), QStringLiteral("dot"), QStringLiteral("wps")};
const QStringList kLegacySheetKinds{QStringLiteral("xls"), QStringLiteral("xlt"), QStringLiteral("et")};
const QStringList kLegacySlideKinds{QStringLiteral("ppt"), QStringLiteral("pot"), QStringLiteral("pps"),
                                    QStringLiteral("dps")};
const QStringList kImageKinds{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                              QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"),
                              QStringLiteral("gif")};

using Result = TextExtractor::Result;

Result unreadable(const QString& note)
{
    Result r;
    r.state = SearchSchema::Unreadable;
    r.note = note;
    return r;
}

// Runs a child and hands its output over as it arrives; onData returns false to stop it early (enough text).
// Empty on success, otherwise why it failed.
QString runChild(const QString& program, const QStringList& args, int timeoutMs,
                 const std::function<bool(const QByteArray&)>& onData)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    p.setStandardInputFile(QProcess::nullDevice());
    // The child ends with the indexer: a killed "pelmoractl index" leaves no tesseract reading on for minutes.
    const pid_t parent = ::getpid();
    p.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    p.start(program, args, QIODevice::ReadOnly);
    if (!p.waitForStarted(10000))
        return program + QStringLiteral(" did not start");
    // An indexer killed here leaves its child at work.
    KillPoint::reach();
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    for (;;) {
        if (p.bytesAvailable() > 0) {
            if (!onData(p.read(256 * 1024))) {
                stopped = true;
                break;
            }
            continue;
        }
        if (p.state() == QProcess::NotRunning)
            break;
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            p.kill();
            p.waitForFinished(5000);
            return program + QStringLiteral(" ran out of time");
        }
        p.waitForReadyRead(int(qMin<qint64>(left, 1000)));
    }
    if (stopped) {
        p.kill();
        p.waitForFinished(5000);
        return QString();
    }
    p.waitForFinished(5000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QStringLiteral(" failed (exit code %1)").arg(p.exitCode());
    return QString();
}

// Text appended up to a limit; true while more is wanted.
struct TextSink
{
    qint64 maxChars;
    QString text;
    bool add(const QString& piece)
    {
        if (text.size() < maxChars)
            text += piece.left(maxChars - text.size());
        return text.size() < maxChars;
    }
};

QString decodeText(const QByteArray& bytes, bool* utf8Failed)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(bytes);
    *utf8Failed = utf8.hasError();
    return s;
}

Result plainText(const QString& path, qint64 maxChars)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return unreadable(f.errorString());
    // Read up to the limit's worth of bytes (at most 4 bytes per character in UTF-8).
    const QByteArray bytes = f.read(maxChars * 4);
    bool bad = false;
    QString text = decodeText(bytes, &bad);
    if (bad) {
        // Older Chinese files are GB18030 (a superset of GBK and GB2312).
        QStringDecoder gb("GB18030");
        if (gb.isValid()) {
            text = gb(bytes);
            if (gb.hasError())
                text = QString::fromLatin1(bytes);
        } else {
            text = QString::fromLatin1(bytes);
        }
    }
    Result r;
    r.text = text.left(maxChars);
    return r;
}

// Element names after which words do not run on: paragraphs, cells, line breaks, tabs, slides and strings.
bool endsWords(QStringView name)
{
    static const QStringList names{QStringLiteral("p"),          QStringLiteral("h"),  QStringLiteral("br"),
                                   QStringLiteral("tab"),        QStringLiteral("tc"), QStringLiteral("si"),
                                   QStringLiteral("is"),         QStringLiteral("c"),  QStringLiteral("table-cell"),
                                   QStringLiteral("line-break"), QStringLiteral("s"),  QStringLiteral("list-item"),
                                   QStringLiteral("cr")};
    return names.contains(name.toString());
}

// The package members that hold a document's text, in reading order.
QStringList textMembers(const QStringList& members, const QString& ext)
{
    if (ext.startsWith(QLatin1Char('o')))
        return members.contains(QStringLiteral("content.xml")) ? QStringList{QStringLiteral("content.xml")}
                                                               : QStringList();
    static const QRegularExpression word(
        QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes)\\.xml$"));
    static const QRegularExpression sheet(QStringLiteral("^xl/(sharedStrings|worksheets/sheet\\d+)\\.xml$"));
    static const QRegularExpression slide(QStringLiteral("^ppt/(slides/slide\\d+|notesSlides/notesSlide\\d+)\\.xml$"));
    const QRegularExpression& re = ext.startsWith(QLatin1Char('d'))   ? word
                                   : ext.startsWith(QLatin1Char('x')) ? sheet
                                                                      : slide;
    QStringList out;
    for (const QString& m : members) {
        if (re.match(m).hasMatch())
            out << m;
    }
    // Slides and sheets in their number order, not the archive's.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        static const QRegularExpression digits(QStringLiteral("(\\d+)\\.xml$"));
        const auto ma = digits.match(a), mb = digits.match(b);
        if (ma.hasMatch() && mb.hasMatch() && a.left(ma.capturedStart()) == b.left(mb.capturedStart()))
            return ma.captured(1).toInt() < mb.captured(1).toInt();
        return a < b;
    });
    return out;
}

Result packageText(const QString& path, const QString& ext, qint64 maxChars)
{
    if (!TextExtractor::haveProgram(QStringLiteral("unzip")))
        return unreadable(QStringLiteral("unzip is not installed"));
    const int timeout = TextExtractor::kTimeoutSeconds * 1000;
    QByteArray listing;
    QString failure =
        runChild(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path}, timeout, [&](const QByteArray& d) {
            listing += d;
            return listing.size() < 16 * 1024 * 1024;
        });
    if (!failure.isEmpty())
        return unreadable(QStringLiteral("not a readable package: ") + failure);
    const QStringList members =
        textMembers(QString::fromUtf8(listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts), ext);
    if (members.isEmpty())
        return unreadable(QStringLiteral("the package holds no document text"));
    TextSink sink{maxChars, {}};
    // Office Open XML keeps a document's words in elements named "t" (w:t, a:t, a sheet's t); the rest is layout,
    // numbers and positions (a picture's "center" and offsets). OpenDocument's text is every character.
    const bool openXml = !ext.startsWith(QLatin1Char('o'));
    for (const QString& member : members) {
        QXmlStreamReader xml;
        bool more = true;
        QString xmlError;
        int textDepth = 0;
        auto drain = [&] {
            while (more && !xml.atEnd()) {
                const auto token = xml.readNext();
                if (token == QXmlStreamReader::Characters && (!openXml || textDepth > 0)) {
                    more = sink.add(xml.text().toString());
                } else if (token == QXmlStreamReader::StartElement && openXml && xml.name() == QLatin1String("t")) {
                    ++textDepth;
                } else if (token == QXmlStreamReader::EndElement) {
                    if (openXml && xml.name() == QLatin1String("t"))
                        --textDepth;
                    if (endsWords(xml.name()))
                        more = sink.add(QStringLiteral(" "));
                }
            }
            if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                xmlError = xml.errorString();
            return more && xmlError.isEmpty();
        };
        failure =
            runChild(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member}, timeout, [&](const QByteArray& d) {
                xml.addData(d);
                return drain();
            });
        if (!failure.isEmpty())
            return unreadable(QStringLiteral("cannot unpack ") + member + QStringLiteral(": ") + failure);
        if (!xmlError.isEmpty())
            return unreadable(member + QStringLiteral(" is damaged: ") + xmlError);
        if (!more)
            break;
        sink.add(QStringLiteral(" "));
    }
    Result r;
    r.text = sink.text;
    return r;
}

Result childText(const QString& program, const QStringList& args, int timeoutMs, qint64 maxChars)
{
    if (!TextExtractor::haveProgram(program))
        return unreadable(program + QStringLiteral(" is not installed"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    TextSink sink{maxChars, {}};
    const QString failure = runChild(program, args, timeoutMs, [&](const QByteArray& d) { return sink.add(utf8(d)); });
    if (!failure.isEmpty())
        return unreadable(failure);
    Result r;
    r.text = sink.text;
    return r;
}

bool isLegacyKind(const QString& ext)
{
    return kLegacyWordKinds.contains(ext) || kLegacySheetKinds.contains(ext) || kLegacySlideKinds.contains(ext);
}

// LibreOffice takes any file it cannot place for plain text, so a damaged file would come back as pages of noise.
// Only what it really reads goes to it: whole compound files (the binary formats) holding the kind's main stream,
// zip packages (a newer file under an old name), Excel 2-4 worksheets and text (RTF, HTML or CSV saved under an
// Office name). Empty when the file may go.
QString notOfficeContent(const QString& path, const QString& ext)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return f.errorString();
    const QByteArray head = f.read(64 * 1024);
    if (CompoundFile::hasSignature(head)) {
        // Works and Kingsoft word processor files share the extension .wps but not the stream names.
        const QStringList streams = ext == QLatin1String("wps")      ? QStringList()
                                    : kLegacyWordKinds.contains(ext) ? QStringList{QStringLiteral("WordDocument")}
                                    : kLegacySheetKinds.contains(ext)
                                        ? QStringList{QStringLiteral("Workbook"), QStringLiteral("Book")}
                                        : QStringList{QStringLiteral("PowerPoint Document")};
        return CompoundFile::problem(path, streams);
    }
    if (head.startsWith("PK\x03\x04"))
        return QString();
    // A BIFF2-4 worksheet opens with its BOF record: 09 00, 09 02 or 09 04, then a 16-bit length.
    if (kLegacySheetKinds.contains(ext) && head.size() >= 4 && head[0] == '\x09' &&
        (head[1] == '\x00' || head[1] == '\x02' || head[1] == '\x04') && head[3] == '\x00')
        return QString();
    const bool text = std::none_of(head.cbegin(), head.cend(), [](char c) {
        const uchar u = uchar(c);
        return u < 0x20 && u != '\t' && u != '\n' && u != '\v' && u != '\f' && u != '\r' && u != 0x1b;
    });
    return text ? QString() : QStringLiteral("not an Office file: neither a known Office format nor text");
}

// The package kind an old Office file becomes.
QString packageFormat(const QString& ext)
{
    return kLegacyWordKinds.contains(ext)    ? QStringLiteral("docx")
           : kLegacySheetKinds.contains(ext) ? QStringLiteral("xlsx")
                                             : QStringLiteral("pptx");
}

// True with *r when an old Office file's outcome is known without LibreOffice: it is missing, or the file is empty
// or no Office file at all.
bool knownBeforeConversion(const QString& path, const QString& ext, Result* r)
{
    if (!OfficeConverter::available()) {
        r->state = SearchSchema::NoText;
        r->note = TextExtractor::unhandledNote(ext);
        return true;
    }
    if (QFileInfo(path).size() == 0)
        return true;
    const QString problem = notOfficeContent(path, ext);
    if (!problem.isEmpty()) {
        *r = unreadable(problem);
        return true;
    }
    return false;
}

Result convertedText(const OfficeConverter::Outcome& converted, const QString& format, qint64 maxChars)
{
    if (!converted.ok)
        return unreadable(QStringLiteral("LibreOffice cannot convert the file: ") + converted.error);
    return packageText(converted.path, format, maxChars);
}

QString workTemplate()
{
    return QDir::tempPath() + QStringLiteral("/pelmora-convert-XXXXXX");
}

Result legacyText(const QString& path, const QString& ext, qint64 maxChars)
{
    Result r;
    if (knownBeforeConversion(path, ext, &r))
        return r;
    const QString format = packageFormat(ext);
    const QTemporaryDir work(workTemplate());
    return convertedText(OfficeConverter::convert(path, format, work), format, maxChars);
}

} // namespace

QList<TextExtractor::Result> TextExtractor::extractMany(const QList<Source>& sources, qint64 maxChars)
{
    QList<Result> results(sources.size());
    // Old Office files that go to LibreOffice, by the package kind they become.
    QMap<QString, QList<int>> byFormat;
    for (int i = 0; i < sources.size(); ++i) {
        const QString ext = sources[i].extension.toLower();
        if (isLegacyKind(ext) && !knownBeforeConversion(sources[i].path, ext, &results[i]))
            byFormat[packageFormat(ext)] << i;
        else if (!isLegacyKind(ext))
            results[i] = extract(sources[i].path, ext, maxChars);
    }
    for (auto it = byFormat.cbegin(); it != byFormat.cend(); ++it) {
        QStringList paths;
        for (int i : it.value())
            paths << sources[i].path;
        const QTemporaryDir work(workTemplate());
        const QList<OfficeConverter::Outcome> converted = OfficeConverter::convertMany(paths, it.key(), work);
        for (int k = 0; k < it.value().size(); ++k)
            results[it.value()[k]] = convertedText(converted.value(k), it.key(), maxChars);
    }
    return results;
}

QString TextExtractor::unhandledNote(const QString& extension)
{
    const QString ext = extension.toLower();
    if (isLegacyKind(ext) && !OfficeConverter::available())
        return QStringLiteral("LibreOffice is not installed: no text is read from .") + ext + QStringLiteral(" files");
    return QStringLiteral("no text is read from .") + ext + QStringLiteral(" files");
}

bool TextExtractor::readThroughOffice(const QString& extension)
{
    return isLegacyKind(extension.toLower());
}

bool TextExtractor::handles(const QString& extension)
{
    const QString ext = extension.toLower();
    return kTextKinds.contains(ext) || kPackageKinds.contains(ext) || ext == QLatin1String("pdf") ||
           kImageKinds.contains(ext) || (isLegacyKind(ext) && OfficeConverter::available());
}

bool TextExtractor::haveProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

TextExtractor::Result TextExtractor::extract(const QString& path, const QString& extension, qint64 maxChars)
{
    const QString ext = extension.toLower();
    if (kTextKinds.contains(ext)) {
        Result r = plainText(path, maxChars);
        // Markup: the words between the tags, not the tags.
        if (ext == QLatin1String("htm") || ext == QLatin1String("html") || ext == QLatin1String("xml")) {
            static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
            r.text.replace(tags, QStringLiteral(" "));
        }
        return r;
    }
    if (kPackageKinds.contains(ext))
        return packageText(path, ext, maxChars);
    if (isLegacyKind(ext))
        return legacyText(path, ext, maxChars);
    if (ext == QLatin1String("pdf"))
        return childText(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-q"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")},
            kTimeoutSeconds * 1000, maxChars);
    if (kImageKinds.contains(ext)) {
        if (!haveProgram(QStringLiteral("tesseract"))) {
            Result r;
            r.state = SearchSchema::NoText;
            r.note = QStringLiteral("tesseract is not installed");
            return r;
        }
        return childText(QStringLiteral("tesseract"),
                         {path, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("chi_sim+eng")},
                         kTimeoutSeconds * 4000, maxChars);
    }
    Result r;
    r.state = SearchSchema::NoText;
    r.note = unhandledNote(ext);
    return r;
}
