#include "settings/Startup.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

QString InstanceLock::defaultFilePath() { return QDir(defaultFolder()).filePath(QLatin1String(FileName)); }

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why files cannot be made in `folder`, in the system's words; empty when a file of the lock's
// size can be made and written there. A full folder lets the lock file be made but not written.
QString folderFault(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return systemReason(errno);
    if (!S_ISDIR(st.st_mode)) return systemReason(ENOTDIR);
    QByteArray probe = path + "/.quillmaze-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return systemReason(errno);
    const QByteArray bytes(256, 'x');  // more than the lock's process number, program and machine
    int error = 0;
    const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    if (written != bytes.size()) error = written < 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    return error ? systemReason(error) : QString();
}

}  // namespace

bool InstanceLock::heldByRunningCopy() const {
    qint64 pid = 0;
    QString host, app;
    // A lock file that cannot be read names no process: taken as held, as the lock itself does.
    if (!lock_.getLockInfo(&pid, &host, &app)) return true;
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) return true;
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool InstanceLock::tryLock() {
    problem_.clear();
    if (lock_.isLocked()) return true;
    const QString folder = QFileInfo(path_).absolutePath();
    QDir().mkpath(folder);
    if (lock_.tryLock(0)) return true;
    // Another copy holds it, or a lock file left over cannot be replaced, or none can be made.
    if (lock_.error() == QLockFile::LockFailedError && heldByRunningCopy()) return false;
    QString why = folderFault(folder);
    if (why.isEmpty())
        why = lock_.error() == QLockFile::LockFailedError ? QStringLiteral("the lock file left by a copy that has ended cannot be removed")
                                                            : QStringLiteral("the lock file cannot be made");
    problem_ = QStringLiteral("the runtime folder ") + folder + QStringLiteral(" cannot hold the lock file ") +
               QLatin1String(FileName) + QStringLiteral(": ") + why;
    return false;
}

namespace startup {

bool InitCommonControls() { return true; }

StartResult Main(InstanceLock &lock) {
    Globals &gl = g();
    InitCommonControls();
    gl.flags.indexesStale = true;
    gl.flags.closing = false;
    if (!lock.tryLock())
        return lock.folderProblem().isEmpty() ? StartResult::AlreadyRunning : StartResult::RuntimeFolderUnusable;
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
