#include "settings/Startup.h"

#include "settings/Config.h"
#include "settings/FileAssoc.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>

namespace quill {

QString InstanceLock::defaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

InstanceLock::InstanceLock(const QString &folder)
    : path_(QDir(folder.isEmpty() ? defaultFolder() : folder).filePath(QLatin1String(FileName))),
      lock_(path_) {
    // The program may run for days: only a dead owner makes the lock stale, never its age.
    lock_.setStaleLockTime(0);
}

bool InstanceLock::tryLock() {
    if (lock_.isLocked()) return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    return lock_.tryLock(0);
}

namespace modGlobals {

bool InitCommonControls() { return true; }

StartResult Main(InstanceLock &lock) {
    Globals &gl = g();
    InitCommonControls();
    gl.flags.indexesStale = true;
    gl.flags.closing = false;
    if (!lock.tryLock()) return StartResult::AlreadyRunning;
    modFileAssoc::AssociateConfigFiles();
    gl.titlePrefix = QStringLiteral("Quillmaze - Step ");
    return StartResult::Ready;
}

void RunStartupRoutines() {
    modIni::InitSettings();
    ReadIgnoredTags();
    modIni::RefreshRecentAddresses();
    ResetCommandLineState();
    modConfig::ResetConfig();
    LoadFileTypeSettings();
}

void ResetCommandLineState() {
    RunFlags &flags = g().flags;
    flags.batchRun = false;
    flags.configOpened = true;
}

void SetDefaultAdvancedSettings() { g().advanced.setDefaults(); }

}  // namespace modGlobals
}  // namespace quill
