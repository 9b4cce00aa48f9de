#include "indexer/LinkRules.h"

#include <QUrl>

#include "indexer/Crawler.h"
#include "indexer/PageDecoding.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/TextRoutines.h"

#include <QByteArray>

#include <algorithm>

namespace quill::links {

namespace {

bool startsWithCI(QStringView s, QLatin1StringView prefix) {
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

// The separator test for one address: "/" always, "\" where the address's kind makes it one.
struct Separators {
    bool backslash;
    explicit Separators(QStringView address) : backslash(paths::BackslashSeparates(address)) {}
    bool operator()(QChar c) const { return c == u'/' || (backslash && c == u'\\'); }
};

int lastSeparator(const QString &s) {
    const Separators separator(s);
    for (int i = int(s.size()) - 1; i >= 0; --i)
        if (separator(s[i])) return i;
    return -1;
}

bool endsWithSeparator(const QString &s) { return !s.isEmpty() && Separators(s)(s.back()); }

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

bool IsWebAddress(const QString &text) {
    if (text.size() <= 7) return false;
    const QStringView t = text::TrimBlanks(text);
    return startsWithCI(t, QLatin1StringView("http://")) || startsWithCI(t, QLatin1StringView("https://"));
}

bool IsWebOrFileAddress(const QString &text) {
    if (text.size() <= 7) return false;
    const QStringView t = text::TrimBlanks(text);
    return startsWithCI(t, QLatin1StringView("http://")) || startsWithCI(t, QLatin1StringView("https://")) ||
           startsWithCI(t, QLatin1StringView("file://"));
}

bool IsWindowsLocalPath(const QString &text) {
    if (text.size() >= 3 && text[1] == u':' && text[2] == u'\\') return true;
    return text.startsWith(QLatin1StringView("\\\\"));
}

bool IsPosixPath(const QString &text) {
    return text.startsWith(u'/') && !text.startsWith(QLatin1StringView("//"));
}

bool NoExtension(const QString &text) {
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        if (text[i] == u'/') return i != text.size() - 1;
        if (text[i] == u'.') return false;
    }
    return false;
}

bool EndsWithSlash(const QString &text) { return text.size() >= 2 && text.back() == u'/'; }

QString AddressFolder(const QString &text) {
    // A web address's query and fragment are no part of its path: "http://h/p.php?u=a/b" lies
    // in "http://h/", and "http://h?x=1" in "http://h/".
    qsizetype pathEnd = text.size();
    if (IsWebAddress(text)) {
        for (qsizetype i = text.indexOf(QLatin1StringView("://")) + 3; i < text.size(); ++i)
            if (text[i] == u'?' || text[i] == u'#') { pathEnd = i; break; }
    }
    const QString path = pathEnd < text.size() ? text.left(pathEnd) : text;
    const int i = lastSeparator(path);
    if (i < 0) return QStringLiteral("error://");
    const QString folder = path.left(i + 1);
    if (folder == QLatin1StringView("http://") || folder == QLatin1StringView("https://"))
        return path + u'/';
    return folder;
}

QStringList SplitPath(const QString &text) {
    QStringList segments;
    QString current;
    const Separators separator(text);
    for (QChar c : text) {
        if (separator(c)) {
            segments.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty()) segments.append(current);
    return segments;
}

QString SlashToBackslash(const QString &text) {
    QString s = text;
    s.replace(u'/', u'\\');
    return s;
}

int CountSeparators(const QString &text) {
    int n = 0;
    const Separators separator(text);
    for (QChar c : text) n += separator(c) ? 1 : 0;
    return n;
}

QString DomainFromPath(const QString &address) {
    if (!IsWebAddress(address)) return AddressFolder(address);
    const int colon = int(address.indexOf(u':'));
    int i = colon + 1;
    while (i < address.size() && isSeparator(address[i])) ++i;
    if (i >= address.size()) return address;
    for (int j = i; j < address.size(); ++j)
        if (isSeparator(address[j])) return address.left(j + 1);
    return address;
}

bool AtDomainRoot(const QString &address) {
    if (IsWebAddress(address)) {
        // Past the "//" and the host, at most the "/" of the root folder.
        const Separators separator(address);
        qsizetype i = address.indexOf(u':') + 1;
        while (i < address.size() && separator(address[i])) ++i;
        while (i < address.size() && !separator(address[i])) ++i;
        return i + 1 >= address.size();
    }
    // The root of a POSIX path is its first "/", whatever colons its folders' names hold
    // ("localhost:8000/" of a mirror); a drive's is after its ":", a share's after its "\\".
    int marker = IsPosixPath(address) ? 0 : int(address.indexOf(u':'));
    if (marker < 0) {
        const int share = int(address.indexOf(QLatin1StringView("\\\\")));
        if (share >= 0) marker = share + 1;
    }
    if (marker < 0) return true;
    const Separators separator(address);
    int i = marker + 1;
    while (i < address.size() && separator(address[i])) ++i;
    if (i >= address.size()) return true;
    int count = 0;
    for (int j = i; j < address.size(); ++j) count += separator(address[j]) ? 1 : 0;
    return count == 0;
}

QString AddDefaultFile(const QString &address, const QString &defaultFile, bool posixLocal) {
    if (address.isEmpty()) return address;
    const int n = int(address.size());

    // 1. Folder or file, judged by the end of the address.
    const Separators separator(address);
    bool folder = true;
    for (int i = n - 1; i >= 0; --i) {
        const QChar c = address[i];
        if (separator(c)) break;  // no dot in the last segment
        if (c == u'.') {
            folder = false;  // reaching the start means a file
            for (int k = i - 1; k >= 0; --k) {
                const QChar d = address[k];
                if (d == u'.') { folder = true; break; }  // two dots: a host name
                if (d == u'\\' && separator.backslash) { folder = false; break; }
                // A segment right after the "//" of a scheme is a host ("http://site.test"); a
                // "//" further on is an empty segment of a path ("http://h/y//z.html").
                if (d == u'/') { folder = k > 1 && address[k - 1] == u'/' && address[k - 2] == u':'; break; }
            }
            break;
        }
    }
    if (!folder) return address;

    // 2. A last segment with two or more dots is a folder only as a bare web host.
    const int sep = lastSeparator(address);
    const QString last = sep == n - 1 ? QString() : address.mid(sep + 1);
    if (last.count(u'.') >= 2) {
        const QString up = address.toUpper();
        const bool bareHost = n > 7 &&
                              (up.startsWith(QLatin1StringView("HTTP://")) || up.startsWith(QLatin1StringView("HTTPS://"))) &&
                              CountSeparators(address) == 2;
        if (!bareHost) return address;
    }

    // 3. Make it end with a separator.
    QString result = address;
    if (!endsWithSeparator(result)) {
        if (IsWebAddress(result)) {
            if (result.contains(u'?')) return result;
            for (int i = n - 1; i >= 0; --i) {
                if (result[i] == u'/') break;
                if (result[i] == u'.') { result.append(u'/'); break; }
            }
        } else if (n >= 3 && ((result[1] == u':' && result[2] == u'\\') || result.startsWith(QLatin1StringView("\\\\")))) {
            if (!result.contains(u'?')) result.append(u'\\');
        } else if (posixLocal && IsPosixPath(result)) {
            if (!result.contains(u'?')) result.append(u'/');
        } else {
            return result;
        }
    }
    // 4.
    if (endsWithSeparator(result)) result += defaultFile;
    return result;
}

QString ResolveRelativePath(const QString &link, const QString &base, QChar separator, bool backslashSeparates) {
    QString result = base;
    QString segment;
    auto apply = [&](const QString &seg) {
        if (seg == QLatin1StringView("..")) {
            if (AtDomainRoot(result)) {
                // A browser never climbs over a web address's host: ".." above its root folder
                // is dropped, so that no later segment can take the host's place. A local
                // path keeps it, for the disk to answer.
                if (!IsWebAddress(result)) result += QLatin1StringView("../");
                else if (!endsWithSeparator(result)) result += u'/';
                return;
            }
            QString climbed = result;
            if (endsWithSeparator(climbed) && climbed.size() > 1) climbed.chop(1);
            if (climbed.size() > 1) {
                const int i = lastSeparator(climbed);
                if (i >= 0) result = climbed.left(i + 1);
            }
        } else if (seg.isEmpty() || seg == QLatin1StringView(".")) {
            // dropped
        } else {
            result += seg;
            result += separator;
        }
    };
    for (int i = 0; i < link.size(); ++i) {
        const QChar c = link[i];
        if (c == u'?') {
            // A query is no path: its text, "//" and ".." included, stays as written.
            result += segment;
            result += link.mid(i);
            return result;
        }
        if (c == u'/' || (backslashSeparates && c == u'\\')) {
            apply(segment);
            segment.clear();
        } else {
            segment.append(c);
        }
    }
    result += segment;
    return result;
}

QString ResolveNetworkPath(const QString &link, const QString &base) {
    if (link.size() < 2 || !isSeparator(link[0]) || !isSeparator(link[1]) || !IsWebAddress(base)) return link;
    // Any number of separators may lead, as a browser reads a link of a web page.
    qsizetype from = 2;
    while (from < link.size() && isSeparator(link[from])) ++from;
    // No host after the separators ("//", "//?x"): a browser finds no page there.
    if (from == link.size() || link[from] == u'?' || link[from] == u'#') return QString();
    const QStringView page = text::TrimBlanks(base);
    QString address = page[4] == u':' ? QStringLiteral("http://") : QStringLiteral("https://");
    address.reserve(address.size() + link.size() - from);
    bool inPath = true;
    for (qsizetype i = from; i < link.size(); ++i) {
        const QChar c = link[i];
        if (c == u'?' || c == u'#') inPath = false;
        address += inPath && c == u'\\' ? QChar(u'/') : c;
    }
    return address;
}

namespace {

bool unreservedByte(int b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == '_' || b == '~';
}

// Removes the "." and ".." segments of a path that begins with "/", as a browser resolves them:
// ".." never climbs above the root, and a path that ends in one keeps its last "/".
QString withoutDotSegments(QStringView path) {
    QString out;
    out.reserve(path.size());
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (i < n) {
        // path[i] is "/": the segment runs to the next "/" or the end.
        qsizetype end = path.indexOf(u'/', i + 1);
        if (end < 0) end = n;
        const QStringView segment = path.sliced(i + 1, end - i - 1);
        const bool last = end == n;
        if (segment == u".") {
            if (last) out += u'/';
        } else if (segment == u"..") {
            const qsizetype cut = out.lastIndexOf(u'/');
            out.truncate(cut < 0 ? 0 : cut);
            if (last) out += u'/';
        } else {
            out += path.sliced(i, end - i);
        }
        i = end;
    }
    return out.isEmpty() ? QStringLiteral("/") : out;
}

}  // namespace

namespace {

// A file URL in its one form, by its text: the scheme and the host lower case, escapes of
// unreserved characters decoded, dot segments removed. A "\" is part of a file's name here.
QString fileUrlForm(const QString &address) {
    const qsizetype schemeEnd = 4;
    const qsizetype hostFrom = schemeEnd + 3;
    qsizetype pathFrom = hostFrom;
    while (pathFrom < address.size() && address[pathFrom] != u'/' && address[pathFrom] != u'?') ++pathFrom;
    qsizetype queryFrom = address.indexOf(u'?', pathFrom);
    if (queryFrom < 0) queryFrom = address.size();

    // Most addresses are in the one form already: nothing is copied for them.
    bool change = false;
    for (qsizetype i = 0; i < pathFrom && !change; ++i) {
        const char16_t c = address[i].unicode();
        change = c >= u'A' && c <= u'Z' && (i < schemeEnd || i >= hostFrom);
    }
    for (qsizetype i = pathFrom; i < address.size() && !change; ++i) {
        const QChar c = address[i];
        if (c == u'%') change = true;
        else if (c == u'.' && i < queryFrom && address[i - 1] == u'/' &&
                 (i + 1 == queryFrom || address[i + 1] == u'/' ||
                  (address[i + 1] == u'.' && (i + 2 == queryFrom || address[i + 2] == u'/'))))
            change = true;
    }
    if (!change) return address;

    // The user name and password keep their letter case; the host does not.
    QString authority = address.mid(hostFrom, pathFrom - hostFrom);
    const qsizetype at = authority.lastIndexOf(u'@') + 1;
    authority = authority.left(at) + authority.mid(at).toLower();
    // Escapes of unreserved characters decoded, in the path and the query alike; any other
    // escape stays as written.
    QString rest;
    rest.reserve(address.size() - pathFrom);
    for (qsizetype i = pathFrom; i < address.size(); ++i) {
        const QChar c = address[i];
        if (c == u'%' && i + 2 < address.size() && hexValue(address[i + 1]) >= 0 && hexValue(address[i + 2]) >= 0) {
            const int b = hexValue(address[i + 1]) * 16 + hexValue(address[i + 2]);
            if (unreservedByte(b)) {
                rest += QChar(char16_t(b));
                i += 2;
                continue;
            }
        }
        rest += c;
    }
    // The dot segments, once the escapes of "." are read as dots.
    const qsizetype query = rest.indexOf(u'?');
    const QStringView path = QStringView(rest).left(query < 0 ? rest.size() : query);
    const QString cleanPath = path.isEmpty() ? QString() : withoutDotSegments(path);
    return address.left(schemeEnd).toLower() + QStringLiteral("://") + authority + cleanPath +
           (query < 0 ? QString() : rest.mid(query));
}

// A character a web address never holds as it is, which QUrl writes as its escapes: controls,
// the space, characters past ASCII and the few ASCII ones that would be read otherwise.
bool escapedInAddress(char16_t c) {
    return c <= u' ' || c >= 0x7F || c == u'"' || c == u'<' || c == u'>' || c == u'\\' || c == u'^' ||
           c == u'`' || c == u'{' || c == u'|' || c == u'}';
}

// Whether the port written after a web address's host ("8080" of "http://h:8080/") could be
// written otherwise: empty, with leading zeros, not a number, or the scheme's own port.
bool portToRewrite(QStringView authority, bool https) {
    QStringView host = authority.sliced(authority.lastIndexOf(u'@') + 1);
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close < 0) return true;
        host = host.sliced(close + 1);
    }
    const qsizetype colon = host.indexOf(u':');
    if (colon < 0) return false;
    const QStringView port = host.sliced(colon + 1);
    if (port.isEmpty() || port.front() == u'0') return true;
    for (QChar c : port)
        if (c < u'0' || c > u'9') return true;
    return port == (https ? QStringView(u"443") : QStringView(u"80"));
}

// A web address in its one form: the form QUrl writes it in (the scheme and the host lower
// case, the host in its ASCII form, escapes of unreserved characters decoded, every other
// escape upper case, characters past ASCII and a "%" that begins no escape escaped), without
// the scheme's own port, with the "." and ".." segments and the empty ones of its path removed
// and without an empty query. A "\" of the path separates, as a browser reads it.
QString webAddressForm(const QString &address, qsizetype schemeEnd) {
    const bool https = schemeEnd == 5;
    const qsizetype n = address.size();
    const qsizetype hostFrom = schemeEnd + 3;
    qsizetype pathFrom = hostFrom;
    while (pathFrom < n && address[pathFrom] != u'/' && address[pathFrom] != u'\\' && address[pathFrom] != u'?' &&
           address[pathFrom] != u'#')
        ++pathFrom;
    qsizetype pathEnd = pathFrom;
    while (pathEnd < n && address[pathEnd] != u'?' && address[pathEnd] != u'#') ++pathEnd;

    // Most addresses are in the one form already: nothing is copied for them. A path that is
    // empty becomes "/", and an empty query ("p.html?") goes.
    bool change = pathFrom == pathEnd ||
                  (pathEnd < n && address[pathEnd] == u'?' && (pathEnd + 1 == n || address[pathEnd + 1] == u'#'));
    for (qsizetype i = 0; i < pathFrom && !change; ++i) {
        const char16_t c = address[i].unicode();
        change = (c >= u'A' && c <= u'Z' && (i < schemeEnd || i >= hostFrom)) || c >= 0x80;
    }
    change = change || portToRewrite(QStringView(address).sliced(hostFrom, pathFrom - hostFrom), https);
    for (qsizetype i = pathFrom; i < n && !change; ++i) {
        const QChar c = address[i];
        if (c == u'%' || escapedInAddress(c.unicode())) change = true;
        else if (i < pathEnd && c == u'/' && address[i - 1] == u'/') change = true;
        else if (c == u'.' && i < pathEnd && address[i - 1] == u'/' &&
                 (i + 1 == pathEnd || address[i + 1] == u'/' ||
                  (address[i + 1] == u'.' && (i + 2 == pathEnd || address[i + 2] == u'/'))))
            change = true;
    }
    if (!change) return address;

    QString text = address;
    for (qsizetype i = pathFrom; i < pathEnd; ++i)
        if (text[i] == u'\\') text[i] = u'/';
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return address;
    if (url.port() == (https ? 443 : 80)) url.setPort(-1);
    // The empty segments of the path go, as they go from a relative link: "y//z.html" is
    // "y/z.html". Then the dot segments, once the escapes of "." are read as dots.
    const QString escapedPath = url.path(QUrl::FullyEncoded);
    QString path;
    path.reserve(escapedPath.size());
    for (QChar c : escapedPath)
        if (c != u'/' || !path.endsWith(u'/')) path += c;
    QString out = url.scheme() + QStringLiteral("://") + url.authority(QUrl::FullyEncoded) +
                  (path.isEmpty() ? QStringLiteral("/") : withoutDotSegments(path));
    const QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) out += u'?' + query;
    if (url.hasFragment()) out += u'#' + url.fragment(QUrl::FullyEncoded);
    return out;
}

}  // namespace

