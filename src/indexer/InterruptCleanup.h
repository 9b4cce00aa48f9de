// What the program leaves behind when Ctrl-C or SIGTERM ends it: nothing. The converters it
// runs live in process groups of their own, which a signal to the program does not reach, and a
// downloaded document waits in the runtime folder while it is converted. Both are noted here
// while they exist; on SIGINT or SIGTERM the handler ends the converters' groups, removes the
// files, and the program then ends as the signal would have ended it.
#pragma once

#include <QString>
#include <QtGlobal>

namespace quill::interrupt {

// Installs the handler for SIGINT and SIGTERM; once, at the start of the program.
void InstallHandlers();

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
