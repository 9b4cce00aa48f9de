#include "settings/SafeSave.h"

#include "settings/InterruptCleanup.h"
#include "settings/TextRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

QString NotRegularFileReason(const QString &path) {
    if (path.isEmpty()) return QStringLiteral("no file name was given");
    struct stat st {};
    // stat follows symbolic links; a link to nothing is created as a new file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    QString kind = QStringLiteral("a special file");
    if (S_ISDIR(st.st_mode)) kind = QStringLiteral("a folder");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) kind = QStringLiteral("a device");
    else if (S_ISFIFO(st.st_mode)) kind = QStringLiteral("a pipe");
    else if (S_ISSOCK(st.st_mode)) kind = QStringLiteral("a socket");
    return path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file");
}

namespace {

// The file a save replaces: behind symbolic links, the file they lead to (one that does not
// exist yet is created), so a link stays a link and its target gets the new content.
QString finalTarget(const QString &path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The system's reason; the caller names the file.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A new file beside `target`, named after it with six random characters; open for writing, its
// name noted for the clean-up on a signal before it exists, so there is no moment a signal could
// leave it behind. -1 on failure, with the reason in `error`.
int createBeside(const QString &target, mode_t mode, QString *name,
                 std::optional<interrupt::TemporaryFileNoted> *noted, QString *error) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = target + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            candidate += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
        noted->emplace(candidate);
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            *error = systemError(errno);
            break;
        }
    }
    noted->reset();
    if (error->isEmpty()) *error = QStringLiteral("no free name for a temporary file beside it");
    return -1;
}

}  // namespace

bool SaveWholeWith(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error) {
    QString reason = NotRegularFileReason(path);
    const QString target = finalTarget(path);
    struct stat existing {};
    const bool exists = reason.isEmpty() && ::stat(QFile::encodeName(target).constData(), &existing) == 0;
    if (reason.isEmpty() && exists && !QFileInfo(target).isWritable())
        reason = QStringLiteral("Existing file %1 is not writable").arg(target);
    if (!reason.isEmpty()) {
        if (error) *error = reason;
        return false;
    }
    // The content goes to a file of its own beside the target, which then takes the target's
    // place in one step: until then the old file is whole, and afterwards the new one. A new
    // file gets the usual permissions, a replaced one keeps those it had.
    QString temporary;
    std::optional<interrupt::TemporaryFileNoted> noted;
    const int fd = createBeside(target, exists ? 0600 : 0666, &temporary, &noted, &reason);
    bool ok = fd >= 0;
    if (ok && exists && ::fchmod(fd, existing.st_mode & 0777) != 0) {
        reason = systemError(errno);
        ok = false;
    }
    if (ok) {
        QFile file;
        // Unbuffered, so a short write (a full disk) shows in write()'s count.
        ok = file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) &&
             write(file);
        // The device's own reason when it gave one; a short write gives none.
        if (!ok)
            reason = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("it could not be written whole (the disk may be full)");
        file.close();
    }
    if (ok) ::fsync(fd);  // on the disk where the file system can; the rename follows either way
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        reason = systemError(errno);
        ok = false;
    }
    if (ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        reason = systemError(errno);
        ok = false;
    }
    if (!ok && fd >= 0) ::unlink(QFile::encodeName(temporary).constData());
    if (!ok && error) *error = reason;
    return ok;
}

bool SaveWholeFile(const QString &path, const QByteArray &bytes, QString *error) {
    return SaveWholeWith(path, [&](QIODevice &file) { return file.write(bytes) == bytes.size(); }, error);
}

bool SaveWholeText(const QString &path, QStringView text, QStringView tail, QString *error) {
    return SaveWholeWith(
        path, [&](QIODevice &file) { return text::WriteUtf8(file, text) && text::WriteUtf8(file, tail); },
        error);
}

}  // namespace quill
