/*
 * Keeps one application-wide save progress window, together with the busy flag that keeps saves
 * apart. instance() creates the window on demand. begin() marks it busy and shows it,
 * setProgress() moves the bar, and end() clears the flag, hides the window and emits finished().
 * While busy, the window refuses to close.
 */
#include "gui/docstore/frmSaveFileProgress.h"

#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
// A QPointer, so a deleted window leaves it null and instance() builds a new one.
QPointer<frmSaveFileProgress> g_instance;
} // namespace

frmSaveFileProgress::frmSaveFileProgress(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSaveFileProgress"));
    setWindowTitle(Prompt::appTitle());
    m_label = new QLabel(tr("文档正在保存,请稍候..."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    resize(twipsToPixels(5400), twipsToPixels(1200));
}

frmSaveFileProgress* frmSaveFileProgress::instance()
{
    // Lives as long as the application; no window owns it.
    if (!g_instance)
        g_instance = new frmSaveFileProgress;
    return g_instance;
}

bool frmSaveFileProgress::isBusy()
{
    return g_instance && g_instance->m_busy;
}

bool frmSaveFileProgress::begin()
{
    // A second begin() during a save returns false without touching the bar.
    if (m_busy)
        return false;
    m_busy = true;
    // A range of 0 to 1 at value 0 shows an empty bar until the first setProgress.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    show();
    raise();
    // Events run here so the window is painted before the caller goes on with the save.
    QApplication::processEvents();
    return true;
}

void frmSaveFileProgress::setProgress(qint64 done, qint64 total)
{
    // The maximum is at least 1 and the value at most total. Total 0 with done 0 gives an empty
    // bar at 0 of 1; done 7 of total 5 shows a full bar.
    m_bar->setMaximum(int(std::max<qint64>(total, 1)));
    m_bar->setValue(int(std::min(done, total)));
}

void frmSaveFileProgress::end()
{
    // end() without a running save does nothing and emits nothing.
    if (!m_busy)
        return;
    m_busy = false;
    hide();
    Q_EMIT finished();
}

void frmSaveFileProgress::closeEvent(QCloseEvent* event)
{
    // Only the end of the save closes it.
    if (m_busy)
        event->ignore();
    else
        QWidget::closeEvent(event);
}