QString WithoutSessionId(const QString &link) {
    if (!link.contains(u';')) return link;
    // Only the path holds parameters: a query or a fragment says what it says.
    qsizetype end = 0;
    while (end < link.size() && link[end] != u'?' && link[end] != u'#') ++end;
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = link.indexOf(u';'); at >= 0 && at < end; at = link.indexOf(u';', at + 1)) {
        if (!QStringView(link).sliced(at + 1, end - at - 1).startsWith(u"jsessionid=", Qt::CaseInsensitive)) continue;
        // The parameter runs to the segment's next parameter or its end.
        qsizetype stop = at + 1;
        while (stop < end && link[stop] != u';' && link[stop] != u'/' && link[stop] != u'\\') ++stop;
        out += QStringView(link).sliced(copied, at - copied);
        copied = stop;
        at = stop - 1;
    }
    if (copied == 0) return link;
    out += QStringView(link).sliced(copied);
    return out;
}

bool IsListingSortQuery(QStringView query) {
    bool column = false, order = false;
    qsizetype from = 0;
    while (from <= query.size()) {
        qsizetype end = from;
        while (end < query.size() && query[end] != u';' && query[end] != u'&') ++end;
        const QStringView pair = query.sliced(from, end - from);
        if (pair.size() < 2 || pair[1] != u'=') return false;
        const QStringView value = pair.sliced(2);
        switch (pair[0].unicode()) {
        case u'C':
            if (value.size() != 1 || !QStringView(u"NMSD").contains(value[0]) || column) return false;
            column = true;
            break;
        case u'O':
            if (value.size() != 1 || (value[0] != u'A' && value[0] != u'D') || order) return false;
            order = true;
            break;
        case u'F':  // the listing's format
        case u'V':  // version sort
        case u'P':  // the pattern of names listed
            if (!column || !order) return false;
            break;
        default: return false;
        }
        from = end + 1;
    }
    return column && order;
}

