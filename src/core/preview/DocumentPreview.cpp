/*
 * Makes one preview at a time; a Job object is shared by the user-interface object and the
 * thread-pool tasks that work on it. start() classifies the version by extension and refuses
 * unknown, oversized or unrenderable kinds through a queued finish(). Otherwise runStep() runs
 * fetchAndDraw() on the pool, which serves the preview from the cache, reads the head of a text,
 * or restores the content into the job's temporary directory and draws it. Office content then
 * goes through convertOffice() to the bridge or a headless conversion, and the PDF is drawn in a
 * further step. Each step's continuation checks that m_job is still the same, uncancelled job, so
 * cancel() or a new start() silently drops late results. finish() clears m_job, stores new results
 * in the cache in the background and emits finished().
 */
#include "preview/DocumentPreview.h"

#include "app/ProfileDirs.h"
#include "data/Db.h"
#include "docstore/ContentStore.h"
#include "docstore/LibreOfficeBridge.h"
#include "indexer/OfficeConverter.h"
#include "preview/PreviewRender.h"
#include "preview/PreviewTexts.h"

#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

struct DocumentPreview::Job
{
    DbUrl url;
    Source source;
    Kind kind = Kind::None;
    PreviewCache cache;
    // Atomic because worker threads, the restore progress callback and the PDF renderer read it
    // while the user-interface thread sets it.
    std::atomic_bool cancelled{false};
    // Holds the rebuilt content under a fixed name ("content.docx": no child ever sees the document's name) and
    // what is made of it; removed with the last reference to the job, whichever thread drops it.
    std::unique_ptr<QTemporaryDir> work;
    QString contentPath;
    // Held as a QPointer so that cancel() finds it null once the bridge has been destroyed.
    QPointer<LibreOfficeBridge> bridge;
    // Zero means no bridge request is outstanding. The reply callback resets it, and the timeout
    // uses it to tell whether the reply is still awaited.
    qint64 bridgeRequest = 0;

    // A new version of the same row changes its update time or size, so an earlier version's
    // cached preview never matches.
    PreviewCache::Key key() const { return {source.id, source.updateTime, source.fileSize}; }
};

// The outcome of a worker step: a finished preview, or (done false) content waiting for its Office conversion.
struct DocumentPreview::Step
{
    // Defaults to done, so Step{} (used after a cancellation) is a finished step with an empty
    // result; the continuation drops it because the job is cancelled.
    bool done = true;
    PreviewResult result;
};

namespace {

using Step = DocumentPreview::Step;
using JobPtr = std::shared_ptr<DocumentPreview::Job>;

// Matches whole words only, and ext must already be lower-case: "jp" does not match "jpg".
bool oneOf(const QString& ext, const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' ')).contains(ext);
}

// Only letters and digits reach the fixed file name; LibreOffice detects the type from the content anyway.
QString safeSuffix(const QString& ext)
{
    // "DOCX" becomes "docx"; "tar.gz" (a dot), an empty extension or one longer than ten
    // characters becomes "bin".
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,10}$"));
    const QString e = ext.toLower();
    return plain.match(e).hasMatch() ? e : QStringLiteral("bin");
}

} // namespace

DocumentPreview::Kind DocumentPreview::kindOf(const QString& extension)
{
    // " JPG " is trimmed and lower-cased to "jpg" and is then looked up as the Qt format "jpeg".
    // It is Image only when a reader plugin for that format is loaded, and None otherwise.
    const QString ext = extension.trimmed().toLower();
    if (ext.isEmpty())
        return Kind::None;
    if (oneOf(ext, "png jpg jpeg gif bmp tif tiff webp")) {
        const QByteArray format = ext == QLatin1String("jpg") ? QByteArrayLiteral("jpeg") : ext.toLatin1();
        return QImageReader::supportedImageFormats().contains(format) ? Kind::Image : Kind::None;
    }
    if (oneOf(ext, "txt text csv tsv log md markdown ini conf cfg xml json yaml yml sql c h cpp hpp py sh bat"))
        return Kind::Text;
    if (ext == QLatin1String("pdf"))
        return Kind::Pdf;
    if (oneOf(ext, "doc docx docm dot dotx wps wpt rtf odt ott xls xlsx xlsm xlt xltx et ods ots ppt pptx pptm pps "
                   "ppsx pot potx dps odp otp odg vsd vsdx"))
        return Kind::Office;
    return Kind::None;
}

