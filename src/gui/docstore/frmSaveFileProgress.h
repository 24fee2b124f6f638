#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The client's one save progress window: "文档正在保存,请稍候..." with a bar, no close button, shown modeless while
// a document is stored. It also keeps saves apart: the chunk loop lets events run, and a second save started
// meanwhile (from any document window) is refused by begin() until the first has ended.
class frmSaveFileProgress : public QWidget
{
    Q_OBJECT

public:
    static frmSaveFileProgress* instance();
    // A save is running.
    static bool isBusy();

    // Shows the window with its bar at 0; false when another save is running.
    bool begin();
    // After each chunk: done of total.
    void setProgress(qint64 done, qint64 total);
    // Hides the window; finished() follows.
    void end();

Q_SIGNALS:
    // The running save ended; windows that waited for it may go on.
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit frmSaveFileProgress(QWidget* parent = nullptr);

    QLabel* m_label;
    QProgressBar* m_bar;
    bool m_busy = false;
};
