#include "settings/PathRoutines.h"

#include "settings/Config.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::paths {

namespace {
bool startsWithUpper(const QString &text, QLatin1String prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}
}  // namespace

QString ToForwardSlashes(const QString &text) {
    QString out = text;
    return out.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString BackslashesToSlashes(const QString &text) { return ToForwardSlashes(text); }

QString ToBackslashes(const QString &text) {
    QString out = text;
    return out.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool IsInternetAddress(const QString &text) {
    return text.size() > 7 && (startsWithUpper(text, QLatin1String("HTTP://")) ||
                               startsWithUpper(text, QLatin1String("HTTPS://")));
}

bool IsNotInternetAddress(const QString &text) {
    if (text.size() <= 7) return true;
    // Trimmed of spaces only: a tab or line break before the scheme makes no web address.
    QStringView t(text);
    while (!t.isEmpty() && t.front() == u' ') t = t.mid(1);
    return !t.startsWith(QLatin1String("HTTP://"), Qt::CaseInsensitive) &&
           !t.startsWith(QLatin1String("HTTPS://"), Qt::CaseInsensitive);
}

bool HasScheme(QStringView address) {
    // A letter, then letters, digits, "+", "-" and "." up to the ":"; anything else before the
    // first ":" (a "/", "?", "#", "_", a digit first) makes the address relative.
    if (address.isEmpty() || address[0].unicode() >= 128 || !address[0].isLetter()) return false;
    for (qsizetype i = 1; i < address.size(); ++i) {
        const QChar c = address[i];
        if (c == u':') return true;
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))) return false;
    }
    return false;
}

bool IsAbsoluteAddress(const QString &text) {
    // Read as a browser reads a link: a page stored as "wiki/Category:Birds.html" or
    // "./Talk:Main.html" is a relative one. A drive letter ("C:\site") reads as a scheme, and is
    // absolute too.
    qsizetype b = 0;
    while (b < text.size() && text[b].unicode() <= 32) ++b;
    return HasScheme(QStringView(text).sliced(b)) || text.contains(QLatin1String("\\\\"));
}

bool IsRelativeAddress(const QString &text) { return !IsAbsoluteAddress(text) && !IsLocalAbsolutePath(text); }

bool IsPathSeparator(const QString &text) {
    return !text.isEmpty() && (text.at(0) == QLatin1Char('/') || text.at(0) == QLatin1Char('\\'));
}

bool IsLocalAbsolutePath(const QString &text) {
    return text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"));
}

bool BackslashSeparates(QStringView text) {
    if (text.startsWith(u'/')) return text.startsWith(u"//");
    if (!text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) return true;
    QStringView rest = text.sliced(7);
    if (rest.startsWith(QLatin1String("localhost/"), Qt::CaseInsensitive)) rest = rest.sliced(9);
    // "file://server/share/...": a Windows share.
    if (!rest.startsWith(u'/')) return true;
    // "file:///C:/..." or "file:///C|/...": a Windows drive.
    return rest.size() >= 3 && (rest[2] == u':' || rest[2] == u'|');
}

QString StripQuery(const QString &text) {
    const qsizetype q = text.indexOf(QLatin1Char('?'));
    return q < 0 ? text : text.left(q);
}

QString FileNameFromPath(const QString &text) {
    qsizetype cut = text.lastIndexOf(QLatin1Char('/'));
    if (BackslashSeparates(text)) cut = std::max(cut, text.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? text : text.mid(cut + 1);
}

QString FolderOfPath(const QString &path) {
    if (path.isEmpty()) return {};
    const QChar sep = IsLocalAbsolutePath(path) ? QLatin1Char('/') : QLatin1Char('\\');
    if (path.endsWith(sep)) return path;
    const qsizetype cut = path.lastIndexOf(sep);
    return cut < 0 ? QString() : path.left(cut + 1);
}

bool FileExists(const QString &name) {
    if (name.isEmpty()) return false;
    const QFileInfo info(name);
    const QString last = info.fileName();
    if (!last.contains(QLatin1Char('*')) && !last.contains(QLatin1Char('?')))
        return info.exists();
    const QDir folder = info.dir();
    return !folder.entryList({last}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot).isEmpty();
}

QString ResolvedPath(const QString &path) {
    QStringList rest = (QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path)
                           .split(u'/', Qt::SkipEmptyParts);
    QString done;  // empty: the root
    int links = 0;
    while (!rest.isEmpty()) {
        const QString part = rest.takeFirst();
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            done.truncate(qMax<qsizetype>(0, done.lastIndexOf(u'/')));
            continue;
        }
        const QString next = done + u'/' + part;
        const QByteArray name = QFile::encodeName(next);
        struct stat st {};
        char target[PATH_MAX];
        ssize_t n = 0;
        // As many links as the system follows in one path.
        if (links < 40 && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode) &&
            (n = ::readlink(name.constData(), target, sizeof target)) > 0 && n < ssize_t(sizeof target)) {
            ++links;
            const QString to = QFile::decodeName(QByteArray(target, n));
            if (to.startsWith(u'/')) done.clear();
            rest = to.split(u'/', Qt::SkipEmptyParts) + rest;
            continue;
        }
        done = next;
    }
    return done.isEmpty() ? QStringLiteral("/") : done;
}

