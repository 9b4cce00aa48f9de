#include "settings/InterruptCleanup.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::interrupt {

namespace {

// Fixed slots, so the handler reads them without a lock or an allocation. A converter runs at a
// time, a document is downloaded and a page saved at a time; the room to spare covers the
// helpers' own runs.
constexpr int kGroups = 16;
constexpr int kFiles = 8;

// The converters' groups live in memory shared with the converters' processes, which write their
// own group there before they run the converter.
constexpr int kFree = 0, kStarting = -1;
struct SharedGroups {
    // Process group ids; kFree, or kStarting until the converter's process notes itself.
    std::atomic<int> groups[kGroups];
    std::atomic<int> ending;           // 1 once a signal is ending the program
};
std::atomic<SharedGroups *> sharedGroups{nullptr};

// Ends every converter's group that is noted, and any converter's process that notes itself
// later. Safe in a signal handler and after a fork.
void endConverters(SharedGroups &area) {
    // Said before the slots are read: a converter's process that notes itself after this sees it
    // and ends, one that noted itself before is found here.
    area.ending.store(1);
    for (std::atomic<int> &group : area.groups) {
        // Taken from its slot, so the handler and the watcher never both end the same group
        // (whose id might have been given to another by then).
        int id = group.load();
        if (id > 0 && group.compare_exchange_strong(id, kFree)) ::kill(-id, SIGKILL);
    }
}

// The program's arguments, which the watcher blanks in its own copy of them.
int argumentCount = 0;
char **arguments = nullptr;

// The watcher's name, in place of the program's: a kill of the program by its name (its
// process name, or a pattern matched against it or against its command line) must not reach it.
constexpr char kWatcherName[] = "quillmaze-watch";  // at most 15 characters, as the system keeps

void nameWatcher() {
    ::prctl(PR_SET_NAME, kWatcherName);
    if (!arguments) return;
    for (int i = 0; i < argumentCount; ++i) {
        char *argument = arguments[i];
        if (!argument) continue;
        const size_t length = std::strlen(argument);
        std::memset(argument, 0, length);
        // The first argument's room takes the name where it fits.
        if (i == 0 && length >= sizeof kWatcherName - 1) std::memcpy(argument, kWatcherName, sizeof kWatcherName - 1);
    }
}

// The converters must end with the program however it ends, also when no handler of its own can
// run: SIGKILL, SIGQUIT, a crash. A process of its own, forked when the first converter starts,
// shares the slots and waits on a pipe whose only writing end the program holds; the system
// closes that end when the program ends, the watcher's read returns, and it ends the converters'
// groups. (A converter's own death signal cannot do this alone: the processes a converter starts
// do not inherit it.) Only calls that are safe after a fork run in the watcher.
void startWatcher(SharedGroups &area) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        // Neither a key at the terminal (Ctrl-C, Ctrl-\), which signals the program's group,
        // nor a signal to the program's processes ends it before the program.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) ::sigaction(signal, &ignore, nullptr);
        ::setpgid(0, 0);
        nameWatcher();
        // Nothing else of the program's is kept open: not its output, which a caller may read
        // to its end, nor its lock file, nor the pipe's writing end.
        const int in = ends[0];
        if ((in > 0 && ::close_range(0, unsigned(in - 1), 0) != 0) || ::close_range(unsigned(in + 1), ~0U, 0) != 0) {
            // A kernel without close_range: each descriptor the process may hold.
            rlimit limit{};
            const int top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < rlim_t(INT_MAX)
                                ? int(limit.rlim_cur)
                                : 65536;
            for (int fd = 0; fd < top; ++fd)
                if (fd != in) ::close(fd);
        }
        char byte;
        while (::read(in, &byte, 1) < 0 && errno == EINTR) {
        }
        endConverters(area);
        ::_exit(0);
    }
    ::close(ends[0]);
    // The writing end stays open, unused, for the program's life (and is closed in every
    // program it starts).
    if (watcher < 0) ::close(ends[1]);
}

