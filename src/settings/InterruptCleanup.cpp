#include "settings/InterruptCleanup.h"

#include <QFile>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace quill::interrupt {

namespace {

// Fixed slots, so the handler reads them without a lock or an allocation. A converter runs at a
// time, a document is downloaded and a page saved at a time; the room to spare covers the
// helpers' own runs.
constexpr int kGroups = 16;
constexpr int kFiles = 8;

std::atomic<int> groups[kGroups];  // process group ids; 0: free

struct FileSlot {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 holds a path
    char path[PATH_MAX];
};
FileSlot files[kFiles];

std::atomic<bool> workFolderNoted{false};
char workFolder[PATH_MAX];

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onInterrupt(int signal) {
    for (std::atomic<int> &group : groups) {
        const int id = group.load();
        if (id > 0) ::kill(-id, SIGKILL);
    }
    for (FileSlot &file : files)
        if (file.state.load() == 2) ::unlink(file.path);
    if (workFolderNoted.load()) ::rmdir(workFolder);  // only when empty
    // Ends the program as the signal itself would, so the caller sees the usual status.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

}  // namespace

void InstallHandlers() {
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

void NoteWorkFolder(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= PATH_MAX || workFolderNoted.load()) return;
    std::memcpy(workFolder, name.constData(), size_t(name.size()) + 1);
    workFolderNoted.store(true);
}

ConverterNoted::ConverterNoted(qint64 groupLeader) {
    if (groupLeader <= 0 || groupLeader > INT_MAX) return;
    for (int i = 0; i < kGroups; ++i) {
        int free = 0;
        if (groups[i].compare_exchange_strong(free, int(groupLeader))) {
            slot_ = i;
            return;
        }
    }
}

ConverterNoted::~ConverterNoted() {
    if (slot_ >= 0) groups[slot_].store(0);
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
