#pragma once

#include "gui/docstore/ScanJob.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class frmWddy;

// The scan dialog "扫描文件" of the import window: the user names the page (Text1), picks a scanner (Combo1, filled
// in the background when the dialog opens) and scans ("扫描(&O)", or Enter in the name box). The page becomes
// name.jpg in the scan working directory and a row of the import window's file grid; then the dialog closes.
// Scanning runs off the interface thread with its progress shown (ProgressBar1); "取消(&C)" stops a scan under way.
//
// Controls: Label1 "文件名", Text1, Label2 "扫描仪", Combo1, ProgressBar1, cmdOK "扫描(&O)", cmdCancel "取消(&C)".
class frmNewNameSM : public QDialog
{
    Q_OBJECT

public:
    explicit frmNewNameSM(frmWddy* importWindow, QWidget* parent = nullptr);
    ~frmNewNameSM() override;

    bool isScanning() const { return bool(m_scan); }

public Q_SLOTS:
    // "扫描(&O)".
    void scan();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void lookUpDevices();
    void devicesFound();
    void startScan();
    void scanFinished();
    // The idle state after a refusal or a failure.
    void stopWith(const QString& message);

    QPointer<frmWddy> m_import;
    QPointer<ScanJob> m_lookup;
    QPointer<ScanJob> m_scan;
    bool m_scanAfterLookup = false;
    bool m_cancelled = false;
    bool m_started = false;

    QLineEdit* m_name;
    QComboBox* m_devices;
    QProgressBar* m_progress;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
