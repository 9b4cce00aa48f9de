#include "settings/RegularFile.h"

#include "settings/OsWrappers.h"

#include "settings/SettingsStore.h"

#include <QFile>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

void noteIdentity(const struct stat &st, FileIdentity *identity) {
    if (identity) *identity = {st.st_dev, st.st_ino};
}

// The device of /dev when it is a file system of its own (the kernel's devtmpfs), else none: a
// /dev that is a plain folder of the root file system says nothing of a file's device.
const std::optional<dev_t> &devFileSystem() {
    static const std::optional<dev_t> device = []() -> std::optional<dev_t> {
        struct stat dev {}, root {};
        if (::stat("/dev", &dev) != 0 || ::stat("/", &root) != 0 || dev.st_dev == root.st_dev) return std::nullopt;
        return dev.st_dev;
    }();
    return device;
}

// The length of the UTF-8 character at the start of `b` (n bytes), or 0 when none starts there:
// no overlong form, no surrogate, nothing past U+10FFFF.
int utf8Length(const uchar *b, qsizetype n) {
    if (b[0] < 0x80) return 1;
    int len = 0;
    char32_t least = 0, c = 0;
    if ((b[0] & 0xE0) == 0xC0) len = 2, least = 0x80, c = b[0] & 0x1F;
    else if ((b[0] & 0xF0) == 0xE0) len = 3, least = 0x800, c = b[0] & 0x0F;
    else if ((b[0] & 0xF8) == 0xF0) len = 4, least = 0x10000, c = b[0] & 0x07;
    else return 0;
    if (n < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((b[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

bool isRawByte(QStringView s, qsizetype i) {
    const char16_t c = s[i].unicode();
    return c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !s[i - 1].isHighSurrogate());
}

}  // namespace

QByteArray LocalFileName(const QString &path) {
    if (!HoldsRawBytes(path)) return QFile::encodeName(path);
    QByteArray out;
    out.reserve(path.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isRawByte(path, i)) continue;
        out += QStringView(path).sliced(from, i - from).toUtf8();
        out += char(path[i].unicode() - 0xDC00);
        from = i + 1;
    }
    out += QStringView(path).sliced(from).toUtf8();
    return out;
}

QString FileNameFromBytes(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto *b = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype from = 0, i = 0;
    while (i < bytes.size()) {
        const int len = utf8Length(b + i, bytes.size() - i);
        if (len > 0) {
            i += len;
            continue;
        }
        out += QString::fromUtf8(bytes.sliced(from, i - from));
        out += QChar(char16_t(0xDC00 + b[i]));
        from = ++i;
    }
    out += QString::fromUtf8(bytes.sliced(from));
    return out;
}

bool HoldsRawBytes(const QString &path) {
    for (qsizetype i = 0; i < path.size(); ++i)
        if (isRawByte(path, i)) return true;
    return false;
}

namespace {
// The byte a raw-byte character of a name holds, in upper-case hexadecimal ("E9").
QString rawByteHex(QChar c) { return QString::number(c.unicode() - 0xDC00, 16).toUpper(); }

// Whether the "%" at i of a name would read as the escape of a byte ("%" and two upper-case
// hexadecimal digits from 80 on), of a "%" ("%25") or of a "?" ("%3F"): such a "%" is written
// "%25".
bool percentReadAsEscape(QStringView s, qsizetype i) {
    if (s[i] != u'%' || i + 2 >= s.size()) return false;
    const char16_t a = s[i + 1].unicode(), b = s[i + 2].unicode();
    if ((a == u'2' && b == u'5') || (a == u'3' && b == u'F')) return true;
    const bool high = (a >= u'8' && a <= u'9') || (a >= u'A' && a <= u'F');
    return high && ((b >= u'0' && b <= u'9') || (b >= u'A' && b <= u'F'));
}
}  // namespace

QString RawBytesEscaped(const QString &path) {
    qsizetype i = 0;
    while (i < path.size() && !isRawByte(path, i) && !percentReadAsEscape(path, i) && path[i] != u'?') ++i;
    if (i == path.size()) return path;
    QString out = path.left(i);
    out.reserve(path.size() + 8);
    for (; i < path.size(); ++i) {
        if (isRawByte(path, i))
            out += u'%' + rawByteHex(path[i]);
        else if (percentReadAsEscape(path, i))
            out += QLatin1StringView("%25");
        else if (path[i] == u'?')
            out += QLatin1StringView("%3F");
        else
            out += path[i];
    }
    return out;
}

QString RawBytesWritten(const QString &path) {
    if (!HoldsRawBytes(path)) return path;
    QString out;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isRawByte(path, i))
            out += QStringLiteral("\\x") + rawByteHex(path[i]);
        else
            out += path[i];
    }
    return out;
}