bool IsDirectoryListingTitle(QStringView title) {
    return title.trimmed().startsWith(QLatin1StringView("Index of "));
}

QString PageExtension(const QString &address) {
    const QString path = paths::StripQuery(address);
    if (IsWebAddress(path) || !path.contains(u'%')) return os::LastSegmentExtension(path);
    // On disk a "?" of a file's name is written escaped ("p.html%3Fx=1" is the file wget -m saved
    // as "p.html?x=1"); the name's type stands before it, as it stands before a link's query. A
    // name with no dot before its "?" keeps the extension of its whole text ("why%3F.html").
    const qsizetype name = lastSeparator(path) + 1;
    qsizetype i = name;
    while (i + 2 < path.size()) {
        if (path[i] == u'%' && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
            if (hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]) == '?')
                return os::LastSegmentExtension(QStringView(path).sliced(name, i - name).contains(u'.') ? path.left(i) : path);
            i += 3;
        } else {
            ++i;
        }
    }
    return os::LastSegmentExtension(path);
}

QString NormalizeAddress(const QString &address) {
    // A visitor's session is no part of a web page's address.
    if (startsWithCI(address, QLatin1StringView("http://"))) return webAddressForm(WithoutSessionId(address), 4);
    if (startsWithCI(address, QLatin1StringView("https://"))) return webAddressForm(WithoutSessionId(address), 5);
    if (startsWithCI(address, QLatin1StringView("file://"))) return fileUrlForm(address);
    return address;
}

