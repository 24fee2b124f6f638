/*
 * Runs a one-page scan for the import window. The first show starts a background device lookup
 * (lookUpDevices, then devicesFound). scan() checks the name and either starts the scan at once
 * or, while the lookup still runs, sets m_scanAfterLookup so that devicesFound starts it.
 * startScan gives a ScanJob the chosen device and a jpg path, and scanFinished turns the job's
 * status into acceptance with the file added to the import window, or into an error and closing.
 * The two QPointer jobs become null when a job deletes itself, and every guard on m_lookup and
 * m_scan relies on this.
 */
#include "gui/docstore/frmNewNameSM.h"

#include "app/ProfileDirs.h"
#include "data/FileRoutines.h"
#include "docstore/WorkingPath.h"
#include "gui/app/NamedButton.h"
#include "gui/app/Prompt.h"
#include "gui/docstore/NameKeyFilter.h"
#include "gui/docstore/ScanJob.h"
#include "gui/docstore/frmWddy.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Without an explicit parent, the import window becomes the parent and owner of the dialog.
frmNewNameSM::frmNewNameSM(frmWddy* importWindow, QWidget* parent)
    : QDialog(parent ? parent : importWindow), m_import(importWindow)
{
    setObjectName(QStringLiteral("frmNewNameSM"));
    setWindowTitle(tr("扫描文件"));

    auto* nameLabel = new QLabel(tr("文件名"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    auto* filter = new NameKeyFilter(NameKeyFilter::scanNameCharacters(), true, m_name);
    m_name->installEventFilter(filter);
    // Enter in the name box starts the scan through the filter's enterPressed signal, the same
    // path the button takes.
    connect(filter, &NameKeyFilter::enterPressed, this, &frmNewNameSM::scan);
    auto* deviceLabel = new QLabel(tr("扫描仪"), this);
    deviceLabel->setObjectName(QStringLiteral("Label2"));
    m_devices = new QComboBox(this);
    m_devices->setObjectName(QStringLiteral("Combo1"));
    // Scanner names are long ("Brother DS-640 (escl:https://192.168.1.20:443)"): the box widens to the one
    // found, and its tooltip holds the whole name when the screen is narrower still.
    m_devices->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_devices->setMinimumContentsLength(24);
    connect(m_devices, &QComboBox::currentTextChanged, m_devices, &QComboBox::setToolTip);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_ok = namedButton(this, tr("扫描(&O)"), "cmdOK");
    m_cancel = namedButton(this, tr("取消(&C)"), "cmdCancel");
    connect(m_ok, &QPushButton::clicked, this, &frmNewNameSM::scan);
    connect(m_cancel, &QPushButton::clicked, this, &frmNewNameSM::reject);

    auto* form = new QGridLayout;
    form->addWidget(nameLabel, 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(deviceLabel, 1, 0);
    form->addWidget(m_devices, 1, 1);
    form->setColumnStretch(1, 1);
    auto* commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(m_ok);
    commands->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addLayout(commands);
}

frmNewNameSM::~frmNewNameSM()
{
    // A job still running ends on its own thread and deletes itself; it only must not reach this window.
    for (ScanJob* job : {m_lookup.data(), m_scan.data()}) {
        if (job) {
            job->disconnect(this);
            job->cancel();
        }
    }
}

void frmNewNameSM::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The lookup runs only on the first show. Hiding and showing the dialog again keeps the list
    // found then.
    if (!m_started) {
        m_started = true;
        lookUpDevices();
    }
}

void frmNewNameSM::lookUpDevices()
{
    // While the lookup runs, the box is empty and disabled, with the placeholder as its only text.
    // devicesFound enables it only if at least one device was found.
    m_devices->clear();
    m_devices->setEnabled(false);
    m_devices->setPlaceholderText(tr("正在查找扫描仪..."));
    m_lookup = ScanJob::lookUpDevices();
    connect(m_lookup, &ScanJob::finished, this, &frmNewNameSM::devicesFound);
}

void frmNewNameSM::devicesFound()
{
    // The pointer is taken and cleared first, so scan() no longer sees a lookup under way. A null
    // job, one already deleted, leaves the list empty.
    ScanJob* job = m_lookup;
    m_lookup.clear();
    m_devices->setPlaceholderText(QString());
    if (job) {
        // Each entry shows the description followed by the name in brackets. It carries the device
        // name as item data, which startScan passes to the job.
        for (const SaneScanner::Device& device : job->devices())
            m_devices->addItem(device.description + QStringLiteral(" (") + device.name + QLatin1Char(')'), device.name);
    }
    m_devices->setEnabled(m_devices->count() > 0);
    if (m_devices->count() > 0)
        m_devices->setCurrentIndex(0);
    // Wider for the names found, never narrower than it is.
    resize(qMax(width(), sizeHint().width()), height());
    // A scan asked for while the lookup ran starts now. With an empty list, startScan reports the
    // missing scanner instead.
    if (m_scanAfterLookup) {
        m_scanAfterLookup = false;
        startScan();
    }
}

void frmNewNameSM::scan()
{
    // Ignored while a scan runs or while one waits for the lookup, so a second Enter or click does
    // not start another scan.
    if (m_scan || m_scanAfterLookup)
        return;
    if (m_name->text().trimmed().isEmpty()) {
        Prompt::error(this, tr("文件名不能为空。"));
        return;
    }
    // Refused before the scan, not after it by the import.
    if (!WorkingPath::documentNameFits(m_name->text().trimmed(), QStringLiteral("jpg"))) {
        Prompt::error(this, WorkingPath::nameTooLongText());
        return;
    }
    // From here the dialog looks busy, with its title changed and the button disabled. stopWith
    // restores both.
    setWindowTitle(tr("正在扫描文件，请稍候...."));
    m_ok->setEnabled(false);
    if (m_lookup) {
        // The device list is still being looked up: the scan follows it.
        m_scanAfterLookup = true;
        return;
    }
    startScan();
}

void frmNewNameSM::startScan()
{
    if (m_devices->count() == 0) {
        stopWith(tr("没检测到扫描仪。"));
        return;
    }
    QString path;
    QString error;
    // The file is the trimmed name plus .jpg, passed through SafeFileName, inside the scan temp
    // directory. A join failure reports its own error; a failed mkpath reports the generic one.
    if (!WorkingPath::join(ProfileDirs::tempScann(), SafeFileName(m_name->text().trimmed() + QStringLiteral(".jpg")),
                           &path, &error) ||
        !QDir().mkpath(ProfileDirs::tempScann())) {
        stopWith(error.isEmpty() ? tr("无法创建扫描目录。") : error);
        return;
    }
    m_progress->setValue(0);
    m_scan = ScanJob::scanToJpeg(m_devices->currentData().toString(), path);
    // Progress is a percentage capped at 100: 300 done of 1200 expected gives 25. A job that
    // reports no expected size leaves the bar where it is.
    connect(m_scan, &ScanJob::progress, this, [this](qint64 done, qint64 expected) {
        if (expected > 0)
            m_progress->setValue(int(std::min<qint64>(100, done * 100 / expected)));
    });
    connect(m_scan, &ScanJob::finished, this, &frmNewNameSM::scanFinished);
}

void frmNewNameSM::scanFinished()
{
    // As in devicesFound, the pointer is cleared before anything else, so isScanning() and
    // reject() see the scan as over.
    ScanJob* job = m_scan;
    m_scan.clear();
    if (!job)
        return;
    // A cancel from reject() closes the dialog without a message, whatever status the job reports.
    if (m_cancelled || job->status() == SaneScanner::Status::Cancelled) {
        QDialog::reject();
        return;
    }
    switch (job->status()) {
    case SaneScanner::Status::Done:
        m_progress->setValue(100);
        // m_import is a QPointer, so an import window deleted during the scan is skipped and the
        // dialog still accepts.
        if (m_import)
            m_import->addFile(job->path());
        accept();
        return;
    case SaneScanner::Status::NoScanner:
        stopWith(tr("没检测到扫描仪。"));
        break;
    case SaneScanner::Status::Failed:
    case SaneScanner::Status::Cancelled:
        stopWith(job->error());
        break;
    }
    // After a failure the error has been shown and the dialog closes; stopWith has already reset
    // the title and the button.
    QDialog::reject();
}

void frmNewNameSM::stopWith(const QString& message)
{
    setWindowTitle(tr("扫描文件"));
    m_ok->setEnabled(true);
    Prompt::error(this, message);
}

// The cancel button, Escape and the close box all arrive here. While a scan runs the dialog stays
// open: the job is asked to cancel, and scanFinished closes the dialog once the job reports.
void frmNewNameSM::reject()
{
    if (m_scan) {
        // Closed once the scan has stopped: the scanner is left between two pages, never in the middle of one.
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_scan->cancel();
        return;
    }
    // Dropping the pending flag keeps devicesFound from starting a scan for a dialog that is
    // already closed.
    m_scanAfterLookup = false;
    QDialog::reject();
}
