#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A scratch home for one test process: HOME, the XDG directories and PELMORA_HOME point into a temporary
// directory, so that no test reads or writes the real profile.
class TestEnv
{
public:
    // Sets the variables; call before the application object exists.
    static void setUp();
    static QString root();
    // This process's environment with English as the desktop's language, for a child (pelmoractl) whose English
    // report a test reads.
    static QProcessEnvironment english();
};

// Like QTEST_MAIN, with the scratch environment set before the application starts.
#define PELMORA_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        TestEnv::setUp();                                                                                              \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
