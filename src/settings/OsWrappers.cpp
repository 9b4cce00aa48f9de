#include "settings/OsWrappers.h"

#include "settings/Globals.h"
#include "settings/Ports.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

bool StderrShellPort::open(const QString &fileOrAddress) {
    QTextStream(stderr) << "Quillmaze: no desktop to open " << fileOrAddress << Qt::endl;
    return false;
}

namespace os {

namespace {

// Top-level domain names: an address that is just a host ending in one of these names a site,
// not a file. Asked for every link a crawl meets: the two-letter names are one bit each in a
// table of letter pairs, the few longer ones a short list, so that a look copies nothing.
struct DomainTable {
    std::bitset<26 * 26> pairs;
    QStringList longer;
    bool contains(QStringView name) const {
        if (name.size() == 2) {
            const char16_t a = name[0].unicode(), b = name[1].unicode();
            return a >= u'a' && a <= u'z' && b >= u'a' && b <= u'z' && pairs[(a - u'a') * 26 + (b - u'a')];
        }
        for (const QString &entry : longer)
            if (name == entry) return true;
        return false;
    }
};

const DomainTable &domainTable() {
    static const DomainTable table = [] {
        const QString names = QStringLiteral(
            "com org net info biz cat coop edu gov int jobs mil mobi museum name pro tel travel "
            "ac ad ae af ag al am an ao aq ar as at au aw ax az ba bb bd be bf bg bh bj bm bn bo "
            "br bs bt bv bw by bz ca cc cd cf cg ch ci ck cl cm cn co cr cs cu cv cx cy cz de dj "
            "dk dm do dz ec ee eg eh er es et eu fi fj fk fm fo fr ga gb gd ge gf gg gh gi gl gm "
            "gn gp gr gs gt gu gw gy hk hm hn hr ht hu id ie il im in io iq ir is it je jm jo jp "
            "ke kg kh ki km kn kp kr kw ky kz la lb lc li lk lr ls lt lu lv ly ma mc md me mg mh "
            "ml mm mn mo mp mq mr ms mt mv mw mx my mz na nc ne nf ng ni nl no np nr nu nz om pa "
            "pe pf pg ph pk pl pm pn pr ps pt pw py qa re ro rs ru rw sa sb sc sd se sg sh si sj "
            "sk sl sm sn so sr st su sv sy sz tc td tf tg th tj tk tl tm tn to tp tr tt tv tw tz "
            "ua ug uk us uy uz va vc ve vg vi vn vu wf ws ye yt yu za zm zw");
        DomainTable t;
        for (const QString &name : names.split(QLatin1Char(' '))) {
            if (name.size() == 2) t.pairs.set((name[0].unicode() - u'a') * 26 + (name[1].unicode() - u'a'));
            else t.longer.append(name);
        }
        return t;
    }();
    return table;
}

ShellPort &shell() {
    static StderrShellPort fallback;
    ShellPort *port = g().ports.shell.get();
    return port ? *port : fallback;
}

}  // namespace

QString GetLongPath(const QString &path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

void ShellOpen(const QString &fileOrAddress) {
    if (!shell().open(fileOrAddress)) g().flags.errorOccurred = true;
}

bool ShellOpenChecked(const QString &fileOrAddress) {
    const bool ok = shell().open(fileOrAddress);
    if (!ok) g().flags.errorOccurred = true;
    return ok;
}

bool ShellOpenFollowed(const QString &fileOrAddress, std::function<void(const QString &failure)> failedLater) {
    // The caller says what failed itself; ErrorOccurred is left to the crawl, whose fetches read
    // it, and an open asked for during a crawl is no failure of the crawl's.
    return shell().openFollowed(fileOrAddress, std::move(failedLater));
}

bool ShellOpenOrSay(const QString &fileOrAddress, const QString &failed) {
    static const QString title = QStringLiteral("Quillmaze");
    const auto text = [fileOrAddress, failed](const QString &why) {
        return failed + QStringLiteral("\r\n\r\n") + (why.isEmpty() ? fileOrAddress : why);
    };
    if (ShellOpenFollowed(fileOrAddress, [text](const QString &why) {
            showNotice(text(why), title, MessagePort::Icon::Exclamation);
        }))
        return true;
    showMessage(text(shell().lastFailure()), title, MessagePort::Icon::Exclamation);
    return false;
}

bool OpenedProgramWasEnded(int exitCode, const QString &lastWords) {
    // The signals that end a program that ran, as a user or the desktop ends it; a crash is left
    // to be told.
    static const struct {
        int number;
        const char *word;  // as shells that keep to English say it
    } ending[] = {{SIGHUP, "Hangup"}, {SIGINT, "Interrupt"}, {SIGKILL, "Killed"}, {SIGTERM, "Terminated"}};
    for (const auto &s : ending)
        if (exitCode == 128 + s.number) return true;
    // The shell's line: where it ran the program ("sh: 1: ", "bash: line 5: "), the program's
    // process number, the signal's word, and the command as it was typed after a few blanks.
    static const QRegularExpression shellLine = [] {
        QStringList words;
        for (const auto &s : ending) {
            words << QRegularExpression::escape(QLatin1String(s.word));
            // A shell that speaks the user's language says it in the system's words.
            if (const char *own = ::strsignal(s.number))
                words << QRegularExpression::escape(QString::fromLocal8Bit(own));
        }
        return QRegularExpression(QStringLiteral("^(?:.*:\\s+)?(?:\\d+\\s+)?(?:%1)(?: \\(core dumped\\))?(?:\\s{2,}.*)?$")
                                      .arg(words.join(u'|')));
    }();
    return shellLine.match(lastWords.trimmed()).hasMatch();
}

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

namespace {

// The folder TMPDIR names when its name is not UTF-8, as its bytes are held (see
// FileNameFromBytes); empty when it names none or its name is UTF-8. Such a name is not replaced
// by another: the program's files go there only by their bytes, and Qt reads a name in UTF-8.
QString temporaryFolderNotUtf8() {
    const QByteArray named = qgetenv("TMPDIR");
    if (!named.startsWith('/')) return {};
    const QString folder = FileNameFromBytes(named);
    struct stat st {};
    if (!HoldsRawBytes(folder) || ::stat(named.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    return folder;
}

}  // namespace

QString TemporaryFolder() {
    if (!temporaryFolderNotUtf8().isEmpty()) return {};
    // Qt's own choice takes a relative or missing TMPDIR as it stands, which turns "runtime-USER"
    // beside it into "/runtime-USER" at the root of the file system.
    const QString named = qEnvironmentVariable("TMPDIR");
    if (named.startsWith(u'/')) {
        const QString folder = QDir(named).canonicalPath();
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return QStringLiteral("/tmp");
}

QString GetTempFolder() {
    QString folder = TemporaryFolder();
    if (folder.isEmpty()) return {};
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

namespace {

// Makes sure `path` is a folder only this user can enter: a real directory (not a link), owned by
// this user, mode 0700 (tightened when it is ours but looser), made when missing. Empty when it
// is one; else why not, with `unfit` set when the fault is what lies there rather than the
// system's refusal to make it. A folder another copy makes at the same moment is checked as one
// that was there before.
QString claimPrivateFolder(const QByteArray &path, bool *unfit) {
    *unfit = false;
    for (int round = 0; round < 4; ++round) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT) return SystemErrorText(errno);
            if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return SystemErrorText(errno);
            continue;  // made, by this copy or another: looked at again as it now is
        }
        *unfit = true;
        if (!S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
        if (st.st_uid != ::geteuid()) return QStringLiteral("it belongs to another user");
        *unfit = false;
        if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) return SystemErrorText(errno);
        return {};
    }
    return SystemErrorText(ENOENT);  // removed as often as it was made
}

RuntimeFolderChoice decideRuntimeFolder() {
    RuntimeFolderChoice choice;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        choice.named = true;
        // Kept as its bytes: a name that is not UTF-8 is refused, never read as another.
        choice.path = FileNameFromBytes(qgetenv("XDG_RUNTIME_DIR"));
        choice.fault = RuntimeFolderFault(choice.path);
        choice.unfit = !choice.fault.isEmpty();
        return choice;
    }
    // The folder Qt itself would fall back to, then one of a name that also depends only on the
    // user: every copy of the program finds the same one-copy lock, and nothing piles up in the
    // temporary folder from run to run.
    const struct passwd *user = ::getpwuid(::geteuid());
    const QString name = user && user->pw_name ? QString::fromLocal8Bit(user->pw_name)
                                                : QString::number(::geteuid());
    if (const QString named = temporaryFolderNotUtf8(); !named.isEmpty()) {
        choice.path = QDir(named).filePath(QStringLiteral("runtime-") + name);
        choice.fault = QStringLiteral("the temporary folder TMPDIR names, ") + RawBytesWritten(named) +
                       QStringLiteral(", has a name that is not UTF-8, which Quillmaze cannot use (name one in "
                                      "UTF-8 in TMPDIR)");
        choice.unfit = true;
        return choice;
    }
    const QDir temporary(TemporaryFolder());
    const QString candidates[] = {temporary.filePath(QStringLiteral("runtime-") + name),
                                  temporary.filePath(QStringLiteral("quillmaze-runtime-%1").arg(::geteuid()))};
    for (const QString &folder : candidates) {
        if (!choice.fault.isEmpty()) {
            choice.passedOver = choice.path;
            choice.passedOverFault = choice.fault;
        }
        choice.path = folder;
        choice.fault = claimPrivateFolder(QFile::encodeName(folder), &choice.unfit);
        if (choice.fault.isEmpty()) break;
    }
    if (choice.fault.isEmpty()) {
        choice.passedOver.clear();
        choice.passedOverFault.clear();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(choice.path));
    }
    return choice;
}

}  // namespace

QString RuntimeFolderFault(const QString &folder) {
    if (!folder.startsWith(u'/')) return QStringLiteral("it is not an absolute path");
    if (HoldsRawBytes(folder)) return QStringLiteral("its name is not UTF-8, which Quillmaze cannot use");
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return SystemErrorText(errno);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
    if (st.st_uid != ::geteuid()) return QStringLiteral("it belongs to another user");
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("other users may use it (mode %1)").arg(uint(st.st_mode & 07777), 4, 8, QLatin1Char('0'));
    return {};
}

const RuntimeFolderChoice &RuntimeFolder() {
    static const RuntimeFolderChoice choice = decideRuntimeFolder();
    return choice;
}

QString WorkFolderPath() {
    // Only in a runtime folder that is ours and closed to others: never directly in a folder
    // that other users share, where one of them could have made "qmz" first.
    const RuntimeFolderChoice &runtime = RuntimeFolder();
    if (!runtime.fault.isEmpty()) return {};
    return QDir(runtime.path).filePath(QStringLiteral("qmz"));
}

QString WorkFolder(QString *why) {
    const QString folder = WorkFolderPath();
    const auto refuse = [&](const QString &reason) {
        if (why) {
            *why = folder.isEmpty()
                       ? QStringLiteral("there is no work folder: the runtime folder %1 cannot be used: %2")
                             .arg(RuntimeFolder().path, reason)
                       : QStringLiteral("the work folder %1 cannot be used: %2").arg(folder, reason);
        }
        return QString();
    };
    if (folder.isEmpty()) return refuse(RuntimeFolder().fault);
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return refuse(SystemErrorText(errno));
    // Refuse a folder that someone else could have put there for us to write into.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return refuse(SystemErrorText(errno));
    if (S_ISLNK(st.st_mode)) return refuse(QStringLiteral("it is a symbolic link"));
    if (!S_ISDIR(st.st_mode)) return refuse(QStringLiteral("it is not a folder"));
    if (st.st_uid != ::geteuid()) return refuse(QStringLiteral("it belongs to another user"));
    if ((st.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0) return refuse(SystemErrorText(errno));
    return folder + QLatin1Char('/');
}

bool WorkFolderIsOurs() {
    const QByteArray folder = QFile::encodeName(WorkFolderPath());
    if (folder.isEmpty()) return false;
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0) return errno == ENOENT;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

void ClearWorkFolder() {
    const QByteArray folder = QFile::encodeName(WorkFolderPath());
    if (folder.isEmpty()) return;
    // Only a folder of our own, reached without a symbolic link; its files are removed where they
    // lie, links themselves and not what they point at.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    if (DIR *entries = ::fdopendir(fd)) {
        while (const dirent *entry = ::readdir(entries)) {
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            ::unlinkat(fd, name, 0);  // fails on a folder, which is left as it is
        }
        ::closedir(entries);  // closes fd as well
    } else {
        ::close(fd);
    }
    ::rmdir(folder.constData());  // only when nothing is left in it
}

QString GetTempFile() {
    // The private folder when it can be had; else the temporary folder, where the file is still
    // created exclusively and readable by its owner only.
    QString folder = WorkFolder();
    if (folder.isEmpty()) folder = GetTempFolder();
    if (folder.isEmpty()) return {};
    QTemporaryFile file(folder + QStringLiteral("VBNXXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open()) return {};
    return file.fileName();
}

QString LastSegmentExtension(const QString &path) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (paths::BackslashSeparates(path)) cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    QStringView segment = QStringView(path).sliced(cut + 1);
    // A ";" begins the segment's parameters ("products.jsp;jsessionid=5F1A", "list.do;view=all"):
    // the extension stands before the first one. A name with no dot before its ";" has none
    // there, and keeps the extension of its whole text ("notes;v2.html").
    if (const qsizetype semicolon = segment.indexOf(u';'); semicolon >= 0 && segment.first(semicolon).contains(u'.'))
        segment.truncate(semicolon);
    const qsizetype dot = segment.lastIndexOf(u'.');
    if (dot < 0) return {};
    const QStringView extension = segment.sliced(dot);  // its only dot is its first character
    // As the desktop's extension finders do, an "extension" holding a blank is none.
    if (extension.contains(u' ')) return {};
    // Only a segment right after a scheme's "//" is a host ("http://www.example.pl"); a file's
    // name in a path has its extension, whatever domain it also is ("form.pl", "notes.md").
    const bool host = cut >= 2 && path[cut - 1] == u'/' && path[cut - 2] == u':' && path[cut] == u'/';
    if (host && domainTable().contains(extension.sliced(1))) return {};
    return extension.toString();
}

bool IsTopLevelDomain(QStringView name) { return domainTable().contains(name); }

void OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest number free, which is this one: those below it are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0) return;
        if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void KeepOnlyStandardDescriptors(int kept) {
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // A kernel without close_range (or without its close-on-exec flag): each descriptor the
        // process may hold is marked in turn.
        rlimit limit{};
        const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                               ? std::min<rlim_t>(limit.rlim_cur, rlim_t(INT_MAX))
                               : rlim_t(65536);
        for (int fd = 3; rlim_t(fd) < top; ++fd) {
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
        }
    }
    if (kept > 2) ::fcntl(kept, F_SETFD, 0);
}

void EndWithParent(qint64 parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the death signal was asked for.
    if (::getppid() != pid_t(parent)) ::_exit(127);
}

void Pause(int milliseconds) {
    if (milliseconds <= 0) return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(ulong(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void AdviseHugePages(const void *data, qsizetype bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr quintptr kHuge = quintptr(2) << 20;
    const quintptr from = (quintptr(data) + kHuge - 1) & ~(kHuge - 1);
    const quintptr to = (quintptr(data) + quintptr(qMax<qsizetype>(bytes, 0))) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);  // a hint: failure changes nothing
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

}  // namespace os
}  // namespace quill
