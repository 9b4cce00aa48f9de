#include "settings/SafeSave.h"

#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"
#include "settings/RegularFile.h"
#include "settings/TextRoutines.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cctype>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

QString NotRegularFileReason(const QString &path) {
    if (path.isEmpty()) return QStringLiteral("no file name was given");
    struct stat st {};
    // stat follows symbolic links; a link to nothing is created as a new file.
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (!exists || S_ISREG(st.st_mode)) {
        // The kernel's files (/proc, /sys) look regular, but the kernel makes up what they hold:
        // nothing written there is kept, and the save's temporary file beside one cannot be made,
        // for a reason ("No such file or directory") that would say nothing of why.
        const QString kernel = KernelPathReason(exists ? path : QFileInfo(path).absolutePath());
        if (kernel.isEmpty()) return {};
        return exists ? path + QStringLiteral(" is ") + kernel + QStringLiteral(", not a file on a disk")
                      : path + QStringLiteral(" would be ") + kernel + QStringLiteral(", not a file on a disk");
    }
    QString kind = QStringLiteral("a special file");
    if (S_ISDIR(st.st_mode)) kind = QStringLiteral("a folder");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) kind = QStringLiteral("a device");
    else if (S_ISFIFO(st.st_mode)) kind = QStringLiteral("a pipe");
    else if (S_ISSOCK(st.st_mode)) kind = QStringLiteral("a socket");
    return path + QStringLiteral(" is ") + kind + QStringLiteral(", not a regular file");
}

namespace {

// What a save names its temporary file: the target's name, this mark and six random letters or
// digits. The mark is what tells a temporary left by a run that was killed outright (SIGKILL, a
// power cut) from a file of the user's own such as "search.html.backup".
constexpr QLatin1StringView kTemporaryMark(".quillmaze-");
constexpr int kRandomLength = 6;

std::function<void(QIODevice &)> &saveFault() {
    static std::function<void(QIODevice &)> fault;
    return fault;
}

// The file a save replaces: behind symbolic links, the file they lead to (one that does not
// exist yet is created), so a link stays a link and its target gets the new content.
QString finalTarget(const QString &path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

bool isTemporaryNameOf(const QString &name, const QString &targetName) {
    const qsizetype stem = targetName.size() + kTemporaryMark.size();
    if (name.size() != stem + kRandomLength || !name.startsWith(targetName) ||
        QStringView(name).sliced(targetName.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    for (QChar c : QStringView(name).sliced(stem))
        if (c.unicode() > 127 || !std::isalnum(int(c.unicode()))) return false;
    return true;
}

// A save holds an exclusive lock on its temporary file for as long as it exists under that name;
// the system lets go of it when the process ends, however it ends. A temporary beside `target`
// that nobody holds is what a run killed before it could clean up left: this removes each that
// is a regular file of this user. A file system without locks keeps them all.
void removeAbandonedTemporaries(const QString &target) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath(), name = info.fileName();
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        if (!isTemporaryNameOf(it.fileName(), name)) continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + it.fileName());
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, still {};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &still) == 0 &&
            still.st_dev == named.st_dev && still.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// A new file beside `target`, named after it with six random characters; open for writing and
// locked (see removeAbandonedTemporaries), its name noted for the clean-up on a signal before it
// exists, so there is no moment a signal could leave it behind. -1 on failure, with the reason in
// `error`.
int createBeside(const QString &target, mode_t mode, QString *name,
                 std::optional<interrupt::TemporaryFileNoted> *noted, QString *error) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = target + kTemporaryMark;
        for (int i = 0; i < kRandomLength; ++i)
            candidate += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
        noted->emplace(candidate);
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Another save of the same page may have taken it for abandoned between the open and
            // the lock, and removed it: then a new name.
            struct stat st {};
            if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            *name = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            *error = os::SystemErrorText(errno);
            break;
        }
    }
    noted->reset();
    if (error->isEmpty()) *error = QStringLiteral("no free name for a temporary file beside it");
    return -1;
}

// Why a save may not replace `target`, the file `path` leads to: the reason NotRegularFileReason
// gives, or an existing file that is not writable. `existing` gets the status of one that exists.
QString refusalOf(const QString &path, const QString &target, struct stat *existing, bool *exists) {
    QString reason = NotRegularFileReason(path);
    *exists = reason.isEmpty() && ::stat(QFile::encodeName(target).constData(), existing) == 0;
    if (reason.isEmpty() && *exists && !QFileInfo(target).isWritable())
        reason = QStringLiteral("Existing file %1 is not writable").arg(target);
    return reason;
}

