// Start-up of the process: the run flags' first values, the one-copy-per-user lock and the
// routines the main window runs when it loads.
#pragma once

#include <QLockFile>
#include <QString>

namespace quill {

// Keeps a second copy of the program from running for the same user. The lock is a file in the
// user's runtime folder; a lock left behind by a process that has died is taken over.
class InstanceLock {
public:
    static constexpr const char *FileName = "quillmaze.lock";

    // `folder` empty: the user's runtime folder (the temporary folder when there is none).
    explicit InstanceLock(const QString &folder = QString());
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock (or already held it). False when another copy
    // holds it, or when the folder cannot hold it: folderProblem() then says why.
    bool tryLock();
    bool isLocked() const { return lock_.isLocked(); }
    QString filePath() const { return path_; }
    // After a failed tryLock, what keeps the lock file from being made when no other copy
    // holds it: "the runtime folder <path> cannot hold the lock file quillmaze.lock: <the
    // system's reason>" (a full or read-only folder, say); empty when another copy holds it.
    const QString &folderProblem() const { return problem_; }

    static QString defaultFolder();
    // Where the lock of a copy started without a folder of its own lies.
    static QString defaultFilePath();

private:
    // Whether a running copy holds the lock file: one that names a process on this machine
    // that no longer runs is left over, and its lock file could not be taken over.
    bool heldByRunningCopy() const;

    QString path_;
    QLockFile lock_;
    QString problem_;
};

namespace startup {

enum class StartResult { Ready, AlreadyRunning, RuntimeFolderUnusable };

// What a second command-line run prints before it exits non-zero.
inline constexpr const char *AlreadyRunningMessage =
    "Quillmaze is already running for this user; only one copy can run at a time.";

// What a run prints before it exits when the runtime folder cannot hold the lock; `problem` is
// InstanceLock::folderProblem().
inline QString RuntimeFolderMessage(const QString &problem) {
    return QStringLiteral("Quillmaze cannot start: ") + problem +
           QStringLiteral(". Free some space there or make it writable, or set XDG_RUNTIME_DIR to a "
                          "folder of your own that can be written.");
}

// Nothing to initialise on this platform; kept so start-up reads as it always has.
bool InitCommonControls();

// The engine's half of start-up: first values of the run flags, the one-copy test and the
// caption prefix (the window registers the configuration file type itself). AlreadyRunning
// means another copy holds `lock`, RuntimeFolderUnusable that its folder cannot hold it
// (lock.folderProblem() says why): the caller must end without creating a window.
StartResult Main(InstanceLock &lock);

// The per-user lists and a new project, in the order the main window's load runs them:
// event attributes, ignored tags, recent addresses, command-line state, a reset project and
// the file-type lists.
void RunStartupRoutines();

// When XDG_RUNTIME_DIR is not set, points it at a private folder of this user (made with mode
// 0700 when missing), so Qt neither warns about it nor picks a folder of its own. Runs before the
// application object is made. Returns the folder in force.
QString EnsureRuntimeFolder();

// BatchRun off, ConfigOpened on.
void ResetCommandLineState();

// The 54 defaults of a new configuration; sort order and search mode are left alone.
void SetDefaultAdvancedSettings();

}  // namespace startup
}  // namespace quill