QString RedirectTarget(const QString &answered) {
    const QUrl url(answered, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative()) return answered;
    return NormalizeAddress(url.toString(QUrl::RemoveFragment | QUrl::FullyEncoded));
}

namespace {

// The %XX escapes of address decoded, each run of escaped bytes together (so that escaped UTF-8
// sequences give their characters) as decode reads it.
template <class Decode> QString unescapeWith(const QString &address, Decode decode) {
    if (!address.contains(u'%')) return address;
    QString out;
    out.reserve(address.size());
    const int n = int(address.size());
    int i = 0;
    while (i < n) {
        if (address[i] == u'%' && i + 2 < n && hexValue(address[i + 1]) >= 0 &&
            hexValue(address[i + 2]) >= 0) {
            // Gather a run of escaped bytes and decode them together, so that escaped UTF-8
            // sequences give their characters.
            QByteArray bytes;
            while (i + 2 < n && address[i] == u'%' && hexValue(address[i + 1]) >= 0 &&
                   hexValue(address[i + 2]) >= 0) {
                bytes.append(char(hexValue(address[i + 1]) * 16 + hexValue(address[i + 2])));
                i += 3;
            }
            out += decode(bytes);
        } else {
            out += address[i];
            ++i;
        }
    }
    return out;
}

}  // namespace

