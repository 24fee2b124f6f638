/*
 * Keeps the installed Workspace in one file-level pointer; the static helpers forward to it when
 * set and otherwise do nothing, except owner, which returns its fallback.
 */
#include "gui/app/Workspace.h"

#include <QWidget>

namespace {
Workspace* g_current = nullptr;
}

// Clears the pointer only while this frame is still the installed one, so helpers never reach a
// destroyed frame.
Workspace::~Workspace()
{
    uninstall(this);
}

Workspace* Workspace::current()
{
    return g_current;
}

void Workspace::install(Workspace* workspace)
{
    g_current = workspace;
}

void Workspace::uninstall(Workspace* workspace)
{
    if (g_current == workspace)
        g_current = nullptr;
}

void Workspace::showWorkStatus(const QString& text)
{
    if (g_current)
        g_current->setWorkStatus(text);
}

QWidget* Workspace::owner(QWidget* fallback)
{
    return g_current ? g_current->frameWidget() : fallback;
}

void Workspace::exitClient()
{
    if (g_current)
        g_current->exitSystem();
}

void Workspace::raiseFrame()
{
    if (g_current)
        g_current->restoreFromTray();
}
