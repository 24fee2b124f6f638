#pragma once

#include <QString>

// Shown while the client waits on LibreOffice for longer than a moment: the interface stays responsive and says
// what it waits for. The document windows install one (a progress dialog); without one the wait shows nothing.
class OfficeWaitIndicator
{
public:
    virtual ~OfficeWaitIndicator() = default;
    // The wait has lasted a moment; cancellable: the user may give up on it.
    virtual void begin(const QString& text, bool cancellable) = 0;
    // The user asked to stop waiting.
    virtual bool cancelled() const = 0;
    virtual void end() = 0;
};