QString UnescapePath(const QString &address) {
    return unescapeWith(address, [](const QByteArray &bytes) {
        // Not read as a page is: bytes FF FE are no byte-order mark here, but two characters.
        const QString name = FileNameFromBytes(bytes);
        return HoldsRawBytes(name) ? DecodeWindows1252(bytes) : name;
    });
}

QString UnescapeRawPath(const QString &address) {
    return unescapeWith(address, [](const QByteArray &bytes) { return FileNameFromBytes(bytes); });
}

QString FileUrlToPath(const QString &text) {
    if (text.size() > 11 && text.left(8).toUpper() == QLatin1StringView("FILE:///"))
        return text.mid(8, 1) + QLatin1StringView(":\\") + SlashToBackslash(text.mid(11));
    return text;
}

QString RelativeFolderPath(const QString &startFolder, const QString &pageFolder) {
    const QStringList p = SplitPath(pageFolder);
    const QStringList s = SplitPath(startFolder);
    QString climb, descent;
    const int common = int(qMin(p.size(), s.size()));
    bool differed = false;
    for (int i = 0; i < common; ++i) {
        if (!differed && p[i] == s[i]) continue;
        differed = true;
        climb += QLatin1StringView("../");
        descent += p[i] + u'/';
    }
    for (int i = common; i < p.size(); ++i) descent += p[i] + u'/';
    for (int i = common; i < s.size(); ++i) climb += QLatin1StringView("../");
    return climb + descent;
}

QString DecodeAmp(const QString &link) { return paths::DecodeLinkReferences(link); }

QString StripAnchor(const QString &link) {
    const qsizetype i = link.indexOf(u'#');
    if (i < 0) return link;
    if (i == 0) return QStringLiteral("(void)");
    return link.left(i);
}

int AttributeEnd(const QString &text, int start1) {
    const int n = int(text.size());
    if (start1 < 1) start1 = 1;
    for (int i = start1 - 1; i < n; ++i)
        if (text[i] == u'"' || text[i] == u'>') return i + 1;
    return n;
}

namespace {

// An event attribute stands where a loose tag leaked it into a link: its name right after a
// blank or a quote, then optional blanks and "=". A name inside a file's name ("SessionHelper",
// "ButtonClick.html", "onkeyup-event.html") is part of the address.
bool opensAttribute(QChar c) { return c.unicode() <= 32 || c == u'"' || c == u'\''; }

// The end of the name's "=" when the name stands as an attribute at `at` of the text; else -1.
qsizetype eventAttributeAt(QStringView text, qsizetype at, const QString &name) {
    if (name.isEmpty() || at < 1 || !opensAttribute(text[at - 1])) return -1;
    if (!text.sliced(at).startsWith(name, Qt::CaseInsensitive)) return -1;
    qsizetype i = at + name.size();
    while (i < text.size() && text[i].unicode() <= 32) ++i;
    return i < text.size() && text[i] == u'=' ? i + 1 : -1;
}

}  // namespace

QString RemoveEventAttributes(const QString &link, const QStringList &names) {
    QString text = link;
    for (const QString &name : names) {
        if (name.isEmpty()) continue;
        for (qsizetype q = text.indexOf(name, 1, Qt::CaseInsensitive); q >= 0;
             q = text.indexOf(name, q + 1, Qt::CaseInsensitive)) {
            qsizetype value = eventAttributeAt(text, q, name);
            if (value < 0) continue;
            // The attribute goes with its value: past an opening quote up to and including the
            // first double quote or ">", else to the end.
            while (value < text.size() && text[value].unicode() <= 32) ++value;
            if (value < text.size() && (text[value] == u'"' || text[value] == u'\'')) ++value;
            const int e = AttributeEnd(text, int(value + 1));
            text = text.left(q) + text.mid(e);
            q = q - 1;  // the text after the cut is looked at from where it now stands
        }
    }
    return text;
}