QString FileUrlFromPath(const QString &path) {
    if (IsLocalAbsolutePath(path)) return QStringLiteral("file://") + path;
    if (path.size() < 4) return path;
    if (path.startsWith(QLatin1String("\\\\"))) {
        // A share: file://server/share/...; a separator that ends the path adds nothing.
        const qsizetype sep = path.indexOf(QLatin1Char('\\'), 2);
        if (sep < 0) return QStringLiteral("file://") + path.mid(2);
        if (sep == path.size() - 1) return QStringLiteral("file://") + path.mid(2, sep - 2);
        return QStringLiteral("file://") + path.mid(2, sep - 2) + ToForwardSlashes(path.mid(sep));
    }
    if (path.mid(1, 2) == QLatin1String(":\\"))
        return QStringLiteral("file:///") + path.at(0) + QStringLiteral("|/") +
               ToForwardSlashes(path.mid(3));
    return ToForwardSlashes(path);
}

QString LocalPathFromUrl(const QString &text) {
    if (text.size() <= 7 || !startsWithUpper(text, QLatin1String("FILE://"))) return text;
    // file://localhost/path is the local path /path.
    if (text.mid(7, 10).compare(QLatin1String("localhost/"), Qt::CaseInsensitive) == 0)
        return LocalPathFromUrl(QStringLiteral("file://") + text.mid(16));
    if (text.size() <= 10) return text.mid(7);
    const QChar c8 = text.at(7);
    const QChar c10 = text.at(9);
    if (c8 == QLatin1Char('/') && (c10 == QLatin1Char('|') || c10 == QLatin1Char(':')))
        return QString(text.at(8)) + QStringLiteral(":\\") + ToBackslashes(text.mid(11));
    // file:///home/me/a.htm: a local POSIX path.
    if (c8 == QLatin1Char('/')) return text.mid(7);
    // file://server/share/a.htm: a Windows share.
    const qsizetype sep = text.indexOf(QLatin1Char('/'), 7);
    if (sep < 0) return QStringLiteral("\\\\") + text.mid(7);
    return QStringLiteral("\\\\") + text.mid(7, sep - 7) + ToBackslashes(text.mid(sep));
}

namespace {

// The named references that stand for ASCII characters, the only ones that can spell a scheme
// or end one.
char16_t asciiReference(QStringView name) {
    static const struct {
        const char *name;
        char16_t c;
    } table[] = {
        {"Tab", 9},        {"NewLine", 10},   {"excl", '!'},   {"quot", '"'},     {"QUOT", '"'},
        {"num", '#'},      {"dollar", '$'},   {"percnt", '%'}, {"amp", '&'},      {"AMP", '&'},
        {"apos", '\''},    {"lpar", '('},     {"rpar", ')'},   {"ast", '*'},      {"midast", '*'},
        {"plus", '+'},     {"comma", ','},    {"period", '.'}, {"sol", '/'},      {"colon", ':'},
        {"semi", ';'},     {"lt", '<'},       {"LT", '<'},     {"equals", '='},   {"gt", '>'},
        {"GT", '>'},       {"quest", '?'},    {"commat", '@'}, {"lsqb", '['},     {"lbrack", '['},
        {"bsol", '\\'},   {"rsqb", ']'},     {"rbrack", ']'}, {"Hat", '^'},      {"lowbar", '_'},
        {"UnderBar", '_'}, {"grave", '`'},    {"DiacriticalGrave", '`'},           {"lcub", '{'},
        {"lbrace", '{'},   {"verbar", '|'},   {"vert", '|'},   {"VerticalLine", '|'},
        {"rcub", '}'},     {"rbrace", '}'},
    };
    for (const auto &e : table)
        if (name == QLatin1StringView(e.name)) return e.c;
    return 0;
}

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9') d = u - '0';
    else if (u >= 'a' && u <= 'z') d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'Z') d = u - 'A' + 10;
    return d < base ? d : -1;
}

// The link with its character references decoded as far as its scheme is concerned: numeric
// ones (with or without the ";") and the named ones of ASCII characters; others stay as written.
QString decodeReferences(QStringView link) {
    QString out;
    out.reserve(link.size());
    for (qsizetype i = 0; i < link.size();) {
        if (link[i] != u'&') {
            out += link[i++];
            continue;
        }
        qsizetype j = i + 1;
        if (j < link.size() && link[j] == u'#') {
            const bool hex = j + 1 < link.size() && (link[j + 1] == u'x' || link[j + 1] == u'X');
            qsizetype k = j + (hex ? 2 : 1);
            uint value = 0;
            const qsizetype digits = k;
            for (; k < link.size(); ++k) {
                const int d = digitValue(link[k], hex ? 16 : 10);
                if (d < 0) break;
                value = qMin<uint>(value * (hex ? 16 : 10) + uint(d), 0x110000);
            }
            if (k > digits) {
                const char32_t codePoint = value;
                out += value > 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF)
                           ? QString::fromUcs4(&codePoint, 1)
                           : QString(QChar(0xFFFD));
                i = k < link.size() && link[k] == u';' ? k + 1 : k;
                continue;
            }
        } else {
            qsizetype k = j;
            while (k < link.size() && link[k].unicode() < 128 && QChar(link[k]).isLetterOrNumber()) ++k;
            if (k < link.size() && link[k] == u';' && k > j) {
                if (const char16_t c = asciiReference(link.mid(j, k - j))) {
                    out += QChar(c);
                    i = k + 1;
                    continue;
                }
            }
        }
        out += link[i++];
    }
    return out;
}

}  // namespace

