// What the program leaves behind when Ctrl-C, SIGTERM or SIGHUP (a closed terminal or SSH
// connection) ends it: nothing. The converters it runs live in process groups of their own, which
// a signal to the program does not reach; a downloaded document waits in the work folder while it
// is converted, and a page being saved is written under a temporary name beside its own. All are
// noted here while they exist; on one of these signals the handler ends the converters' groups,
// removes the files and the work folder when that is left empty, and the program then ends as the
// signal would have ended it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace quill::interrupt {

// Installs the handler for SIGINT, SIGTERM and SIGHUP; once, at the start of the program.
void InstallHandlers();

// The work folder, removed by the handler when nothing is left in it; noted once, before the
// program starts its threads.
void NoteWorkFolder(const QString &path);

// Notes a converter's process group (its leader's id) while the object lives.
class ConverterNoted {
public:
    explicit ConverterNoted(qint64 groupLeader);
    ~ConverterNoted();
    ConverterNoted(const ConverterNoted &) = delete;
    ConverterNoted &operator=(const ConverterNoted &) = delete;

private:
    int slot_ = -1;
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