bool HasEventAttribute(QStringView link, const QStringList &names) {
    // An attribute can only start after a blank or a quote: most links hold neither, and are
    // passed over in one look at their characters.
    for (qsizetype i = 1; i < link.size(); ++i) {
        if (!opensAttribute(link[i - 1])) continue;
        for (const QString &name : names)
            if (eventAttributeAt(link, i, name) >= 0) return true;
    }
    return false;
}

QStringView WithoutEventAttributes(QStringView link, const QStringList &names, QString &storage) {
    if (!HasEventAttribute(link, names)) return link;
    storage = RemoveEventAttributes(link.toString(), names);
    return storage;
}

AttributeSpan FindAttribute(QStringView tag, QLatin1StringView name) {
    // The attribute list read as a browser's HTML tokenizer reads it: every character below
    // code 33 counts as a blank (the tag builder makes them spaces), a name runs to a blank, "/"
    // or "=" (a first "=" belongs to it), blanks may stand around the "=", a value is quoted in
    // either quote or runs to a blank, and of two attributes of one name the first counts.
    const auto blank = [](QChar c) { return c.unicode() < 33; };
    const qsizetype n = tag.size();
    qsizetype i = 0;
    while (i < n && !blank(tag[i]) && tag[i] != u'/') ++i;  // the element's name
    while (true) {
        while (i < n && (blank(tag[i]) || tag[i] == u'/')) ++i;
        if (i >= n) return {};
        const qsizetype nameFrom = i++;
        while (i < n && !blank(tag[i]) && tag[i] != u'/' && tag[i] != u'=') ++i;
        const QStringView attribute = tag.sliced(nameFrom, i - nameFrom);
        AttributeSpan span;
        span.found = attribute.compare(name, Qt::CaseInsensitive) == 0 &&
                     std::all_of(attribute.begin(), attribute.end(), [](QChar c) { return c.unicode() < 128; });
        qsizetype j = i;
        while (j < n && blank(tag[j])) ++j;
        if (j < n && tag[j] == u'=') {
            ++j;
            while (j < n && blank(tag[j])) ++j;
            span.at = span.from = j;
            const QChar quote = j < n && (tag[j] == u'"' || tag[j] == u'\'') ? tag[j] : QChar();
            if (!quote.isNull()) ++span.from;
            qsizetype end = span.from;
            while (end < n && (quote.isNull() ? !blank(tag[end]) : tag[end] != quote)) ++end;
            // A double quote ends any value: no address holds one as it is.
            const qsizetype dq = quote == u'"' ? -1 : tag.sliced(span.from, end - span.from).indexOf(u'"');
            span.length = dq < 0 ? end - span.from : dq;
            i = quote.isNull() || end == n ? end : end + 1;
        } else {
            i = j;
        }
        if (span.found) return span;
    }
}

bool AttributeValueView(QStringView tag, QLatin1StringView name, QStringView &value) {
    value = QStringView();
    const AttributeSpan span = FindAttribute(tag, name);
    if (!span.found) return true;
    value = tag.sliced(span.from, span.length);
    for (QChar c : value)
        if (c.unicode() < 32) return false;
    while (!value.isEmpty() && value.front() == u' ') value = value.sliced(1);
    while (!value.isEmpty() && value.back() == u' ') value.chop(1);
    if (!value.data()) value = tag.sliced(span.from, 0);  // present, if empty
    return true;
}

QString GetAttributeValue(QStringView tag, QLatin1StringView name) {
    const AttributeSpan span = FindAttribute(tag, name);
    if (!span.found) return QString();
    QString value;
    for (QChar c : tag.sliced(span.from, span.length))
        if (c.unicode() >= 32) value.append(c);
    return text::TrimBlanks(value).toString();
}

QStringView DecodedLink(QStringView link, QString &storage) {
    // Most links hold no reference, tab or line break and no blank at their ends.
    bool plain = true;
    for (QChar c : link)
        if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') { plain = false; break; }
    if (!plain) {
        storage = paths::DecodeLinkReferences(link);
        storage.remove(u'\t').remove(u'\n').remove(u'\r');
        link = storage;
    }
    while (!link.isEmpty() && link.front().unicode() <= 32) link = link.sliced(1);
    while (!link.isEmpty() && link.back().unicode() <= 32) link.chop(1);
    return link;
}

QString DocumentName(const QString &address) {
    const bool web = IsWebAddress(address);
    qsizetype end = 0;
    while (end < address.size() && address[end] != u'?' && !(web && address[end] == u'#')) ++end;
    const QString path = address.left(end);
    const QString folder = AddressFolder(path);
    return path.startsWith(folder) ? path.mid(folder.size()) : QString();
}

