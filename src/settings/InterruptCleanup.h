// What the program leaves behind when Ctrl-C, SIGTERM or SIGHUP (a closed terminal or SSH
// connection) ends it: nothing. The converters it runs live in process groups of their own, which
// a signal to the program does not reach; a downloaded document waits in the work folder while it
// is converted, a page being saved is written under a temporary name beside its own, and the
// one-copy lock file lies in the runtime folder. All are noted here while they exist; on one of
// these signals the handler ends the converters' groups, removes the files, the work folder when
// that is left empty and then the lock file, and the program then ends as the signal would have
// ended it.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace quill::interrupt {

// Installs the handler for SIGINT, SIGTERM and SIGHUP; once, at the start of the program. With
// the program's arguments, the converters' watcher (see ConverterNoted) blanks its copy of them.
void InstallHandlers(int argc = 0, char **argv = nullptr);

// Puts a finished file in place with `place` (a rename; true when it took place). A signal that
// comes meanwhile waits until `place` is done: the file is then either not yet in place and the
// signal ends the program as before, or in place. In place, a run that finishes once its file is
// placed (FinishOncePlaced) is no longer ended by Ctrl-C, SIGTERM or SIGHUP: its work is done, and
// it ends as it would have (its lock removed, status 0). Elsewhere the signal is then handled.
bool PlaceFile(const std::function<bool()> &place);
// For a run whose work is done once a file is placed: the command-line run and its page.
void FinishOncePlaced();

// The work folder, removed by the handler when nothing is left in it; noted once, before the
// program starts its threads.
void NoteWorkFolder(const QString &path);

// Notes a converter's process group while the object lives, from before the converter can run.
// The object is made before the converter's process is; the process, between its fork and its
// start of the converter, calls noteInChild, which puts it in a process group of its own and
// writes that group where the program's handler finds it (memory the two processes share). A
// signal at any moment thus either finds the group and ends it, or makes the process end before
// the converter runs: no converter outlives the program. The first such object also starts a
// watcher, a process that ends the noted groups in the same way once the program has ended
// without its handler (SIGKILL, SIGQUIT, a crash). The watcher has a name of its own
// ("quillmaze-watch", and no arguments), so that a kill of the program by its name or its command
// line (pkill -9 quillapp, killall quillapp, pkill -f) leaves it to do its work.
class ConverterNoted {
public:
    ConverterNoted();
    ~ConverterNoted();
    ConverterNoted(const ConverterNoted &) = delete;
    ConverterNoted &operator=(const ConverterNoted &) = delete;

    // In the converter's process after its fork, before the converter runs: only calls that are
    // safe there (no allocation, no lock). Ends the process when the program is being ended.
    void noteInChild() const;

private:
    int slot_ = -1;
};

// Notes the one-copy lock file, open on `fd`, while the object lives (one at a time); noted from
// the moment the file is opened, before it is locked and written, so that no signal finds it
// unknown. The handler removes it only when this process holds (or can take) its lock and its
// name still leads to it, never a file another copy holds; and last, once the converters are
// ended and the other files gone, so that no next copy starts while this one still cleans up.
// The lock is held until the program has ended.
class LockFileNoted {
public:
    LockFileNoted(const QString &path, int fd);
    ~LockFileNoted();
    LockFileNoted(const LockFileNoted &) = delete;
    LockFileNoted &operator=(const LockFileNoted &) = delete;

private:
    bool noted_ = false;
};

// Notes a temporary file while the object lives.
class TemporaryFileNoted {
public:
    explicit TemporaryFileNoted(const QString &path);
    ~TemporaryFileNoted();
    TemporaryFileNoted(const TemporaryFileNoted &) = delete;
    TemporaryFileNoted &operator=(const TemporaryFileNoted &) = delete;

private:
    int slot_ = -1;
};

}  // namespace quill::interrupt
