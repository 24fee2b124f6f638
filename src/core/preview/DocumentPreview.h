#pragma once

#include "data/DbUrl.h"
#include "preview/PreviewCache.h"
#include "preview/PreviewResult.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class LibreOfficeBridge;

// Makes the preview of one stored version without blocking the thread that asks (the user-interface thread):
// the content is read on a connection of its own in a worker thread, images and text are drawn there, PDF page 1
// by pdftoppm, and Office documents become PDF first through the running LibreOffice bridge (a "preview"
// request: hidden, read-only, first two pages), or through a headless soffice when no bridge runs. Finished
// previews go to the cache, from which a later selection of the same version is served.
//
// One preview at a time: start() and cancel() drop the pending one (its child processes killed, its bridge
// request cancelled, its result never reported).
class DocumentPreview : public QObject
{
    Q_OBJECT

public:
    enum class Kind { None, Image, Text, Pdf, Office };

    // A stored version, as its T_FileInfo row names it.
    struct Source
    {
        qint64 id = 0;
        QString fileName;
        QString fileExtName;
        QDateTime updateTime;
        qint64 fileSize = 0;
    };

    // The longer side of a drawn preview, in pixels.
    static constexpr int kPixels = 1024;
    // How much of a plain text is shown.
    static constexpr qint64 kTextBytes = 64 * 1024;
    // Larger files are not fetched for a preview.
    static constexpr qint64 kMaxImageBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxDocumentBytes = 100LL * 1024 * 1024;
    // How long LibreOffice may take over one preview before the panel gives up on it.
    static constexpr int kOfficeTimeoutMs = 90000;

    // By extension, in any letter case; images only when Qt has a reader for them.
    static Kind kindOf(const QString& extension);

    explicit DocumentPreview(QObject* parent = nullptr);
    ~DocumentPreview() override;

    // Where previews are kept (empty: the profile's cache) and its size limit.
    void setCache(const QString& dir, qint64 limitBytes = PreviewCache::kDefaultLimitBytes);
    PreviewCache cache() const { return PreviewCache(m_cacheDir, m_cacheLimit); }
    // The bridge for Office documents (tests, benchmarks). Default: the client's own bridge when it runs.
    void setBridge(LibreOfficeBridge* bridge);

    // Begins the preview of source, read from the database at url. finished() follows, also for a refusal.
    void start(const DbUrl& url, const Source& source);
    // Drops the pending preview: finished() is not sent for it.
    void cancel();
    bool isBusy() const { return m_job != nullptr; }

    // A preview in work and the outcome of one of its steps (DocumentPreview.cpp).
    struct Job;
    struct Step;

Q_SIGNALS:
    void finished(qint64 id, const PreviewResult& result);

private:
    using JobPtr = std::shared_ptr<Job>;

    // Runs work on the thread pool; then() runs here with its outcome unless the job was dropped meanwhile.
    void runStep(const JobPtr& job, std::function<Step()> work, std::function<void(const Step&)> then);
    void convertOffice(const JobPtr& job);
    void finish(const JobPtr& job, const PreviewResult& result);
    LibreOfficeBridge* officeBridge() const;

    JobPtr m_job;
    QString m_cacheDir;
    qint64 m_cacheLimit = PreviewCache::kDefaultLimitBytes;
    QPointer<LibreOfficeBridge> m_bridge;
};
