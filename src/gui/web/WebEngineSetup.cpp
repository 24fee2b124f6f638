/*
 * Must run before QApplication exists, since Qt reads these settings only at application start.
 */
#include "gui/web/WebEngineSetup.h"

#include <QCoreApplication>
#include <unistd.h>

namespace WebEngineSetup {

void beforeApplication()
{
#ifdef PELMORA_HAVE_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A value the user already set is kept; the sandbox is switched off only for root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

} // namespace WebEngineSetup
