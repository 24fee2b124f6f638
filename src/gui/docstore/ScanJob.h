#pragma once

#include "docstore/SaneScanner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>

class QThread;

// One scanner operation on a thread of its own, so that the windows stay alive while SANE looks for devices or
// reads a page: a device lookup, or a page scanned into a JPEG file. The job deletes itself once its thread has
// ended; whoever holds it keeps a QPointer and hears finished() first.
class ScanJob : public QObject
{
    Q_OBJECT

public:
    static ScanJob* lookUpDevices();
    // Scans one page from the device into jpegPath (replacing a file there).
    static ScanJob* scanToJpeg(const QString& deviceName, const QString& jpegPath);

    // Asks a running scan to stop between two blocks; finished() follows with Cancelled.
    void cancel() { m_cancel = true; }

    SaneScanner::Status status() const { return m_status; }
    QString error() const { return m_error; }
    QList<SaneScanner::Device> devices() const { return m_devices; }
    QString path() const { return m_path; }

Q_SIGNALS:
    // From the job's thread: the bytes read and the bytes expected (0 when unknown).
    void progress(qint64 done, qint64 expected);
    // On the thread that started the job, when the work is over.
    void finished();

private:
    ScanJob() = default;
    void start(void (ScanJob::*work)());
    void runLookup();
    void runScan();

    QString m_device;
    QString m_path;
    std::atomic<bool> m_cancel{false};
    SaneScanner::Status m_status = SaneScanner::Status::Failed;
    QString m_error;
    QList<SaneScanner::Device> m_devices;
};