QString RawBytesShown(const QString &path) {
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isRawByte(out, i)) out[i] = QChar::ReplacementCharacter;
    return out;
}

const char *KernelFileSystemName(unsigned long fileSystemType) {
    // Not in every kernel's headers: the values the kernel gives these file systems.
    constexpr unsigned long kConfigFs = 0x62656570, kFuseControl = 0x65735543, kRpcPipeFs = 0x67596969;
    static const struct {
        unsigned long magic;
        const char *name;
    } kernelSystems[] = {
        {PROC_SUPER_MAGIC, "proc"},      {SYSFS_MAGIC, "sysfs"},           {DEVPTS_SUPER_MAGIC, "devpts"},
        {DEBUGFS_MAGIC, "debugfs"},      {TRACEFS_MAGIC, "tracefs"},       {SECURITYFS_MAGIC, "securityfs"},
        {CGROUP_SUPER_MAGIC, "cgroup"},  {CGROUP2_SUPER_MAGIC, "cgroup2"}, {BPF_FS_MAGIC, "bpf"},
        {PSTOREFS_MAGIC, "pstore"},      {EFIVARFS_MAGIC, "efivarfs"},     {BINFMTFS_MAGIC, "binfmt_misc"},
        {SELINUX_MAGIC, "selinuxfs"},    {kConfigFs, "configfs"},          {kFuseControl, "fusectl"},
        {HUGETLBFS_MAGIC, "hugetlbfs"},  {NSFS_MAGIC, "nsfs"},             {kRpcPipeFs, "rpc_pipefs"},
    };
    for (const auto &k : kernelSystems)
        if (fileSystemType == k.magic) return k.name;
    return nullptr;
}

namespace {
// What KernelFileReason and KernelPathReason say of a file whose file system and status these are.
QString kernelReason(const struct statfs &fs, const struct stat &st) {
    if (const char *name = KernelFileSystemName((unsigned long)(fs.f_type)))
        return QStringLiteral("a file of the kernel's %1 file system").arg(QLatin1String(name));
    if (devFileSystem() && st.st_dev == *devFileSystem()) return QStringLiteral("a file under /dev");
    return {};
}
}  // namespace

QString KernelFileReason(int fd) {
    struct statfs fs {};
    struct stat st {};
    // A descriptor whose file system cannot be told is not read: the look is what keeps the
    // machine's state out of the pages.
    if (::fstatfs(fd, &fs) != 0 || ::fstat(fd, &st) != 0) return QStringLiteral("the file cannot be read");
    return kernelReason(fs, st);
}

QString KernelPathReason(const QString &path) {
    struct statfs fs {};
    struct stat st {};
    const QByteArray name = LocalFileName(path);
    if (::statfs(name.constData(), &fs) != 0 || ::stat(name.constData(), &st) != 0) return {};
    return kernelReason(fs, st);
}

QString UnreadableFileReason(const QString &path, qint64 maxBytes, FileIdentity *identity) {
    struct stat st {};
    if (path.isEmpty()) return QStringLiteral("the file cannot be found");
    if (::stat(LocalFileName(path).constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("the file cannot be found")
                               : QStringLiteral("the file cannot be reached: ") + os::SystemErrorText(errno);
    noteIdentity(st, identity);
    return statProblem(st, maxBytes);
}

bool LookedAtUnlinkedFile(const QString &path, qint64 maxBytes, QString *why, FileIdentity *identity, int *error) {
    struct stat st {};
    if (error) *error = 0;
    if (path.isEmpty()) {
        if (error) *error = ENOENT;
        return false;
    }
    if (::lstat(LocalFileName(path).constData(), &st) != 0) {
        if (error) *error = errno;
        return false;
    }
    if (S_ISLNK(st.st_mode)) return false;
    noteIdentity(st, identity);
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
    const int fd = ::open(LocalFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(errno == ENOENT ? QStringLiteral("the file cannot be found")
                                    : QStringLiteral("the file cannot be opened: ") + os::SystemErrorText(errno));
    struct stat st {};
    QString opened = ::fstat(fd, &st) != 0 ? QStringLiteral("the file cannot be read") : statProblem(st, maxBytes);
    // What is read is judged, not the name it was reached by: the file system of the descriptor.
    if (opened.isEmpty()) opened = KernelFileReason(fd);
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
                opened = QStringLiteral("the file cannot be read: ") + os::SystemErrorText(errno);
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
