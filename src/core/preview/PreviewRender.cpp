#include "preview/PreviewRender.h"

#include "preview/PreviewTexts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <csignal>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {
// Past these an image is not decoded at all: 100 megapixels is a 400 MB picture before scaling.
constexpr qint64 kMaxImagePixels = 100LL * 1000 * 1000;
constexpr int kMaxImageSide = 40000;

// Bytes at the end that only start a UTF-8 sequence (the head was cut there).
int cutSequence(const QByteArray& bytes)
{
    const int n = int(bytes.size());
    for (int back = 1; back <= 3 && back <= n; ++back) {
        const uchar c = uchar(bytes.at(n - back));
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        if (c < 0x80)
            return 0;
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? back : 0;
    }
    return 0;
}
} // namespace

namespace PreviewRender {

PreviewResult image(const QString& path, int pixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The header's size, before anything is decoded.
    const QSize size = reader.size();
    if (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
        qint64(size.width()) * size.height() > kMaxImagePixels)
        return PreviewResult::refused(PreviewTexts::tooLarge());
    if (!size.isValid() || !reader.canRead())
        return PreviewResult::refused(PreviewTexts::cannotPreview());
    if (size.width() > pixels || size.height() > pixels)
        reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    if (picture.isNull())
        return PreviewResult::refused(PreviewTexts::cannotPreview());
    return PreviewResult::ofImage(picture);
}

QString decodeText(const QByteArray& head, bool* binary)
{
    if (binary)
        *binary = false;
    // A byte-order mark names its encoding (UTF-16 and UTF-32 included).
    if (const auto bom = QStringConverter::encodingForData(head)) {
        QStringDecoder decoder(*bom);
        return decoder(head);
    }
    if (binary && head.contains('\0'))
        *binary = true;
    const QByteArray whole = head.left(head.size() - cutSequence(head));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(whole);
    if (!utf8.hasError())
        return text;
    // As the indexer reads them: older Chinese files are GB18030 (a superset of GBK and GB2312).
    QStringDecoder gb("GB18030");
    if (gb.isValid()) {
        const QString local = gb(head);
        if (!gb.hasError())
            return local;
    }
    return QString::fromLatin1(head);
}

PreviewResult text(const QByteArray& head)
{
    bool binary = false;
    const QString decoded = decodeText(head, &binary);
    if (binary)
        return PreviewResult::refused(PreviewTexts::cannotPreview());
    return PreviewResult::ofText(decoded);
}

bool havePdfRenderer()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

PreviewResult pdfPage(const QString& pdf, int pixels, const std::atomic_bool& cancelled, int timeoutMs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (program.isEmpty())
        return PreviewResult::refused(PreviewTexts::noRenderer());
    const QString prefix = QFileInfo(pdf).absolutePath() + QStringLiteral("/page");
    QProcess p;
    p.setProgram(program);
    // Plain PPM: pdftoppm's own PNG encoding took three times as long as drawing the page; the cache writes PNG
    // after the preview is shown.
    p.setArguments({QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                    QStringLiteral("1"), QStringLiteral("-scale-to"), QString::number(pixels), pdf, prefix});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // Never outlives the client.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    p.start();
    if (!p.waitForStarted(10000))
        return PreviewResult::refused(PreviewTexts::noRenderer());
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(50)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (cancelled || clock.elapsed() > timeoutMs) {
            p.kill();
            p.waitForFinished(2000);
            return PreviewResult::refused(PreviewTexts::cannotPreview());
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return PreviewResult::refused(PreviewTexts::cannotPreview());
    QImageReader reader(prefix + QStringLiteral(".ppm"), "ppm");
    const QImage page = reader.read();
    if (page.isNull())
        return PreviewResult::refused(PreviewTexts::cannotPreview());
    return PreviewResult::ofImage(page);
}

} // namespace PreviewRender