QString DecodeLinkReferences(QStringView link) {
    return link.contains(u'&') ? decodeReferences(link) : link.toString();
}

QString LinkScheme(QStringView link) {
    // Most links hold no reference, tab or line break: those are read as they stand.
    QString decoded;
    QStringView text = link;
    for (QChar c : link) {
        if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') {
            decoded = decodeReferences(link);
            decoded.remove(u'\t').remove(u'\n').remove(u'\r');
            text = decoded;
            break;
        }
    }
    qsizetype b = 0;
    while (b < text.size() && text[b].unicode() <= 32) ++b;
    for (qsizetype i = b; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':') {
            if (i == b) return {};
            const QStringView scheme = text.mid(b, i - b);
            if (scheme.contains(u'&')) return QStringLiteral("&");
            // A scheme is a letter, then letters, digits, "+", "-" and ".": anything else makes
            // the link a relative one.
            if (!(scheme[0].unicode() < 128 && scheme[0].isLetter())) return {};
            for (QChar s : scheme)
                if (!(s.unicode() < 128 && (s.isLetterOrNumber() || s == u'+' || s == u'-' || s == u'.')))
                    return {};
            return scheme.toString().toLower();
        }
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'#') return {};
    }
    return {};
}

bool IsSafeLinkScheme(const QString &scheme) {
    return scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("file");
}

QString SafeResultLink(const QString &address) {
    // The page of the start folder itself has an empty relative address; an empty link would
    // open the search page, "./" opens the folder the search page stands in.
    if (address.isEmpty()) return QStringLiteral("./");
    return IsSafeLinkScheme(LinkScheme(address)) ? address : QStringLiteral("./") + address;
}

namespace {

// The configuration in use: the one named in the box, else the one the project was read from (a
// load empties the box).
QString configurationInUse() {
    const QString &named = g().wizard.configPath;
    return named.isEmpty() ? g().configFile : named;
}

}  // namespace

QString SiteFolder() {
    const WizardSettings &w = g().wizard;
    const QString start = w.method == IndexMethod::IndividualPages ? w.pageList.value(0) : w.startAddress;
    if (!start.trimmed().isEmpty() && IsNotInternetAddress(start)) {
        // A relative start page names a file beside the configuration, as the crawl reads it.
        const QFileInfo page(LocalPathFromUrl(config::ProjectAddress(start).trimmed()));
        // Only a folder that is there: an old configuration's Windows path is not.
        if (page.isAbsolute()) {
            const QFileInfo folder(page.isDir() ? page.absoluteFilePath() : page.absolutePath());
            if (folder.isDir()) return QDir::cleanPath(folder.absoluteFilePath());
        }
    }
    const QString configPath = configurationInUse();
    if (!configPath.isEmpty()) {
        const QFileInfo config(configPath);
        if (config.isAbsolute() && QFileInfo(config.absolutePath()).isDir()) return QDir::cleanPath(config.absolutePath());
    }
    return {};
}

QString ConfigurationFileName() {
    const QString path = configurationInUse();
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QString InSiteFolder(const QString &name) {
    const QString folder = SiteFolder();
    if (folder.isEmpty()) return name;
    return name.isEmpty() ? folder + QLatin1Char('/') : QDir(folder).filePath(name);
}

void OpenHelpPage(const QString &pageName) {
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/") + pageName;
    // A missing page is a failure here, whatever the desktop's opener would do with it; so is a
    // browser that gives up later. Help can be asked for during a crawl: the box holds nothing up.
    if (!QFileInfo(local).isFile()) {
        ShowHelpFailure();
        return;
    }
    // The help file is there: what failed is the browser, and reinstalling would not mend it.
    if (!os::ShellOpenFollowed(FileUrlFromPath(local),
                               [](const QString &why) { ShowHelpFailure(why, HelpFailure::BrowserNotStarted); })) {
        const auto &port = g().ports.shell;
        ShowHelpFailure(port ? port->lastFailure() : QString(), HelpFailure::BrowserNotStarted);
    }
}

void ShowHelpFailure(const QString &why, HelpFailure what) {
    QString text = what == HelpFailure::FileMissing
                       ? QStringLiteral("The help file could not be opened in your default browser.\r\n"
                                        "You may need to reinstall the application.")
                       : QStringLiteral("The help file could not be shown: your default browser could not be started.");
    if (!why.isEmpty()) text += QStringLiteral("\r\n\r\n") + why;
    showNotice(text, QStringLiteral("Quillmaze"), MessagePort::Icon::Exclamation);
}

}  // namespace quill::paths
