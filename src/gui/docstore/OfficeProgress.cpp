/*
 * Registers one function-static indicator with the Office bridge, unless an indicator is already
 * set there. It then drives one progress dialog at a time. begin() replaces any earlier dialog,
 * cancelled() reports whether its cancel button was pressed, and end() hides the dialog and
 * schedules it for deletion.
 */
#include "gui/docstore/OfficeProgress.h"

#include "docstore/LibreOfficeBridge.h"
#include "gui/app/Prompt.h"

#include <QApplication>
#include <QProgressDialog>

void OfficeProgress::install()
{
    static OfficeProgress indicator;
    if (!LibreOfficeBridge::waitIndicator())
        LibreOfficeBridge::setWaitIndicator(&indicator);
}

void OfficeProgress::begin(const QString& text, bool cancellable)
{
    // Ending first means repeated begin() calls never leave an older dialog on screen, and the
    // cancel flag starts fresh.
    end();
    m_cancelled = false;
    // A range of 0 to 0 makes the bar a busy indicator instead of a percentage. An empty cancel
    // text plus the null button below leaves no way to cancel.
    auto* dialog =
        new QProgressDialog(text, cancellable ? QObject::tr("取消") : QString(), 0, 0, QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("OfficeProgress"));
    dialog->setWindowTitle(Prompt::appTitle());
    dialog->setWindowModality(Qt::ApplicationModal);
    // With auto reset and close off and no minimum duration, the dialog shows at once and stays
    // until end() removes it.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    if (cancellable)
        QObject::connect(dialog, &QProgressDialog::canceled, dialog, [this] { m_cancelled = true; });
    else
        dialog->setCancelButton(nullptr);
    m_dialog = dialog;
    dialog->show();
}

bool OfficeProgress::cancelled() const
{
    return m_cancelled;
}

void OfficeProgress::end()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
    m_dialog = nullptr;
}
