#include "settings/RegularFile.h"

#include "settings/OsWrappers.h"

#include "settings/SettingsStore.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

QString kindProblem(const struct stat &st) {
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return QStringLiteral("a folder, not a file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("a device, not a regular file");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("a pipe, not a regular file");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("a socket, not a regular file");
    return QStringLiteral("not a regular file");
}

QString statProblem(const struct stat &st, qint64 maxBytes) {
    QString problem = kindProblem(st);
    if (problem.isEmpty() && st.st_size > maxBytes) problem = QStringLiteral("larger than ") + userSettings::SizeLimitText(maxBytes);
    return problem;
}

}  // namespace

QString UnreadableFileReason(const QString &path, qint64 maxBytes) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("the file cannot be found");
    return statProblem(st, maxBytes);
}

bool LookedAtUnlinkedFile(const QString &path, qint64 maxBytes, QString *why) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    *why = statProblem(st, maxBytes);
    return true;
}

int OpenRegularFile(const QString &path, qint64 maxBytes, QString *why, qint64 *size, LookFirst look) {
    const auto fail = [&](const QString &reason) {
        if (why) *why = reason;
        return -1;
    };
    // Looked at before it is opened: opening some devices already does something.
    if (look == LookFirst::Yes) {
        const QString problem = UnreadableFileReason(path, maxBytes);
        if (!problem.isEmpty()) return fail(problem);
    }
    // Not blocking, so a pipe put in the file's place meanwhile cannot hold the open either.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(QStringLiteral("the file cannot be opened"));
    struct stat st {};
    const QString opened = ::fstat(fd, &st) != 0 ? QStringLiteral("the file cannot be read") : statProblem(st, maxBytes);
    if (!opened.isEmpty()) {
        ::close(fd);
        return fail(opened);
    }
    if (size) *size = st.st_size;
    if (why) why->clear();
    return fd;
}

bool ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *why, LookFirst look) {
    bytes->resize(0);  // its storage is reused when it is its own and large enough
    const auto fail = [&](const QString &reason) {
        if (why) *why = reason;
        bytes->clear();
        return false;
    };
    QString opened;
    qint64 size = 0;
    const int fd = OpenRegularFile(path, maxBytes, &opened, &size, look);
    if (fd < 0) return fail(opened);
    {
        // The file may grow while it is read: one byte past the limit is enough to know.
        const qsizetype expected = qsizetype(qMin<qint64>(size, maxBytes) + 1);
        // A buffer too small is replaced, not grown: growing would copy its old bytes for nothing.
        if (bytes->capacity() < expected) *bytes = QByteArray();
        bytes->resize(expected);
        os::AdviseHugePages(bytes->constData(), bytes->size());
        qsizetype got = 0;
        while (true) {
            if (got == bytes->size()) {
                if (got > maxBytes) break;
                bytes->resize(qsizetype(qMin<qint64>(qint64(got) * 2 + 4096, maxBytes + 1)));
            }
            const ssize_t n = ::read(fd, bytes->data() + got, size_t(bytes->size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                opened = QStringLiteral("the file cannot be read");
                break;
            }
            if (n == 0) break;
            got += n;
        }
        bytes->resize(got);
        if (opened.isEmpty() && got > maxBytes) opened = QStringLiteral("larger than ") + userSettings::SizeLimitText(maxBytes);
    }
    ::close(fd);
    if (!opened.isEmpty()) return fail(opened);
    if (why) why->clear();
    return true;
}

}  // namespace quill
