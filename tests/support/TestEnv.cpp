/*
 * Keeps one process-wide temporary directory, created on the first setUp() and held for the rest
 * of the process, and points the home, XDG and PELMORA_HOME variables at subdirectories of it.
 * root() reports that directory, or an empty string before setUp().
 */
#include "TestEnv.h"

#include "gui/web/WebEngineSetup.h"

#include <QDir>
#include <QFile>

namespace {
QTemporaryDir* g_dir = nullptr;
}

void TestEnv::setUp()
{
    // Later calls reuse the same directory and only create the subdirectories and set the
    // variables again.
    if (!g_dir) {
        g_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pelmora-test-XXXXXX"));
        // Setting PELMORA_KEEP_TEST_DIRS to any non-empty value turns off automatic removal.
        g_dir->setAutoRemove(qEnvironmentVariableIsEmpty("PELMORA_KEEP_TEST_DIRS"));
    }
    const QString r = g_dir->path();
    for (const char* sub : {"home", "runtime", "data", "config", "profile"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    // The runtime directory is made owner-only (0700), the mode the XDG base directory rules
    // require for XDG_RUNTIME_DIR.
    QFile::setPermissions(r + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", (r + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + QStringLiteral("/runtime")).toUtf8());
    qputenv("XDG_DATA_HOME", (r + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + QStringLiteral("/config")).toUtf8());
    qputenv("PELMORA_HOME", (r + QStringLiteral("/profile")).toUtf8());
    WebEngineSetup::beforeApplication();
    // Offscreen is used only when the caller has not already chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QProcessEnvironment TestEnv::english()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return env;
}

QString TestEnv::root()
{
    return g_dir ? g_dir->path() : QString();
}
