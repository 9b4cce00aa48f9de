// Saving a whole file the user named. The text goes to a temporary file beside the target and
// replaces it only once everything is written, so a failed save leaves the old file as it was; a
// signal that ends the program meanwhile (Ctrl-C, SIGTERM, SIGHUP) removes the temporary file.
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
// file ("/dev/null is a device, not a regular file"). Empty when a save may create or replace it.
QString NotRegularFileReason(const QString &path);

// Writes `bytes` whole to `path`. False on any failure, with the reason in `error` when given;
// a path refused by NotRegularFileReason is left untouched.
bool SaveWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// The same for a text and the text that follows it, written as UTF-8 (the bytes of toUtf8()) in
// pieces as they are encoded: a large page is never held a second time as bytes.
bool SaveWholeText(const QString &path, QStringView text, QStringView tail = {}, QString *error = nullptr);
// The same with `write` putting the content into the open save file; false from it cancels the
// save and leaves the old file as it was.
bool SaveWholeWith(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error = nullptr);

}  // namespace quill