// Gives the new file `fd` the owner and group of the file it replaces, as far as this user may:
// root rebuilding a page the web server's user owns leaves it to that user. Anyone else may only
// hand a file to a group of their own, or to none.
void takeOwnerOf(int fd, const struct stat &existing) {
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) return;
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 && ::fchown(fd, uid_t(-1), existing.st_gid) != 0) {
        // Neither is this user's to give: the new file stays this user's, as any new file is.
    }
}

// What the save's content threw, as the reason the save failed.
QString thrownReason(const std::exception &e) {
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return QStringLiteral("there was not enough memory to write it");
    return QStringLiteral("it could not be written (%1)").arg(QString::fromLocal8Bit(e.what()));
}

}  // namespace

namespace testing {
void SetSaveFault(std::function<void(QIODevice &)> fault) { saveFault() = std::move(fault); }
}  // namespace testing

QString SaveRefusalReason(const QString &path) {
    const QString target = finalTarget(path);
    struct stat existing {};
    bool exists = false;
    if (QString reason = refusalOf(path, target, &existing, &exists); !reason.isEmpty()) return reason;
    // The new file is made in the target's folder and renamed over it there: the folder must be
    // one this user can search and write. The reason is the one the making of the file would give;
    // the folder is named as the save names it, so a relative name is taken from the current
    // folder even where its absolute path leads elsewhere (a folder mounted over it).
    const QByteArray folder = QFile::encodeName(QFileInfo(target).path());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) return os::SystemErrorText(errno);
    if (!S_ISDIR(st.st_mode)) return os::SystemErrorText(ENOTDIR);
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) return os::SystemErrorText(errno);
    return {};
}

bool SaveWholeWith(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error) {
    const QString target = finalTarget(path);
    struct stat existing {};
    bool exists = false;
    QString reason = refusalOf(path, target, &existing, &exists);
    if (!reason.isEmpty()) {
        if (error) *error = reason;
        return false;
    }
    removeAbandonedTemporaries(target);
    // The content goes to a file of its own beside the target, which then takes the target's
    // place in one step: until then the old file is whole, and afterwards the new one. A new
    // file gets the usual permissions, a replaced one keeps those it had, and its owner and group
    // where this user may give them.
    QString temporary;
    std::optional<interrupt::TemporaryFileNoted> noted;
    const int fd = createBeside(target, exists ? 0600 : 0666, &temporary, &noted, &reason);
    if (fd < 0) {
        if (error) *error = reason;
        return false;
    }
    // The temporary file goes on every way out but the rename, an exception included; the lock
    // is held through a second descriptor until then, so closing the first (which reports a
    // failed write on some file systems) does not let another save take it for abandoned.
    bool renamed = false;
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto cleanUp = qScopeGuard([&] {
        if (!renamed) ::unlink(QFile::encodeName(temporary).constData());
        if (held >= 0) ::close(held);
    });
    bool ok = true;
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    if (exists) takeOwnerOf(fd, existing);
    if (exists && ::fchmod(fd, existing.st_mode & 0777) != 0) {
        reason = os::SystemErrorText(errno);
        ok = false;
    }
    if (ok) {
        QFile file;
        // Unbuffered, so a short write (a full disk) shows in write()'s count.
        ok = file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        bool thrown = false;
        try {
            if (ok && saveFault()) saveFault()(file);
            ok = ok && write(file);
        } catch (const std::exception &e) {
            // Memory that ran out while the content was made, on this thread or a helper's: the
            // save fails as a failed write does, and the old file stays.
            reason = thrownReason(e);
            ok = false;
            thrown = true;
        } catch (...) {
            file.close();
            ::close(fd);
            throw;
        }
        // The device's own reason when it gave one; a short write gives none.
        if (!ok && !thrown)
            reason = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("it could not be written whole (the disk may be full)");
        file.close();
    }
    if (ok) ::fsync(fd);  // on the disk where the file system can; the rename follows either way
    if (::close(fd) != 0 && ok) {
        reason = os::SystemErrorText(errno);
        ok = false;
    }
    // In one step that a signal does not split from what the program makes of it.
    if (ok && !interrupt::PlaceFile([&] {
            if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
                return true;
            reason = os::SystemErrorText(errno);
            return false;
        }))
        ok = false;
    renamed = ok;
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
