// Reading a local file whose name came from outside (a link of a crawled page, a template path):
// only a regular file is read, symbolic links followed, and never more than a limit. A pipe would
// hold the reader for ever, a device such as /dev/zero would fill the memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace quill {

// A local file's name is bytes, which need not be UTF-8. A name that is no UTF-8 is held in a
// QString with each byte that is part of no UTF-8 character as the lone surrogate U+DC00 + the
// byte, which no text holds, so the name comes back to the same bytes. The functions of this
// header that take a path take it so.
// The bytes of the file name `path`.
QByteArray LocalFileName(const QString &path);
// A file name's bytes as a QString, each byte that is part of no UTF-8 character held as above.
QString FileNameFromBytes(QByteArrayView bytes);
// Whether `path` holds bytes that are part of no UTF-8 character.
bool HoldsRawBytes(const QString &path);
// `path` with each such byte written as "%XX" (upper-case hexadecimal, from 80 on), as a link to
// the file names it. A "?" of the name, which would begin a query, is written "%3F", and a "%"
// that would read as such an escape, as "%25" or as "%3F" is written "%25", so each name has a
// spelling of its own: "caf\xE9.html" is "caf%E9.html", a file named "caf%E9.html" is
// "caf%25E9.html", "why?.html" is "why%3F.html". Any other "%" stays as it is ("pct%41.html").
QString RawBytesEscaped(const QString &path);
// `path` with each such byte shown as the replacement character, for a title.
QString RawBytesShown(const QString &path);
// `path` with each such byte written "\xE9", as the shell's printf takes it: for a message that
// names the file a user must find.
QString RawBytesWritten(const QString &path);

// A file's identity: the device and inode it lives on. Two names, hard links among them, of one
// file share it. Zero when unknown.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known() const { return device != 0 || inode != 0; }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The name of one of the kernel's own file systems (whose files the kernel makes up as they are
// read: /proc, /sys and the like), told by its statfs() type; null when it is none of them.
const char *KernelFileSystemName(unsigned long fileSystemType);

// Why the open file `fd` is not to be read: it lives on one of the kernel's own file systems or
// is a file of /dev. Judged on the descriptor itself, so neither a bind mount over a file of the
// site nor a name swapped after it was looked at lets such a file through. Empty when it may be.
QString KernelFileReason(int fd);
// The same for the file or folder `path` names, symbolic links followed; empty also when it
// cannot be looked at. For a file about to be written, where the descriptor is not there yet.
QString KernelPathReason(const QString &path);

// Why `path` is not to be read: missing ("the file cannot be found"), not to be looked at ("the
// file cannot be reached: " and the system's reason), not a regular file, or larger
// than maxBytes; empty when it may be. Only looks, never opens. `identity`, when given, gets the
// file's when it exists.
QString UnreadableFileReason(const QString &path, qint64 maxBytes, FileIdentity *identity = nullptr);

// What a look at `path` itself, not following a symbolic link, says of it: whether it names a
// file that is no symbolic link, and when it does, UnreadableFileReason's answer in `why`. A
// file found so needs no second look before it is opened. `error`, when given, gets the
// system's error number when the look failed, 0 when it did not (a symbolic link).
bool LookedAtUnlinkedFile(const QString &path, qint64 maxBytes, QString *why, FileIdentity *identity = nullptr,
                          int *error = nullptr);

// Whether OpenRegularFile and ReadRegularFile look at the path before they open it. They always
// look at what they opened.
enum class LookFirst { Yes, AlreadyDone };

// Opens a regular file of at most maxBytes for reading, without blocking and without following
// it past its look: the descriptor (the caller closes it), or -1 with the reason in why when the
// file is missing, is no regular file (also when it was swapped for one between the look and
// the open), is larger, is a file of the kernel's (KernelFileReason, judged on the descriptor),
// or cannot be opened ("the file cannot be opened: " and the system's reason). `size` gets the file's size when it opens.
int OpenRegularFile(const QString &path, qint64 maxBytes, QString *why = nullptr, qint64 *size = nullptr,
                    LookFirst look = LookFirst::Yes);

// Reads the whole of a regular file of at most maxBytes into bytes. False with the reason (for
// the user) in why when the file is missing, is no regular file (also when it was swapped for
// one between the look and the read), is larger, is a file of the kernel's, or cannot be read.
// The storage bytes already has is reused, so a reader of many files can keep one buffer.
bool ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *why = nullptr,
                     LookFirst look = LookFirst::Yes);

}  // namespace quill
