#pragma once

#include "docstore/OfficeWaitIndicator.h"

#include <QPointer>

class QProgressDialog;

// The wait indicator of the Office host: a modal busy bar ("OfficeProgress") with a cancel button when the wait
// can be given up. While it shows, the client paints and answers it; other windows wait for it.
class OfficeProgress : public OfficeWaitIndicator
{
public:
    // Installs the one indicator of the program (once).
    static void install();

    void begin(const QString& text, bool cancellable) override;
    bool cancelled() const override;
    void end() override;

private:
    QPointer<QProgressDialog> m_dialog;
    bool m_cancelled = false;
};
