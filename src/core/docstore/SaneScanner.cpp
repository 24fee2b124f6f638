/*
 * Lists SANE devices and scans one page into packed 8-bit samples. Both entry points take the same
 * mutex for the whole call and open a SaneSession for just that call, so SANE is never used from
 * two threads at once. A scan opens the device, starts it and reads its frame parameters. It then
 * reads 64 KiB blocks until end of file, checking the cancel flag before each block. Last, it
 * converts the raw rows to one or three bytes a pixel. Handle and SaneSession close the device and
 * leave SANE on every return path, in that order.
 */
#include "docstore/SaneScanner.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <sane/sane.h>

namespace {

// A function-local static, so the mutex is built on first use and shared by every call in the
// process.
QMutex& saneMutex()
{
    static QMutex mutex;
    return mutex;
}

// SANE is initialised for the length of one call and left again, so that no backend stays loaded between scans
// and a device plugged in meanwhile is found.
class SaneSession
{
public:
    // The status is kept so the destructor calls sane_exit only after an init that succeeded.
    SaneSession() { m_status = sane_init(nullptr, nullptr); }
    ~SaneSession()
    {
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    bool ok() const { return m_status == SANE_STATUS_GOOD; }
    SANE_Status status() const { return m_status; }

private:
    SANE_Status m_status;
};

// Owns an open device: sane_close runs when the scope ends, and a null handle is skipped.
class Handle
{
public:
    explicit Handle(SANE_Handle h) : m_h(h) {}
    ~Handle()
    {
        if (m_h)
            sane_close(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    SANE_Handle get() const { return m_h; }

private:
    SANE_Handle m_h;
};

QString statusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

// Always returns false, so a caller can write "return setError(...)"; a null error pointer just
// drops the text.
bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The sample of pixel x, channel c of a row of the given depth, as 8 bits.
unsigned char sample(const unsigned char* row, int x, int channels, int c, int depth)
{
    // Samples are interleaved, pixel by pixel: in RGB, pixel 2 channel 1 is sample 7.
    const int index = x * channels + c;
    switch (depth) {
    // Bits are packed most significant first: sample 10 sits in byte 1 under mask 0x80 >> 2 =
    // 0x20.
    case 1:
        // Line art: a set bit is black.
        return (row[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
    // Keeps the high byte of each 16-bit sample: 0xABCD becomes 0xAB.
    case 16:
        // Samples in the machine's byte order.
        return static_cast<unsigned char>(reinterpret_cast<const quint16*>(row)[index] >> 8);
    default:
        return row[index];
    }
}

} // namespace

bool SaneScanner::devices(QList<Device>* found, QString* error)
{
    found->clear();
    QMutexLocker lock(&saneMutex());
    SaneSession session;
    if (!session.ok())
        return setError(error, QStringLiteral("SANE: ") + statusText(session.status()));
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        return setError(error, QStringLiteral("SANE: ") + statusText(status));
    // SANE's list ends with a null entry; a null list means no devices.
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device* d = list[i];
        Device device;
        device.name = QString::fromLocal8Bit(d->name);
        device.description =
            QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(d->vendor), QString::fromLocal8Bit(d->model));
        found->append(device);
    }
    return true;
}

SaneScanner::Status SaneScanner::scanPage(const QString& deviceName, const std::atomic<bool>& cancel,
                                          const Progress& progress, Page* page, QString* error)
{
    QMutexLocker lock(&saneMutex());
    SaneSession session;
    if (!session.ok()) {
        setError(error, QStringLiteral("SANE: ") + statusText(session.status()));
        return Status::Failed;
    }
    SANE_Handle raw = nullptr;
    const QByteArray name = deviceName.toLocal8Bit();
    // An open that fails is reported as NoScanner, not Failed, whatever the status.
    SANE_Status status = sane_open(name.constData(), &raw);
    if (status != SANE_STATUS_GOOD) {
        setError(error, statusText(status));
        return Status::NoScanner;
    }
    Handle handle(raw);
    status = sane_start(handle.get());
    if (status != SANE_STATUS_GOOD) {
        setError(error, statusText(status));
        return status == SANE_STATUS_CANCELLED ? Status::Cancelled : Status::Failed;
    }
    SANE_Parameters p{};
    status = sane_get_parameters(handle.get(), &p);
    if (status != SANE_STATUS_GOOD) {
        sane_cancel(handle.get());
        setError(error, statusText(status));
        return Status::Failed;
    }
    const bool gray = p.format == SANE_FRAME_GRAY;
    // Only gray or single-pass RGB frames at depth 1, 8 or 16 are converted; anything else is
    // refused before any data is read.
    if ((!gray && p.format != SANE_FRAME_RGB) || (p.depth != 1 && p.depth != 8 && p.depth != 16) ||
        p.pixels_per_line <= 0 || p.bytes_per_line <= 0) {
        sane_cancel(handle.get());
        setError(error, QCoreApplication::translate("SaneScanner", "不支持此扫描仪的图像格式。"));
        return Status::Failed;
    }
    const int channels = gray ? 1 : 3;
    // lines may be -1 (unknown until the end): the rows are counted from the bytes read.
    const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : 0;
    QByteArray raw_bytes;
    if (expected > 0)
        raw_bytes.reserve(expected);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // Checked before each read, so a cancel takes effect at most one block late.
        if (cancel.load()) {
            sane_cancel(handle.get());
            return Status::Cancelled;
        }
        SANE_Int length = 0;
        status = sane_read(handle.get(), reinterpret_cast<SANE_Byte*>(block.data()), block.size(), &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(handle.get());
            setError(error, statusText(status));
            return status == SANE_STATUS_CANCELLED ? Status::Cancelled : Status::Failed;
        }
        raw_bytes.append(block.constData(), length);
        if (progress)
            progress(raw_bytes.size(), expected);
    }
    // Ends the scan on the device once end of file is reached, before Handle closes it.
    sane_cancel(handle.get());

    // A trailing partial row is dropped: 10000 bytes at 2550 a row give 3 rows, and 2350 bytes go
    // unused.
    const qint64 rows = raw_bytes.size() / p.bytes_per_line;
    if (rows <= 0) {
        setError(error, QCoreApplication::translate("SaneScanner", "扫描仪没有送来图像。"));
        return Status::Failed;
    }
    page->width = p.pixels_per_line;
    page->height = int(rows);
    page->channels = channels;
    // width × height × channels bytes, with no padding between rows.
    page->pixels.resize(qint64(page->width) * page->height * channels);
    auto* out = reinterpret_cast<unsigned char*>(page->pixels.data());
    for (qint64 y = 0; y < rows; ++y) {
        // Each row starts at a multiple of bytes_per_line, so any padding the device adds at the
        // end of a line is skipped.
        const auto* row = reinterpret_cast<const unsigned char*>(raw_bytes.constData()) + y * p.bytes_per_line;
        for (int x = 0; x < page->width; ++x) {
            for (int c = 0; c < channels; ++c)
                *out++ = sample(row, x, channels, c, p.depth);
        }
    }
    return Status::Done;
}
