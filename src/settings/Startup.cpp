#include "settings/Startup.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace startup {

bool InitCommonControls() { return true; }

StartResult Main(InstanceLock &lock) {
    Globals &gl = g();
    InitCommonControls();
    gl.flags.indexesStale = true;
    gl.flags.closing = false;
    if (!lock.tryLock()) return StartResult::AlreadyRunning;
    gl.titlePrefix = QStringLiteral("Quillmaze - Step ");
    return StartResult::Ready;
}

void RunStartupRoutines() {
    userSettings::InitSettings();
    userSettings::ReadIgnoredTags();
    userSettings::RefreshRecentAddresses();
    ResetCommandLineState();
    config::ResetConfig();
    userSettings::LoadFileTypeSettings();
}

namespace {

// A folder only this user can enter: a real directory (not a link), owned by this user, mode
// 0700 (tightened when it is ours but looser).
bool privateFolder(const QByteArray &path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) return false;
    return true;
}

}  // namespace

QString EnsureRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The folder Qt itself would fall back to, so every copy of the program finds the same
    // one-copy lock; a folder of another owner there gives way to a fresh one of our own.
    const struct passwd *user = ::getpwuid(::geteuid());
    const QString name = user && user->pw_name ? QString::fromLocal8Bit(user->pw_name)
                                                : QString::number(::geteuid());
    QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + name);
    if (!privateFolder(folder)) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quillmaze-runtime-XXXXXX"));
        if (!::mkdtemp(pattern.data())) return {};
        folder = pattern;
    }
    qputenv("XDG_RUNTIME_DIR", folder);
    return QFile::decodeName(folder);
}

void ResetCommandLineState() {
    RunFlags &flags = g().flags;
    flags.batchRun = false;
    flags.configOpened = true;
}

void SetDefaultAdvancedSettings() { g().advanced.setDefaults(); }

}  // namespace startup
}  // namespace quill
