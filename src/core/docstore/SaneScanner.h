#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// Scanners through SANE (libsane). Every call may take seconds (a device lookup over the network, a page read
// from a slow device): run them off the user-interface thread. Calls are serialised inside, since SANE keeps
// process-wide state.
class SaneScanner
{
public:
    struct Device
    {
        QString name;        // SANE's device name ("test:0"), what scanPage() takes
        QString description; // vendor and model, for the device list
    };

    // One scanned page as 8-bit samples: one byte a pixel (gray) or three (RGB), rows packed without padding.
    struct Page
    {
        int width = 0;
        int height = 0;
        int channels = 1;
        QByteArray pixels;
    };

    enum class Status { Done, NoScanner, Cancelled, Failed };

    // Called after each block read with the bytes read so far and the expected total (0 when unknown).
    using Progress = std::function<void(qint64 done, qint64 expected)>;

    // The devices SANE finds. False with a description on an error; an empty list is not an error.
    static bool devices(QList<Device>* found, QString* error);
    // Scans one page from the device. cancel is read between blocks: when it turns true the scan stops with
    // Cancelled. NoScanner when the device cannot be opened; Failed with a description otherwise.
    static Status scanPage(const QString& deviceName, const std::atomic<bool>& cancel, const Progress& progress,
                           Page* page, QString* error);
};
