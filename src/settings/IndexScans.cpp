#include "settings/IndexScans.h"

#include "settings/Globals.h"
#include "settings/PathRoutines.h"

namespace quill::indexScans {

namespace {

// Where the "user:password@host:port" part of a web address lies: after "://" and up to the
// first "/", "?" or "#". Only an "@" and ":" inside it are credentials; an "@" further on is part
// of the path or query and must not be taken for one.
struct Authority {
    qsizetype start = -1;
    qsizetype end = -1;
};

Authority authorityOf(const QString &url) {
    Authority a;
    if (!paths::IsInternetAddress(url)) return a;
    a.start = url.indexOf(QLatin1String("://")) + 3;
    a.end = url.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(stop, a.start);
        if (at >= 0 && at < a.end) a.end = at;
    }
    return a;
}

// The last "@" of the authority (a password may hold an "@" of its own), or -1.
qsizetype credentialsEnd(const QString &url) {
    const Authority a = authorityOf(url);
    if (a.start < 0) return -1;
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), a.end - 1);
    if (at < a.start) return -1;
    const qsizetype colon = url.indexOf(QLatin1Char(':'), a.start);
    if (colon < 0 || colon > at) return -1;
    return at;
}

template <typename Test>
int countPages(Test test, bool stopAtFirst) {
    const IndexTable &table = g().index;
    int n = 0;
    for (int page = 1; page <= table.count(); ++page) {
        if (test(table.field(page, IndexTable::Url))) {
            ++n;
            if (stopAtFirst) break;
        }
    }
    return n;
}

}  // namespace

bool IsLocalFileAddress(const QString &url) {
    return url.size() >= 5 && url.startsWith(QLatin1String("file"), Qt::CaseSensitive);
}

bool HasCredentials(const QString &url) { return credentialsEnd(url) >= 0; }

QString WithoutCredentials(const QString &url) {
    const qsizetype at = credentialsEnd(url);
    if (at < 0) return url;
    const QString scheme = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
                               ? QStringLiteral("https://")
                               : QStringLiteral("http://");
    return scheme + url.mid(at + 1);
}

bool AnyLocalFilePages() { return countPages(IsLocalFileAddress, true) > 0; }
int CountLocalFilePages() { return countPages(IsLocalFileAddress, false); }
bool AnyRelativePages() { return countPages(paths::IsRelativeAddress, true) > 0; }
int CountRelativePages() { return countPages(paths::IsRelativeAddress, false); }
bool AnyPagesWithCredentials() { return countPages(HasCredentials, true) > 0; }

void StripPageCredentials() {
    IndexTable &table = g().index;
    for (int page = 1; page <= table.count(); ++page) {
        const QString url = table.field(page, IndexTable::Url);
        if (HasCredentials(url)) table.field(page, IndexTable::Url) = WithoutCredentials(url);
    }
}

}  // namespace quill::indexScans