DocumentPreview::DocumentPreview(QObject* parent) : QObject(parent)
{
    // Registered so that PreviewResult can travel through queued signal connections.
    qRegisterMetaType<PreviewResult>();
}

DocumentPreview::~DocumentPreview()
{
    // The pending job is marked cancelled, so worker steps still holding it can stop, and its
    // bridge request is withdrawn.
    cancel();
}

void DocumentPreview::setCache(const QString& dir, qint64 limitBytes)
{
    m_cacheDir = dir;
    m_cacheLimit = limitBytes;
}

void DocumentPreview::setBridge(LibreOfficeBridge* bridge)
{
    m_bridge = bridge;
}

LibreOfficeBridge* DocumentPreview::officeBridge() const
{
    // A bridge set explicitly wins even when it is not running.
    if (m_bridge)
        return m_bridge;
    // The client's own bridge, when it runs (started after sign-in): a second soffice would cost seconds.
    LibreOfficeBridge* shared = LibreOfficeBridge::instance();
    return shared && shared->isRunning() ? shared : nullptr;
}

void DocumentPreview::cancel()
{
    if (!m_job)
        return;
    // The flag is set before m_job is dropped: worker steps keep their own reference to the job
    // and stop on the flag, while the continuations stop on m_job no longer matching. The job
    // itself lives until its last holder lets go.
    m_job->cancelled = true;
    if (m_job->bridge && m_job->bridgeRequest)
        m_job->bridge->cancelPosted(m_job->bridgeRequest);
    m_job.reset();
}

void DocumentPreview::finish(const JobPtr& job, const PreviewResult& result)
{
    // Results of a dropped or replaced job are ignored.
    if (m_job != job)
        return;
    // Cleared before the signal, so a slot on finished() sees isBusy() false and may call start()
    // again.
    m_job.reset();
    // Only new successful results are stored; a preview served from the cache is not written back.
    if (result.ok() && !result.fromCache) {
        // Encoding the PNG takes a while: the panel shows the preview first.
        const PreviewCache cache = job->cache;
        const PreviewCache::Key key = job->key();
        QThreadPool::globalInstance()->start([cache, key, result] { cache.store(key, result); });
    }
    // Emitted after the store task has only been queued, so the preview appears without waiting
    // for the PNG encoding.
    Q_EMIT finished(job->source.id, result);
}

