#pragma once

#include "platform/process/ProgramEnd.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

// QTEST_MAIN for a test that shows the program's windows and dialogs: it ends
// as the program does (see endProgram), so that a busy progress bar shown
// during a test cannot leave the finished test hanging on Windows.
#define ONDIVA_GUI_TEST_MAIN(TestObject)                                                                               \
    namespace {                                                                                                        \
    int runTests(int argc, char* argv[])                                                                               \
    {                                                                                                                  \
        QStandardPaths::setTestModeEnabled(true); /* settings kept apart from the user's */                            \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }                                                                                                                  \
    }                                                                                                                  \
    int main(int argc, char* argv[]) { return ondiva::endProgram(runTests(argc, argv)); }
