// Shared test entry: a QCoreApplication for the event loop, settings kept away from the
// real user's store, and a fresh program state for each test binary.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "TestSupport.h"

int main(int argc, char **argv) {
    QTemporaryDir home;
    quill::test::isolateUserFolders(home.path());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