// Made once, on the first converter's start (before its fork), and kept for the program's life.
SharedGroups *groupsArea() {
    static SharedGroups *const area = [] {
        void *memory =
            ::mmap(nullptr, sizeof(SharedGroups), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return static_cast<SharedGroups *>(nullptr);
        auto *made = new (memory) SharedGroups{};  // anonymous memory comes zeroed: every slot free
        sharedGroups.store(made);
        startWatcher(*made);
        return made;
    }();
    return area;
}

// The program's own process: a converter's process, between its fork and its start, has the same
// handler and must not clean up the program's files.
std::atomic<pid_t> programId{0};

struct FileSlot {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 holds a path
    char path[PATH_MAX];
};
FileSlot files[kFiles];

std::atomic<bool> workFolderNoted{false};
char workFolder[PATH_MAX];

FileSlot lockFile;
std::atomic<int> lockFd{-1};

// Whether the noted lock file may go: this process holds its lock (or can take it, as for a file
// it has just made), and its name still leads to it, not to a file another copy has made since.
bool lockFileIsOurs() {
    const int fd = lockFd.load();
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(lockFile.path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

static_assert(std::atomic<int>::is_always_lock_free);  // also across processes

// Where the program stands for the handler: at work, putting a file in place (a signal then
// waits until it is placed), done once a file is placed (a signal then changes nothing), or being
// ended by a signal.
enum RunState : int { kAtWork, kPlacing, kPlaced, kEnding };
std::atomic<int> runState{kAtWork};
std::atomic<int> heldSignal{0};  // one that came while a file was placed
std::atomic<bool> finishOncePlaced{false};

extern "C" void onInterrupt(int signal) {
    const int savedErrno = errno;  // the interrupted code may be about to read it
    const pid_t self = ::getpid();
    if (programId.load() == self) {
        int state = kAtWork;
        if (!runState.compare_exchange_strong(state, kEnding)) {
            if (state == kPlacing) heldSignal.store(signal);
            if (state == kPlacing || state == kPlaced) {
                errno = savedErrno;
                return;
            }
            // Ending already, on another thread: this one ends the program as well.
        }
        if (SharedGroups *area = sharedGroups.load()) endConverters(*area);
        for (FileSlot &file : files)
            if (file.state.load() == 2) ::unlink(file.path);
        if (workFolderNoted.load()) ::rmdir(workFolder);  // only when empty
        if (lockFile.state.load() == 2 && lockFileIsOurs()) ::unlink(lockFile.path);
    }
    // Ends the program as the signal itself would, so the caller sees the usual status.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);  // delivered once the handler returns
    errno = savedErrno;
}

}  // namespace

void InstallHandlers(int argc, char **argv) {
    programId.store(::getpid());
    argumentCount = argc;
    arguments = argv;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Each of them waits while one is handled: the cleanup runs once.
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) {
        // A signal the caller ignored (a run in the background of a shell, SIGHUP under nohup)
        // stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool PlaceFile(const std::function<bool()> &place) {
    int state = kAtWork;
    if (!runState.compare_exchange_strong(state, kPlacing)) {
        // A signal is ending the program: nothing is placed any more.
        if (state == kEnding)
            for (;;) ::pause();
        return place();  // placed already: the run finishes whatever comes
    }
    const bool placed = place();
    if (placed && finishOncePlaced.load()) {
        runState.store(kPlaced);
        return true;
    }
    runState.store(kAtWork);
    // What came meanwhile is handled now, as it would have been.
    if (const int held = heldSignal.exchange(0)) ::raise(held);
    return placed;
}

void FinishOncePlaced() { finishOncePlaced.store(true); }

void NoteWorkFolder(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= PATH_MAX || workFolderNoted.load()) return;
    std::memcpy(workFolder, name.constData(), size_t(name.size()) + 1);
    workFolderNoted.store(true);
}

ConverterNoted::ConverterNoted() {
    SharedGroups *area = groupsArea();
    if (!area) return;
    for (int i = 0; i < kGroups; ++i) {
        int free = kFree;
        if (area->groups[i].compare_exchange_strong(free, kStarting)) {
            slot_ = i;
            return;
        }
    }
}

ConverterNoted::~ConverterNoted() {
    if (slot_ >= 0) sharedGroups.load()->groups[slot_].store(kFree);
}

void ConverterNoted::noteInChild() const {
    // Its own process group, so that ending it ends whatever the converter starts as well.
    ::setpgid(0, 0);
    SharedGroups *area = sharedGroups.load();
    if (slot_ < 0 || !area) return;
    area->groups[slot_].store(int(::getpid()));
    // Read after the group is written: a handler that began before the write is seen here.
    if (area->ending.load() != 0) ::_exit(127);
}

LockFileNoted::LockFileNoted(const QString &path, int fd) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= PATH_MAX) return;
    int free = 0;
    if (!lockFile.state.compare_exchange_strong(free, 1)) return;
    std::memcpy(lockFile.path, name.constData(), size_t(name.size()) + 1);
    lockFd.store(fd);
    lockFile.state.store(2);
    noted_ = true;
}

LockFileNoted::~LockFileNoted() {
    if (noted_) lockFile.state.store(0);
}

TemporaryFileNoted::TemporaryFileNoted(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= PATH_MAX) return;
    for (int i = 0; i < kFiles; ++i) {
        int free = 0;
        if (files[i].state.compare_exchange_strong(free, 1)) {
            std::memcpy(files[i].path, name.constData(), size_t(name.size()) + 1);
            files[i].state.store(2);
            slot_ = i;
            return;
        }
    }
}

TemporaryFileNoted::~TemporaryFileNoted() {
    if (slot_ >= 0) files[slot_].state.store(0);
}

}  // namespace quill::interrupt
