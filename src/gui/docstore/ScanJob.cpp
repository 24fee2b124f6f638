/*
 * Each factory creates a job, stores its inputs and runs one private member function on a new
 * QThread. That thread writes the results into the job's fields, and callers read them after
 * finished(). finished() is emitted on the job's own thread once the worker thread has ended, and
 * then the job and the thread delete themselves. A scan turns the SANE page into a QImage row by
 * row and saves it as a JPEG.
 */
#include "gui/docstore/ScanJob.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QThread>

ScanJob* ScanJob::lookUpDevices()
{
    auto* job = new ScanJob;
    job->start(&ScanJob::runLookup);
    return job;
}

ScanJob* ScanJob::scanToJpeg(const QString& deviceName, const QString& jpegPath)
{
    auto* job = new ScanJob;
    job->m_device = deviceName;
    job->m_path = jpegPath;
    job->start(&ScanJob::runScan);
    return job;
}

void ScanJob::start(void (ScanJob::*work)())
{
    QThread* thread = QThread::create([this, work] { (this->*work)(); });
    // The job is the context object, so this handler runs on the job's thread after the worker has
    // stopped. The deleteLater means no holder may use the job once finished() has been handled.
    connect(thread, &QThread::finished, this, [this, thread] {
        thread->deleteLater();
        Q_EMIT finished();
        deleteLater();
    });
    thread->start();
}

void ScanJob::runLookup()
{
    // A successful lookup that finds no devices becomes NoScanner, so callers can tell an empty
    // result from a failed one.
    m_status = SaneScanner::devices(&m_devices, &m_error)
                   ? (m_devices.isEmpty() ? SaneScanner::Status::NoScanner : SaneScanner::Status::Done)
                   : SaneScanner::Status::Failed;
}

void ScanJob::runScan()
{
    SaneScanner::Page page;
    m_status = SaneScanner::scanPage(
        m_device, m_cancel, [this](qint64 done, qint64 expected) { Q_EMIT progress(done, expected); }, &page, &m_error);
    if (m_status != SaneScanner::Status::Done)
        return;
    // A cancel that arrives after the page was fully read still discards the page and reports
    // Cancelled.
    if (m_cancel) {
        m_status = SaneScanner::Status::Cancelled;
        return;
    }
    const QImage::Format format = page.channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    QImage image(page.width, page.height, format);
    // Rows are taken as tightly packed 8-bit samples, e.g. width 100 with 3 channels gives 300
    // bytes. Each row is copied on its own because QImage lines can be padded beyond that length.
    const int rowBytes = page.width * page.channels;
    for (int y = 0; y < page.height; ++y)
        memcpy(image.scanLine(y), page.pixels.constData() + qint64(y) * rowBytes, size_t(rowBytes));
    // A failed save removes whatever partial file is at the path and turns the status into Failed
    // with a message naming the path.
    if (!image.save(m_path, "JPG", 90)) {
        QFile::remove(m_path);
        m_status = SaneScanner::Status::Failed;
        m_error = QCoreApplication::translate("ScanJob", "无法写入扫描文件：%1").arg(m_path);
    }
}
