#include "settings/Startup.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// The name of the program process `pid` runs (its executable's file name), as lock files give it;
// empty when it cannot be read.
QByteArray programName(qint64 pid) {
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n >= ssize_t(sizeof target)) return {};
    QByteArray name(target, n);
    if (name.endsWith(" (deleted)")) name.chop(10);  // rebuilt or reinstalled while it runs
    return name.mid(name.lastIndexOf('/') + 1);
}

// The user that process `pid` runs as (its effective user, from /proc/PID/status); -1 when that
// cannot be read.
qint64 processOwner(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // "Uid:" and the real, effective, saved and file-system user, tab-separated.
    for (QByteArray line = status.readLine(4096); !line.isEmpty(); line = status.readLine(4096)) {
        if (!line.startsWith("Uid:")) continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool number = false;
        const qint64 id = ids.size() > 1 ? ids[1].toLongLong(&number) : -1;
        return number ? id : -1;
    }
    return -1;
}

// Whether a lock file's text ("process number", "program", "machine", one a line) names a live
// process of that program on this machine, run by this user, other than this one. Text that is no
// lock, no program, a machine of another name, a process that has ended or another user's names
// no copy.
bool namesLiveCopy(const QByteArray &text) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3) return false;
    bool number = false;
    const qint64 pid = lines[0].trimmed().toLongLong(&number);
    if (!number || pid <= 0 || pid != qint64(pid_t(pid)) || pid == qint64(::getpid())) return false;
    // Every copy writes its program's name: a process number alone is no copy's lock, and would
    // otherwise keep the program out for as long as any process of that number lives.
    const QByteArray named = lines[1].trimmed();
    if (named.isEmpty()) return false;
    const QByteArray host = lines[2].trimmed();
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toUtf8()) return false;
    // A process this user may not signal, or that runs as another user, is no copy of this
    // user's (whose lock lies in a folder of this user's), whatever its program.
    if (::kill(pid_t(pid), 0) != 0) return false;
    if (const qint64 owner = processOwner(pid); owner >= 0 && owner != qint64(::geteuid())) return false;
    // A number taken since by another program names no copy; one whose program cannot be seen
    // might be one.
    const QByteArray running = programName(pid);
    return running.isEmpty() || running == named;
}

// Whether the file open on fd is still the one `name` leads to: a copy lets go of its lock only
// after removing the file, and another may have made a new one since.
bool stillNamed(int fd, const QByteArray &name) {
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// What kind of file a lock file that is no regular file is.
QString fileKind(mode_t mode) {
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    return QStringLiteral("a device");
}

// A lock file an older build left behind while it removed a stale lock, when nothing holds it.
void removeLeftoverRemovalLock(const QByteArray &lockPath) {
    const QByteArray path = lockPath + ".rmlock";
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.constData());
    ::close(fd);
}

}  // namespace

QString InstanceLock::defaultFolder() { return os::RuntimeFolder().path; }

InstanceLock::InstanceLock(const QString &folder)
    : folder_(folder.isEmpty() ? defaultFolder() : folder),
      path_(QDir(folder_).filePath(QLatin1String(FileName))) {}

InstanceLock::~InstanceLock() { unlock(); }

QString InstanceLock::defaultFilePath() { return QDir(defaultFolder()).filePath(QLatin1String(FileName)); }

namespace {
// "the runtime folder FOLDER cannot hold the lock file quillmaze.lock: REASON"
QString cannotHoldLock(const QString &folder, const QString &reason) {
    return QStringLiteral("the runtime folder ") + RawBytesWritten(folder) + QStringLiteral(" cannot hold the lock file ") +
           QLatin1String(InstanceLock::FileName) + QStringLiteral(": ") + reason;
}
}  // namespace

void InstanceLock::fail(const QString &reason, bool unfit) {
    problem_ = cannotHoldLock(folder_, reason);
    unfit_ = unfit;
}

void InstanceLock::failNotRegular(unsigned mode) {
    fail(QStringLiteral("it is ") + fileKind(mode_t(mode)) + QStringLiteral(", not a regular file"));
    lockFileStray_ = true;
}

