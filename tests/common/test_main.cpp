// Shared test entry: a QCoreApplication (a QApplication for widget tests) for the event loop, settings kept away from the
// real user's store, and a fresh program state for each test binary.
#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef QUILL_TEST_WIDGETS
#include <QApplication>
#endif
#include <QSettings>
#include <QTemporaryDir>

#include "TestSupport.h"

int main(int argc, char **argv) {
    QTemporaryDir home;
    quill::test::isolateUserFolders(home.path());
#ifdef QUILL_TEST_WIDGETS
#ifdef QUILL_TEST_SCREEN
    // A binary for one screen: its size and scale factor are fixed here, whatever the caller set.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUILL_TEST_SCREEN);
    qputenv("QT_SCALE_FACTOR", QUILL_TEST_SCALE);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