namespace {

// The address a BASE HREF value names. A web page's base is resolved against the page's own
// folder as a link of the page is: "/", "sub/", "//host/dir/" and "" name places on the web, not
// on the disk; "//" names no host, and gives a null string. A page on disk resolves a relative
// value against its folder too, as a browser reads a file's base ("./", "sub/", "../"), its query
// and fragment no part of the folder; a full path there, a scheme or a drive is taken as written.
QString baseAddress(QStringView href, const QString &pageFolder, bool &resolved) {
    QString decoded;
    const QString value = DecodedLink(href, decoded).toString();
    const bool noScheme = paths::LinkScheme(value).isEmpty();
    if (!IsWebAddress(pageFolder)) {
        resolved = noScheme && (value.isEmpty() || !isSeparator(value[0]));
        if (!resolved) return value;
        qsizetype end = 0;
        while (end < value.size() && value[end] != u'?' && value[end] != u'#') ++end;
        return ResolveRelativePath(value.left(end), pageFolder, IsWindowsLocalPath(pageFolder) ? u'\\' : u'/');
    }
    resolved = !IsWebAddress(value) && noScheme;
    if (!resolved) return value;
    if (value.size() >= 2 && isSeparator(value[0]) && isSeparator(value[1]))
        return ResolveNetworkPath(value, pageFolder);
    if (!value.isEmpty() && isSeparator(value[0]))
        return DomainFromPath(pageFolder) + paths::ToForwardSlashes(value.mid(1));
    return ResolveRelativePath(value, pageFolder, u'/');
}

}  // namespace

QString BaseFolder(QStringView href, const QString &pageFolder) {
    bool resolved = false;
    const QString address = baseAddress(href, pageFolder, resolved);
    if (resolved) return address.isNull() ? pageFolder : AddressFolder(address);  // no host: no base either
    QString folder = AddressFolder(address);
    if (!isSeparator(folder.back())) folder += u'/';
    return folder;
}

QString BaseName(QStringView href, const QString &pageFolder, const QString &pageName) {
    bool resolved = false;
    const QString address = baseAddress(href, pageFolder, resolved);
    if (!resolved) return DocumentName(address);
    // No host, or no path: the page's own document stays the base ("", "?lang=en", "#top").
    QString decoded;
    const QStringView value = DecodedLink(href, decoded);
    if (address.isNull() || value.isEmpty() || value.front() == u'?' || value.front() == u'#') return pageName;
    return DocumentName(address);
}

bool AllowedScheme(QStringView link) {
    // Decided as a browser would read the link: "javascript&colon;..." names a scheme too.
    const QString scheme = paths::LinkScheme(link);
    // One letter before the ":" is a Windows drive ("C:\site\a.htm"), which local pages name.
    return paths::IsSafeLinkScheme(scheme) || (scheme.size() == 1 && scheme[0].isLetter());
}

namespace {
bool matchAt(const QString &t, int ti, const QString &p, int pi) {
    while (pi < p.size()) {
        const QChar pc = p[pi];
        if (pc == u'*') {
            while (pi < p.size() && p[pi] == u'*') ++pi;
            if (pi == p.size()) return true;
            for (int k = ti; k <= t.size(); ++k)
                if (matchAt(t, k, p, pi)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        const QChar tc = t[ti];
        if (pc == u'?') {
            // any one character
        } else if (pc == u'#') {
            if (!tc.isDigit()) return false;
        } else if (pc == u'[') {
            const int close = int(p.indexOf(u']', pi + 1));
            if (close < 0) {
                if (tc != pc) return false;  // a lone "[" stands for itself
            } else {
                int k = pi + 1;
                bool negate = false;
                if (k < close && p[k] == u'!') { negate = true; ++k; }
                bool found = false;
                for (; k < close; ++k) {
                    if (k + 2 < close && p[k + 1] == u'-') {
                        if (tc >= p[k] && tc <= p[k + 2]) found = true;
                        k += 2;
                    } else if (p[k] == tc) {
                        found = true;
                    }
                }
                if (found == negate) return false;
                pi = close;
            }
        } else if (tc != pc) {
            return false;
        }
        ++ti;
        ++pi;
    }
    return ti == t.size();
}
}  // namespace

bool WildcardMatch(const QString &text, const QString &pattern) { return matchAt(text, 0, pattern, 0); }

namespace {
// A file URL as the local path it names ("file:///srv/my%20site/" is "/srv/my site/"), so that
// either form of an address on disk compares equal to the other; any other address as it is.
QString localForm(const QString &address) {
    if (!address.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) return address;
    const QUrl url(address);
    const QString path = url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
    return path.isEmpty() ? address : path;
}
}  // namespace

bool PageExcluded(const QString &address, const QStringList &excludeList) {
    if (excludeList.isEmpty()) return false;  // asked for every link: most crawls exclude nothing
    const QString up = address.toUpper();
    const QString local = localForm(address).toUpper();
    // A web address holds its spaces, its characters past ASCII and a "%" of a name escaped
    // ("my%20caf%C3%A9.html", "100%25.html"); an entry may name them either way.
    const QString decoded = address.contains(u'%') ? QUrl::fromPercentEncoding(address.toUtf8()).toUpper() : QString();
    for (const QString &entry : excludeList) {
        if (entry.startsWith(u'*')) {
            if (entry.size() < 2) return true;  // "*" alone: its middle cannot be taken
            const QString middle = entry.mid(1, entry.size() - 2).toUpper();
            if (up.contains(middle) || (!decoded.isEmpty() && decoded.contains(middle))) return true;
        } else if (entry.toUpper() == up || localForm(entry).toUpper() == local ||
                   (!decoded.isEmpty() && entry.toUpper() == decoded)) {
            return true;
        }
    }
    return false;
}

namespace {
// The sub-domain patterns of a reference: the first two are its own form, the last two the
// other form (with or without "www.").
QStringList subdomainPatterns(const QString &reference) {
    struct Form { const char *prefix; int skip; const char *p1, *p2, *p3, *p4; };
    static const Form forms[] = {
        {"http://www.", 11, "http://www.*.", "https://www.*.", "http://*.", "https://*."},
        {"https://www.", 12, "https://www.*.", "http://www.*.", "https://*.", "http://*."},
        {"http://", 7, "http://*.", "https://*.", "http://www.*.", "https://www.*."},
        {"https://", 8, "https://*.", "http://*.", "https://www.*.", "http://www.*."},
    };
    for (const Form &f : forms) {
        if (reference.contains(QLatin1StringView(f.prefix), Qt::CaseInsensitive)) {
            const QString r = reference.mid(f.skip);
            return {QLatin1StringView(f.p1) + r, QLatin1StringView(f.p2) + r, QLatin1StringView(f.p3) + r,
                    QLatin1StringView(f.p4) + r};
        }
    }
    return {};
}
}  // namespace

bool IsSubdomainOf(const QString &domain, const QString &reference) {
    if (domain.isEmpty()) return false;
    const QStringList p = subdomainPatterns(reference);
    for (int i = 0; i < p.size() && i < 2; ++i)
        if (WildcardMatch(domain, p[i])) return true;
    return false;
}

bool IsSubdomainOfAnyForm(const QString &domain, const QString &reference) {
    if (domain.isEmpty()) return false;
    for (const QString &pattern : subdomainPatterns(reference))
        if (WildcardMatch(domain, pattern)) return true;
    return false;
}

namespace {
// A domain ("https://me@www.site.test:8443/") taken apart; `valid` false for anything else.
struct DomainParts {
    bool valid = false;
    QStringView scheme, userInfo, host, port;  // port empty when none is written
};

DomainParts domainParts(QStringView domain) {
    DomainParts d;
    const qsizetype sep = domain.indexOf(QLatin1StringView("://"));
    if (sep <= 0) return d;
    d.scheme = domain.left(sep);
    QStringView authority = domain.mid(sep + 3);
    const qsizetype slash = authority.indexOf(u'/');
    if (slash >= 0) authority.truncate(slash);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        d.userInfo = authority.left(at);
        authority = authority.mid(at + 1);
    }
    // A port follows the last ":" outside the brackets of an IPv6 address.
    const qsizetype close = authority.lastIndexOf(u']');
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon > close) {
        d.port = authority.mid(colon + 1);
        authority.truncate(colon);
    }
    d.host = authority;
    d.valid = !d.host.isEmpty();
    return d;
}

QStringView withoutWww(QStringView host) {
    return host.size() > 4 && host.startsWith(QLatin1StringView("www.")) ? host.mid(4) : host;
}
}  // namespace