InstanceLock::Attempt InstanceLock::attempt() {
    const QByteArray name = QFile::encodeName(path_);
    // Not blocking: a FIFO put there must not stop the start.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd < 0) {
        const int error = errno;
        if (error == EINTR) return Attempt::Retry;
        if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) failNotRegular(st.st_mode);
        else fail(os::SystemErrorText(error));
        return Attempt::Failed;
    }
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        failNotRegular(st.st_mode);
        return Attempt::Failed;
    }
    // Known to the signal clean-up from here on: a file this open has just made would otherwise
    // stay behind a signal that comes before it is locked and written. The clean-up removes it
    // only while this process holds its lock and its name still leads to it.
    auto noted = std::make_unique<interrupt::LockFileNoted>(path_, fd);
    const auto release = [&] {
        noted.reset();  // before the descriptor goes, and its number with it
        ::close(fd);
    };
    if (whileTaking) whileTaking(TakingStep::Opened);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        release();
        if (error == EWOULDBLOCK) return Attempt::Held;
        if (error == EINTR) return Attempt::Retry;
        fail(os::SystemErrorText(error));
        return Attempt::Failed;
    }
    // The lock is ours; the file must still be the one its name leads to.
    if (!stillNamed(fd, name)) {
        release();
        return Attempt::Retry;
    }
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    if (n > 0 && namesLiveCopy(QByteArray(text, n))) {
        release();
        return Attempt::Named;
    }
    // Whatever the file held (nothing, text that is no lock, a copy that has ended or runs
    // elsewhere), this copy now holds it. A full folder lets the file be made but not written.
    const QByteArray mine = QByteArray::number(qint64(::getpid())) + '\n' + programName(::getpid()) + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    int error = 0;
    if (::ftruncate(fd, 0) != 0) error = errno;
    if (!error) {
        const ssize_t written = ::pwrite(fd, mine.constData(), size_t(mine.size()), 0);
        if (written != mine.size()) error = written < 0 ? errno : ENOSPC;
        else if (whileTaking) whileTaking(TakingStep::Written);
        if (!error && ::fdatasync(fd) != 0 && errno != EINVAL) error = errno;
    }
    if (error) {
        ::unlink(name.constData());
        release();
        fail(os::SystemErrorText(error));
        return Attempt::Failed;
    }
    fd_ = fd;
    noted_ = std::move(noted);
    removeLeftoverRemovalLock(name);
    return Attempt::Locked;
}

bool InstanceLock::tryLock() {
    problem_.clear();
    unfit_ = false;
    inTemporaryFolder_ = false;
    lockFileStray_ = false;
    heldByLiveCopy_ = false;
    if (fd_ >= 0) return true;
    // Only a folder of this user's that others cannot use holds the lock (and the work folder).
    const os::RuntimeFolderChoice &runtime = os::RuntimeFolder();
    if (folder_ == runtime.path) inTemporaryFolder_ = !runtime.named;
    if (folder_ == runtime.path && !runtime.fault.isEmpty()) {
        fail(runtime.fault, runtime.unfit);
        // Both private folders were tried: the first is named as well.
        if (!runtime.passedOver.isEmpty())
            problem_ = cannotHoldLock(runtime.passedOver, runtime.passedOverFault) + QStringLiteral(", nor can ") +
                       RawBytesWritten(folder_) + QStringLiteral(" in its place: ") + runtime.fault;
        return false;
    }
    if (const QString fault = os::RuntimeFolderFault(folder_); !fault.isEmpty()) {
        fail(fault, true);
        return false;
    }
    for (int round = 0; round < 16; ++round) {
        switch (attempt()) {
        case Attempt::Locked: return true;
        case Attempt::Held: heldByLiveCopy_ = true; return false;
        case Attempt::Named:
        case Attempt::Failed: return false;
        case Attempt::Retry: break;
        }
    }
    // Other copies take and leave the lock all the while.
    heldByLiveCopy_ = true;
    return false;
}

void InstanceLock::unlock() {
    if (fd_ < 0) return;
    // Removed only while it is still this lock's file, and before the lock is let go; the signal
    // clean-up forgets it only once it is gone, so that a signal meanwhile still removes it.
    const QByteArray name = QFile::encodeName(path_);
    if (stillNamed(fd_, name)) ::unlink(name.constData());
    noted_.reset();
    ::close(fd_);
    fd_ = -1;
}

namespace startup {

QString AlreadyRunningText(const InstanceLock &lock) {
    QString text = QLatin1String(AlreadyRunningMessage);
    if (!lock.heldByLiveCopy())
        text += QStringLiteral(" If no copy is running, remove its lock file ") + lock.filePath() + u'.';
    return text;
}

QString RuntimeFolderMessage(const InstanceLock &lock) {
    if (lock.lockFileStray())
        return QStringLiteral("Quillmaze cannot start: ") + lock.folderProblem() +
               QStringLiteral(". It is no lock of Quillmaze's and may be removed: remove ") + lock.filePath() +
               QStringLiteral(" and start again.");
    return QStringLiteral("Quillmaze cannot start: ") + lock.folderProblem() +
           (!lock.folderUnfit()
                ? QStringLiteral(". Free some space there or make it writable, or set XDG_RUNTIME_DIR to a "
                                 "folder of your own that can be written.")
            : lock.folderInTemporaryFolder()
                ? QStringLiteral(". Set XDG_RUNTIME_DIR to the absolute path of a folder of your own that only you "
                                 "can use (mode 0700).")
                : QStringLiteral(". Set XDG_RUNTIME_DIR to the absolute path of a folder of your own that only you "
                                 "can use (mode 0700), or leave it unset."));
}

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
    // The reset leaves the Default Filename box empty, as New and Restart do; a new window starts
    // with the name its box is made with. A configuration read later resets it again, so what a
    // file without the name means is unchanged.
    g().wizard.defaultFile = WizardSettings().defaultFile;
    userSettings::LoadFileTypeSettings();
}

QString EnsureRuntimeFolder() { return os::RuntimeFolder().path; }

void ResetCommandLineState() {
    RunFlags &flags = g().flags;
    flags.batchRun = false;
    flags.configOpened = true;
}

void SetDefaultAdvancedSettings() { g().advanced.setDefaults(); }

}  // namespace startup
}  // namespace quill
