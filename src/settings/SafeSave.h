// Saving a whole file the user named. The text goes to a temporary file beside the target and
// replaces it only once everything is written, so a failed save leaves the old file as it was; a
// save that fails, also by an exception, removes the temporary file, and so does a signal that
// ends the program meanwhile (Ctrl-C, SIGTERM, SIGHUP). One left by a program killed outright is
// removed by the next save of the same file. A replaced file keeps its permissions, and its owner
// and group where this user may give them.
// Only a regular file is ever replaced: a rename over a device, a pipe or a socket would put a
// plain file in its place (for /dev/null, run as root, the whole system would feel it).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>

class QIODevice;

namespace quill {

// Why a save must not go to `path`: it exists and, symbolic links followed, is not a regular
// file ("/dev/null is a device, not a regular file"), or it is or would be a file of the kernel's
// ("/proc/self/environ is a file of the kernel's proc file system, not a file on a disk"). Empty
// when a save may create or replace it.
QString NotRegularFileReason(const QString &path);

// Why a save to `path` would fail, as far as that shows before anything is written: the reason
// NotRegularFileReason gives, an existing file that is not writable, or a folder to hold it that
// is missing, no folder or not writable, in the words the save itself would then use ("No such
// file or directory", "Not a directory", "Permission denied"). Empty when none shows.
QString SaveRefusalReason(const QString &path);

// Writes `bytes` whole to `path`. False on any failure, with the reason in `error` when given;
// a path refused by NotRegularFileReason is left untouched.
bool SaveWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same for a text and the text that follows it, written as UTF-8 (the bytes of toUtf8()) in
// pieces as they are encoded: a large page is never held a second time as bytes.
bool SaveWholeText(const QString &path, QStringView text, QStringView tail = {}, QString *error = nullptr);
// The same with `write` putting the content into the open save file; false from it cancels the
// save and leaves the old file as it was, and so does a standard exception it throws (memory that
// ran out while the content was made), which the save reports as its reason.
bool SaveWholeWith(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error = nullptr);

namespace testing {
// Runs in every save just before the content is written, with the open save file; what it
// throws counts as thrown by the write. Empty: nothing (the default).
void SetSaveFault(std::function<void(QIODevice &)> fault);
}  // namespace testing

}  // namespace quill