bool SameSiteDomain(const QString &domain, const QString &reference, bool wwwForms) {
    if (domain.isEmpty() || reference.isEmpty()) return false;
    const DomainParts a = domainParts(domain), b = domainParts(reference);
    const auto web = [](QStringView scheme) { return scheme == u"http" || scheme == u"https"; };
    if (!a.valid || !b.valid || !web(a.scheme) || !web(b.scheme) || a.userInfo != b.userInfo) return false;
    // One scheme: the same port. Both schemes: each on its own, as a site moved to https is
    // served ("http://h:8080/" and "https://h:8080/" are two servers, not one site in two forms).
    if (a.scheme == b.scheme ? a.port != b.port : !(a.port.isEmpty() && b.port.isEmpty())) return false;
    if (a.host == b.host) return true;
    return wwwForms && withoutWww(a.host) == withoutWww(b.host);
}

bool OutsideScope(const QString &address, const ScopeInputs &in) {
    if (in.startDomain.isEmpty()) return false;
    // A crawl that started on the web never reads the disk, whatever the scope.
    if (IsWebAddress(in.startDomain) && !IsWebAddress(address)) return true;
    switch (in.mode) {
    case 0: {
        if (IsWebAddress(address)) {
            const QString domain = DomainFromPath(AddressFolder(address));
            if (domain == in.siteDomain || domain == in.startDomain) return false;
            // A site moved to https, or served with and without "www.", keeps links to its other
            // forms for years; the server leads them home.
            if (SameSiteDomain(domain, in.startDomain, in.subdomains) || SameSiteDomain(domain, in.siteDomain, in.subdomains))
                return false;
            if (in.subdomains &&
                (IsSubdomainOf(domain, in.siteDomain) || IsSubdomainOf(domain, in.startDomain) ||
                 IsSubdomainOfAnyForm(domain, in.siteDomain) || IsSubdomainOfAnyForm(domain, in.startDomain)))
                return false;
            return true;
        }
        if (address.size() < 2) return true;
        const QChar first = address[0];
        const bool drive = ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')) && address[1] == u':';
        const bool share = address.startsWith(QLatin1StringView("\\\\"));
        const bool fileUrl = address.size() >= 7 && startsWithCI(address, QLatin1StringView("file://"));
        return !(drive || share || fileUrl || IsPosixPath(address));
    }
    case 1: {
        const QString folder = AddressFolder(address);
        if (folder.startsWith(in.startFolder)) return false;
        if (in.secondSite && folder.startsWith(in.siteAddress)) return false;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace quill::links
