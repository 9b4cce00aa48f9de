// How an address enters the crawl queue: the link filter for links found in pages, and the
// queueing that puts every address in one normal form (absolute, default file handled,
// separators by kind), decides whether it is stored as written, and drops what is excluded,
// out of scope or already queued.
#include "indexer/Crawler.h"

#include "indexer/LinkRules.h"
#include "settings/FileTypes.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/PathRoutines.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"
#include "settings/TextRoutines.h"

#include <sys/stat.h>

namespace quill {

void Crawler::FollowLink(QStringView raw) {
    const Globals &gl = g();
    if (pageFlags.noFollowFound || gl.flags.individualPages) return;
    // Event attributes caught in the value are cut out; a link without any is not copied.
    QString cleaned;
    FollowCleanedLink(links::WithoutEventAttributes(raw, gl.eventAttributes, cleaned));
}

void Crawler::FollowCleanedLink(QStringView link) {
    const Globals &gl = g();
    // The scheme is read from the whole link, as a browser reads it: "jav&#x09;ascript:" has a
    // "#" that is no fragment.
    const QStringView whole = link;
    // The link as a browser reads it, its character references decoded before the fragment is
    // looked for (the "#" of "e&#38;f.html" is part of an "&"), its tabs and line breaks
    // removed and its ends trimmed.
    QString decoded;
    link = links::DecodedLink(link, decoded);
    const qsizetype hash = link.indexOf(u'#');
    if (hash == 0) return;  // a place in the page itself
    if (hash > 0) link.truncate(hash);
    // A link of a query alone ("?page=2", as frameworks write pagination) names the page's own
    // path with that query, as a browser reads it: "news.php?page=2" on news.php, the folder's
    // "./?page=2" on the page of a folder.
    QString ownPage;
    if (link.startsWith(u'?')) {
        // A server's directory listing reordered by a column is that listing still.
        if (links::IsListingSortQuery(link.sliced(1)) && links::IsDirectoryListingTitle(pageTitle)) return;
        ownPage = QLatin1String("./") + basePage + link.toString();
        link = ownPage;
    }
    // From here on only the link and the page's folder decide: a pair seen before in this run
    // has been handled. Outside a crawl nothing is remembered.
    if (gl.flags.indexState == IndexState::Indexing && !seeding_ && !queue_.firstLink(baseFolder, link)) return;
    const QString text = link.toString();
    if (text == QLatin1String("(void)")) return;
    if (!links::AllowedScheme(whole)) return;
    if (ValidExtension(text)) {
        QueuePage(text);
        return;
    }
    // A type a list holds in another letter case ("INDEX.HTM" where the list says "htm") is not
    // indexed, but the link gets its row, which says why.
    const QString type = LinkExtension(text);
    if (!type.isEmpty() && TypeListed(type, Qt::CaseInsensitive))
        QueuePage(text, QStringLiteral("the file type .") + type +
                            QStringLiteral(" is not indexed; file types are matched in their case"));
}

QString Crawler::LinkExtension(const QString &link) const {
    const QString noQuery = paths::StripQuery(link);
    if (noQuery.isEmpty()) return {};
    // A session written into the link names no page: "list;jsessionid=5F1A.n1" is "list".
    const QString named = links::WithoutSessionId(noQuery);
    if (named.endsWith(u'/') || named.endsWith(u'\\')) return {};
    if (!paths::FileNameFromPath(named).contains(u'.')) return {};
    const QString path = paths::StripQuery(AddDefaultFile(links::WithoutSessionId(link)));
    // A link of a page on disk may name a file whose name holds a "?", escaped: wget -m -k writes
    // "news.php%3Fpage=2" for the file "news.php?page=2". Its type stands before that "?", as the
    // crawl reads the file's type (a web address's path says what it says).
    QString ext = links::IsWebAddress(baseFolder) ? os::LastSegmentExtension(path) : links::PageExtension(path);
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    return ext;
}

bool Crawler::TypeListed(const QString &ext, Qt::CaseSensitivity cs) const {
    const FileTypeSettings &ft = g().fileTypes;
    const auto listed = [&](const QString &list) { return text::ListHasWord(list, ext, cs); };
    return (ft.indexHtmlFiles && listed(ft.htmlExtensions)) || (ft.indexTextFiles && listed(ft.textExtensions)) ||
           (ft.indexOfficeFiles && listed(ft.officeExtensions)) || (ft.indexImageFiles && listed(ft.imageExtensions));
}

bool Crawler::ValidExtension(const QString &link) const {
    const FileTypeSettings &ft = g().fileTypes;
    if (ft.indexAll) return true;
    const QString noQuery = paths::StripQuery(link);
    if (noQuery.isEmpty()) return false;
    const QString named = links::WithoutSessionId(noQuery);
    if (named.endsWith(u'/') || named.endsWith(u'\\')) return true;
    if (!paths::FileNameFromPath(named).contains(u'.')) return true;
    const QString ext = LinkExtension(link);
    if (ext.isEmpty()) return false;
    // Case-sensitive, unlike the run's own type test.
    return TypeListed(ext, Qt::CaseSensitive);
}

QString Crawler::AddDefaultFile(const QString &address) const {
    // A local path given as the start address or a chosen page with no dot in its last name is
    // a folder by its text, unless the disk holds a file by that name: "/proc/self/environ" or
    // "/site/README" is read as the file it is, and refused or indexed as one.
    if (seeding_ && links::IsPosixPath(address) && !address.endsWith(u'/')) {
        struct stat st {};
        if (::stat(LocalFileName(links::UnescapeRawPath(address)).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            return address;
    }
    return links::AddDefaultFile(address, defaultFile, seeding_);
}

QChar Crawler::LinkSeparator() const {
    // New segments follow the page being parsed: "\" only on a page of a Windows path.
    return links::IsWindowsLocalPath(baseFolder) ? QChar(u'\\') : QChar(u'/');
}

QString Crawler::ResolveRelativePath(const QString &link, const QString &base) const {
    return links::ResolveRelativePath(link, base, LinkSeparator());
}

bool Crawler::PageListed(const QString &address) const {
    if (g().flags.indexState != IndexState::Indexing) return true;
    return queue_.contains(address);
}

bool Crawler::PageExcluded(const QString &address) const {
    return links::PageExcluded(address, g().wizard.excludeList);
}

bool Crawler::OutsideScope(const QString &address) const {
    const Globals &gl = g();
    links::ScopeInputs in;
    in.mode = int(gl.wizard.scope);
    in.startFolder = startFolder;
    in.startDomain = startDomain;
    // The site's own address, as the user wrote it, compares with addresses in their one form
    // ("http://Bücher.test:80/" is "http://xn--bcher-kva.test/").
    in.siteDomain = links::NormalizeAddress(siteDomain);
    in.subdomains = gl.advanced.isOn(AdvancedSettings::WwwSameDomain);
    in.secondSite = gl.advanced.isOn(AdvancedSettings::AbsoluteLinks);
    in.siteAddress = links::NormalizeAddress(gl.advanced[AdvancedSettings::WebsiteAddress]);
    return links::OutsideScope(address, in);
}

bool Crawler::HybridHintWanted() const {
    return userSettings::ReadSetting(QString::fromLatin1(userSettings::Options), QStringLiteral("HybridAbsRelLinkWarningMessage"),
                                     QStringLiteral("Yes")) == QLatin1String("Yes");
}

QString Crawler::RowForm(QString address) const {
    // 5. The default file name is dropped, except from file URLs.
    const QString &defaultName = g().wizard.defaultFile;
    // Only the name goes: a query before it ("p.php?u=http://x/index.html") stays.
    if (address.size() > 6 && address.endsWith(defaultName) && paths::FileNameFromPath(address) == defaultName &&
        address.left(7).toUpper() != QLatin1String("FILE://")) {
        const QString folder = address.chopped(defaultName.size());
        address = folder == QLatin1String("http://") || folder == QLatin1String("https://") ? address + u'/' : folder;
    }
    // 6. Separators by kind: a "\" in a POSIX path or its file URL belongs to a file name.
    if (links::IsWindowsLocalPath(address) && !links::IsWebOrFileAddress(address))
        return links::SlashToBackslash(address);
    if (!paths::BackslashSeparates(address)) return address;
    return paths::ToForwardSlashes(address);
}

void Crawler::QueuePage(QString address, const QString &notIndexed) {
    const Globals &gl = g();

    // A link of a web page that names a host ("//cdn.site/a.html") is that host's address in the
    // page's scheme, held to the scope as any other address; it is no path below this site.
    if (!seeding_) {
        address = links::ResolveNetworkPath(address, baseFolder);
        if (address.isNull()) return;
    }

    // While the start address and the chosen pages are queued, a text beginning with "/" is a
    // local path; in a page it is a link relative to the site's root.
    const bool localPath = seeding_ && links::IsPosixPath(address);
    // An address is absolute by its scheme, read as a browser reads it: "./a:b.html",
    // "sub/e:f.html", "/wiki/A:b" and "p.php?u=http://x/" are relative links.
    const bool absolute = paths::HasScheme(address) || paths::StripQuery(address).contains(QLatin1String("\\\\")) ||
                          localPath;

    // A fragment names a place in a page, never a page of its own: a start address or chosen
    // web page written with one is the page itself ("http://h#top" is "http://h/").
    if (seeding_ && links::IsWebAddress(address)) {
        const qsizetype hash = address.indexOf(u'#');
        if (hash >= 0) address.truncate(hash);
    }
    // 1. Absolute mark.
    bool mark = absolute && !AddingStartAddress;
    // file://localhost/ names this machine, as file:/// does; one form keeps one row per file.
    if (address.startsWith(QLatin1String("file://localhost/"), Qt::CaseInsensitive))
        address = QStringLiteral("file:///") + address.mid(17);
    // 2. Default file.
    address = AddDefaultFile(address);
    // 3. Absolute form.
    if (!absolute) {
        if (!address.isEmpty() && links::isSeparator(address[0])) {
            if (!links::IsWebAddress(startDomain) && !HybridHintShown && address != QLatin1String("/") &&
                address != QLatin1String("\\") && !gl.flags.batchRun) {
                if (HybridHintWanted() && showHybridHint) showHybridHint();
                HybridHintShown = true;
            }
            // The link's own "\" separates, as a browser reads it, whatever the base.
            address = DomainFromPath(baseFolder) + paths::ToForwardSlashes(address.mid(1));
        } else {
            address = ResolveRelativePath(address, baseFolder);
        }
    } else if (!AddingStartAddress && !address.contains(QLatin1String("http://"), Qt::CaseInsensitive) &&
               !address.contains(QLatin1String("https://"), Qt::CaseInsensitive)) {
        address = paths::FileUrlFromPath(address);
    }
    // One page, one address: the spellings of a URL ("/a/../", "n%65w.html", an upper-case
    // host) come to one form before the duplicate test.
    address = links::NormalizeAddress(address);
    // The absolute form, before the row form: the mark (4, below) is judged by it.
    const QString absoluteAddress = address;
    // 5. and 6.
    address = RowForm(address);
    // 9. Duplicates, looked for first: an address already listed is dropped whatever the steps
    // between would say, and most links a crawl meets are listed already.
    const QString key = CrawlQueue::key(address);
    const bool indexing = g().flags.indexState == IndexState::Indexing;
    const bool listed = !indexing || queue_.containsKey(key);
    if (DuplicateCheck && listed) return;
    // 4. Absolute mark, second look: links into the site itself may be stored relative, links
    // to other sites stay absolute.
    // The domain is only looked at by some of the tests: most links need none.
    const auto domain = [&] { return DomainFromPath(links::AddressFolder(absoluteAddress)); };
    if (mark) {
        if (absoluteAddress.contains(u'\\') && paths::BackslashSeparates(absoluteAddress)) {
            mark = false;
        } else if (gl.wizard.useRelativeLinks && !gl.flags.individualPages && !startFolder.isEmpty() &&
                   domain() == DomainFromPath(startFolder)) {
            mark = false;
        }
    } else if (paths::IsInternetAddress(absoluteAddress) && !AddingStartAddress &&
               domain() != DomainFromPath(startFolder)) {
        mark = true;
    }
    // 7. Exclusions and scope (both run).
    const bool excluded = PageExcluded(address);
    const bool outside = OutsideScope(address);
    const bool dropped = excluded || outside;
    // 8. Icon.
    const QString ext = fileTypes::IconExtension(address);
    QString icon = ext.isEmpty() ? QStringLiteral("internet") : u'x' + ext;
    // 10. The new row, while the list has room: a full list counts what it leaves out.
    if (dropped) return;
    if (queue_.count() >= maxRows_) {
        if (indexing) leftWaiting_.insert(qHash(key));
        return;
    }
    if (!notIndexed.isEmpty()) {
        // A row whose outcome is known already: nothing is fetched.
        icon = ext.isEmpty() ? QStringLiteral("cross") : u'x' + ext + QStringLiteral("-cross");
        queue_.append({address, CrawlState::ErrorOpeningPage, mark, icon, notIndexed}, key);
        return;
    }
    queue_.append({address, CrawlState::ToBeIndexed, mark, icon, {}}, key);
}

QString Crawler::IndexFullNotice() const {
    if (leftWaiting_.isEmpty()) return {};
    return QStringLiteral("Index full: %1 pages; %2 addresses left waiting").arg(maxRows_).arg(leftWaiting_.size());
}

}  // namespace quill