void DocumentPreview::runStep(const JobPtr& job, std::function<Step()> work, std::function<void(const Step&)> then)
{
    // The watcher belongs to this object and is deleted once its result has been read; the lambda
    // holds a reference to the job, so the Job outlives the step.
    auto* watcher = new QFutureWatcher<Step>(this);
    connect(watcher, &QFutureWatcher<Step>::finished, this, [this, watcher, job, then] {
        const Step step = watcher->result();
        watcher->deleteLater();
        if (m_job != job || job->cancelled)
            return;
        then(step);
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

namespace {

Step refusal(const QString& why, const QString& text = PreviewTexts::cannotPreview())
{
    // why goes to the log only; text is what the user sees. An empty why logs nothing.
    if (!why.isEmpty())
        qWarning("DocumentPreview: %s", qPrintable(why));
    return Step{true, PreviewResult::refused(text)};
}

Step drawPdf(const JobPtr& job, const QString& pdf)
{
    // Hands over the job's cancel flag so that rendering can stop when the preview is dropped.
    return Step{true, PreviewRender::pdfPage(pdf, DocumentPreview::kPixels, job->cancelled)};
}

// The worker's first step: the cache, else the content (on a connection of this thread), drawn unless it is an
// Office document.
Step fetchAndDraw(const JobPtr& job)
{
    PreviewResult cached;
    // A cache hit returns before any database connection is opened.
    if (job->cache.find(job->key(), &cached))
        return Step{true, cached};

    const DocumentPreview::Job& j = *job;
    QString error;
    {
        // The connection lives only inside this block, so it is closed before the image or PDF is
        // drawn.
        Db db;
        if (!db.open(j.url, &error))
            return refusal(error);
        ContentStore store(db);
        if (j.kind == DocumentPreview::Kind::Text) {
            QByteArray head;
            // Only the first kTextBytes (64 KiB) of a text are read, which is why start() sets no
            // size limit for text.
            if (!store.readHead(j.source.id, j.source.fileName, j.source.fileExtName, DocumentPreview::kTextBytes,
                                &head, &error))
                return refusal(error);
            return Step{true, PreviewRender::text(head)};
        }
        const QString temp = ProfileDirs::tempPreview();
        if (!QDir().mkpath(temp))
            return refusal(QStringLiteral("cannot create ") + temp);
        // The directory belongs to the job and goes with the job's last reference, together with
        // everything converted into it.
        job->work = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/XXXXXX"));
        if (!job->work->isValid())
            return refusal(job->work->errorString());
        // An extension such as "DOCX" gives content.docx and "x y" gives content.bin.
        job->contentPath = job->work->filePath(QStringLiteral("content.") + safeSuffix(j.source.fileExtName));
        bool cancelled = false;
        // Returning false stops the restore once the job is cancelled; the step then ends as
        // Step{}, which is discarded.
        const auto progress = [job](qint64, qint64) { return !job->cancelled; };
        if (!store.restoreToFile(j.source.id, j.source.fileName, j.source.fileExtName, j.contentPath, progress, &error,
                                 &cancelled))
            return cancelled ? Step{} : refusal(error);
    }
    switch (j.kind) {
    case DocumentPreview::Kind::Image:
        return Step{true, PreviewRender::image(j.contentPath, DocumentPreview::kPixels)};
    case DocumentPreview::Kind::Pdf:
        return drawPdf(job, j.contentPath);
    case DocumentPreview::Kind::Office:
        // Not done: the continuation on the user-interface thread picks the bridge or the headless
        // conversion.
        return Step{false, PreviewResult()};
    default:
        return refusal(QString(), PreviewTexts::unknownKind());
    }
}

// Without a running bridge: a headless soffice of its own converts the whole document.
Step convertHeadless(const JobPtr& job)
{
    const QString dir = job->work->filePath(QStringLiteral("convert"));
    QDir().mkpath(dir);
    // The conversion writes into a fresh directory inside the job's directory. This QTemporaryDir
    // removes it on return, which happens only after drawPdf() has read the converted file in the
    // return expression.
    const QTemporaryDir work(dir + QStringLiteral("/XXXXXX"));
    // The timeout is given in milliseconds (kTimeoutSeconds times 1000), and the cancel flag lets
    // the conversion stop early.
    const OfficeConverter::Outcome converted = OfficeConverter::convert(
        job->contentPath, QStringLiteral("pdf"), work, OfficeConverter::kTimeoutSeconds * 1000, &job->cancelled);
    if (job->cancelled)
        return Step{};
    if (!converted.ok)
        return refusal(converted.error);
    return drawPdf(job, converted.path);
}

} // namespace

void DocumentPreview::start(const DbUrl& url, const Source& source)
{
    // Any earlier preview is dropped first, so its result is never reported.
    cancel();
    auto job = std::make_shared<Job>();
    job->url = url;
    job->source = source;
    job->kind = kindOf(source.fileExtName);
    // The cache is built from the settings in force now, so a later setCache() affects only later
    // previews.
    job->cache = PreviewCache(m_cacheDir, m_cacheLimit);
    m_job = job;

    QString refusal;
    // For example, a 150 MiB PDF is refused as too large (limit 100 MiB), as is an 80 MiB image
    // (limit 64 MiB); text has no limit.
    if (job->kind == Kind::None)
        refusal = PreviewTexts::unknownKind();
    else if ((job->kind == Kind::Image && source.fileSize > kMaxImageBytes) ||
             ((job->kind == Kind::Pdf || job->kind == Kind::Office) && source.fileSize > kMaxDocumentBytes))
        refusal = PreviewTexts::tooLarge();
    else if ((job->kind == Kind::Pdf || job->kind == Kind::Office) && !PreviewRender::havePdfRenderer())
        refusal = PreviewTexts::noRenderer();
    if (!refusal.isEmpty()) {
        // Told from the event loop, like every other outcome.
        QTimer::singleShot(0, this, [this, job, refusal] { finish(job, PreviewResult::refused(refusal)); });
        return;
    }
    runStep(
        job, [job] { return fetchAndDraw(job); },
        [this, job](const Step& step) {
            if (step.done)
                finish(job, step.result);
            else
                convertOffice(job);
        });
}

void DocumentPreview::convertOffice(const JobPtr& job)
{
    // Order of choice: a bridge, else a headless soffice when one is available, else a refusal.
    LibreOfficeBridge* bridge = officeBridge();
    if (!bridge) {
        if (!OfficeConverter::available()) {
            finish(job, PreviewResult::refused(PreviewTexts::noOffice()));
            return;
        }
        runStep(
            job, [job] { return convertHeadless(job); }, [this, job](const Step& step) { finish(job, step.result); });
        return;
    }
    // The PDF is written inside the job's directory, so it is removed with the job.
    const QString target = job->work->filePath(QStringLiteral("preview.pdf"));
    const QJsonObject request{
        {QStringLiteral("path"), job->contentPath}, {QStringLiteral("target"), target}, {QStringLiteral("pages"), 2}};
    // The reply may arrive after this object is gone, so the callback reaches it only through a
    // guarded pointer.
    QPointer<DocumentPreview> self(this);
    job->bridge = bridge;
    job->bridgeRequest = bridge->post(
        QStringLiteral("preview"), request,
        [self, job, target](bool ok, const QJsonObject& reply, const QString& error) {
            // Cleared first, so the timeout sees that the reply has arrived even when the job has
            // since been dropped.
            job->bridgeRequest = 0;
            if (!self || self->m_job != job || job->cancelled)
                return;
            if (!ok) {
                // A reply whose reason is "password" is shown as a protected document; any other
                // failure is shown as "cannot preview".
                const bool locked = reply.value(QStringLiteral("reason")).toString() == QLatin1String("password");
                self->finish(
                    job,
                    refusal(error, locked ? PreviewTexts::protectedDocument() : PreviewTexts::cannotPreview()).result);
                return;
            }
            self->runStep(
                job, [job, target] { return drawPdf(job, target); },
                [self, job](const Step& step) { self->finish(job, step.result); });
        });
    // LibreOffice is never ended for a preview (other windows' documents live in it): the panel only gives up.
    // Held weakly: a finished job's files go at once, not when the bound is over.
    const std::weak_ptr<Job> watched = job;
    // Fires after 90 s. When the request is still outstanding, cancel() withdraws it and drops the
    // job, and then the refusal is emitted here explicitly.
    QTimer::singleShot(kOfficeTimeoutMs, this, [this, watched] {
        const JobPtr job = watched.lock();
        if (!job || m_job != job || !job->bridgeRequest)
            return;
        cancel();
        qWarning("DocumentPreview: LibreOffice took longer than %d s over a preview", kOfficeTimeoutMs / 1000);
        Q_EMIT finished(job->source.id, PreviewResult::refused(PreviewTexts::cannotPreview()));
    });
}
