// The start-up sequence of both fronts. It lives in the program only: the window's module finds
// it, like the rest of the engine, in the program that loads it.
#include "AppNames.h"
#include "settings/FileAssociation.h"
#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"
#include "settings/Startup.h"
#include "wizard/CommandLine.h"

#include <QCoreApplication>
#include <QTextStream>

namespace quill::app {

void NameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmaze"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmaze"));
}

int Start(InstanceLock &lock, Front front) {
    switch (startup::Main(lock)) {
    case startup::StartResult::AlreadyRunning:
        QTextStream(stderr) << startup::AlreadyRunningText(lock) << '\n';
        return ExitAlreadyRunning;
    case startup::StartResult::RuntimeFolderUnusable:
        QTextStream(stderr) << startup::RuntimeFolderMessage(lock) << '\n';
        return ExitRuntimeFolderUnusable;
    case startup::StartResult::Ready: break;
    }
    // With the lock held no other copy is at work: what the work folder still holds was left by
    // a run that was killed outright.
    os::ClearWorkFolder();
    interrupt::NoteWorkFolder(os::WorkFolderPath());
    if (front == Front::Window) fileAssociation::AssociateConfigFiles();
    startup::RunStartupRoutines();
    return ExitOk;
}

}  // namespace quill::app
