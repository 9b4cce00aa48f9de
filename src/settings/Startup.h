// Start-up of the process: the run flags' first values, the one-copy-per-user lock and the
// routines the main window runs when it loads.
#pragma once

#include "settings/InterruptCleanup.h"

#include <QString>

#include <memory>

namespace quill {

// Keeps a second copy of the program from running for the same user. The lock is a file in the
// user's runtime folder, held with flock(2) for as long as the copy runs: the kernel lets go of
// it when the process ends, however it ends, so a free lock proves that no copy holds it. A lock
// file no process holds is taken over, whatever it holds (nothing, text that is no lock, a copy
// on another machine, a process number without a program), unless it names a live process of the
// same program on this machine that runs as this user, which might be a copy whose lock did not
// take.
class InstanceLock {
public:
    static constexpr const char *FileName = "quillmaze.lock";

    // `folder` empty: the user's runtime folder (os::RuntimeFolder).
    explicit InstanceLock(const QString &folder = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock (or already held it). False when another copy
    // holds it or may hold it, or when the folder cannot hold it: folderProblem() then says why.
    bool tryLock();
    bool isLocked() const { return fd_ >= 0; }
    // Removes the lock file and lets go of the lock; the destructor does it as well.
    void unlock();
    QString filePath() const { return path_; }
    // After a failed tryLock, what keeps the lock file from being made when no other copy
    // holds it: "the runtime folder <path> cannot hold the lock file quillmaze.lock: <reason>"
    // (a full or read-only folder, a path that is no folder of this user's, say); empty when
    // another copy holds it or may hold it.
    const QString &folderProblem() const { return problem_; }
    // With folderProblem(): whether the folder is unfit as such (not absolute, missing, no
    // folder, another user's, open to others) rather than full or not writable.
    bool folderUnfit() const { return unfit_; }
    // With folderProblem(): whether the folder is the private one of the temporary folder, which
    // stands in for XDG_RUNTIME_DIR when that is not set.
    bool folderInTemporaryFolder() const { return inTemporaryFolder_; }
    // With folderProblem(): whether what stands in the way is the lock file itself, which is no
    // regular file (a symbolic link, a FIFO, a socket, a folder).
    bool lockFileStray() const { return lockFileStray_; }
    // After a failed tryLock without a folder problem: whether a running copy is known to hold
    // the lock (its lock is held), rather than merely named in the lock file.
    bool heldByLiveCopy() const { return heldByLiveCopy_; }

    // Where a lock is being taken, for tests that deliver a signal there: the file is open (made
    // when missing) but not yet locked, or its text is written but not yet synced.
    enum class TakingStep { Opened, Written };
    static inline void (*whileTaking)(TakingStep) = nullptr;

    static QString defaultFolder();
    // Where the lock of a copy started without a folder of its own lies.
    static QString defaultFilePath();

private:
    enum class Attempt { Locked, Held, Named, Retry, Failed };
    Attempt attempt();
    void fail(const QString &reason, bool unfit = false);
    void failNotRegular(unsigned mode);

    QString folder_;
    QString path_;
    int fd_ = -1;
    std::unique_ptr<interrupt::LockFileNoted> noted_;
    QString problem_;
    bool unfit_ = false;
    bool inTemporaryFolder_ = false;
    bool lockFileStray_ = false;
    bool heldByLiveCopy_ = false;
};

namespace startup {

enum class StartResult { Ready, AlreadyRunning, RuntimeFolderUnusable };

// What a second command-line run prints before it exits non-zero.
inline constexpr const char *AlreadyRunningMessage =
    "Quillmaze is already running for this user; only one copy can run at a time.";

// What a run that did not get `lock` prints: the message above, and, when no running copy is
// known to hold the lock, the lock file to remove should none run.
QString AlreadyRunningText(const InstanceLock &lock);

// What a run prints before it exits when the runtime folder cannot hold the lock: the lock's
// folderProblem() and what to do.
QString RuntimeFolderMessage(const InstanceLock &lock);

// Nothing to initialise on this platform; kept so start-up reads as it always has.
bool InitCommonControls();

// The engine's half of start-up: first values of the run flags, the one-copy test and the
// caption prefix (the window registers the configuration file type itself). AlreadyRunning
// means another copy holds `lock`, RuntimeFolderUnusable that its folder cannot hold it
// (lock.folderProblem() says why): the caller must end without creating a window.
StartResult Main(InstanceLock &lock);

// The per-user lists and a new project, in the order the main window's load runs them:
// event attributes, ignored tags, recent addresses, command-line state, a reset project (with
// the default file name of a new window) and the file-type lists.
void RunStartupRoutines();

// Decides the runtime folder (os::RuntimeFolder) before any thread starts, once a run or the
// window needs it: when XDG_RUNTIME_DIR is not set it then names a private folder of this user,
// so Qt neither warns about it nor picks a folder of its own. Returns the folder in force.
QString EnsureRuntimeFolder();

// BatchRun off, ConfigOpened on.
void ResetCommandLineState();

// The 54 defaults of a new configuration; sort order and search mode are left alone.
void SetDefaultAdvancedSettings();

}  // namespace startup
}  // namespace quill
