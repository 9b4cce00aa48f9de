// Address rules of the crawl: normalisation, relative resolution, folders and domains, scope
// and exclusions, attribute readers and link cleaners.
#include <gtest/gtest.h>

#include "IndexerTestSupport.h"
#include "indexer/LinkRules.h"

using namespace quill;
using namespace quill::links;

TEST(LinkRules, AddDefaultFile) {
    struct Case { const char *in; bool posix; const char *out; };
    const Case cases[] = {
        {"", false, ""},
        {"http://site.test", false, "http://site.test/index.html"},
        {"http://www.site.test", false, "http://www.site.test/index.html"},
        {"http://site.test:8080", false, "http://site.test:8080/index.html"},
        {"dir/", false, "dir/index.html"},
        {"C:\\site\\readme", false, "C:\\site\\readme\\index.html"},
        {"\\\\server\\share\\dir", false, "\\\\server\\share\\dir\\index.html"},
        {"file:///C|/site/dir/", false, "file:///C|/site/dir/index.html"},
        {"file:///home/me/dir", false, "file:///home/me/dir"},
        {"http://site/readme", false, "http://site/readme"},
        {"page.html", false, "page.html"},
        {"about", false, "about"},
        {"http://site/dir?x=1", false, "http://site/dir?x=1"},
        {"http://site/page.php?a=b.c", false, "http://site/page.php?a=b.c"},
        {"a.tar.gz", false, "a.tar.gz"},
        {"http://site/a.b.c", false, "http://site/a.b.c"},
        // A POSIX path is a local folder only where local paths are given (start address,
        // chosen pages); in a page "/readme" is a link relative to the site's root.
        {"/home/me/site", true, "/home/me/site/index.html"},
        {"/home/me/site/", true, "/home/me/site/index.html"},
        {"/readme", false, "/readme"},
        // Only the "//" after the scheme is followed by a host; any other is an empty segment.
        {"http://site/P/y//z.html", false, "http://site/P/y//z.html"},
        {"http://site//z3.html", false, "http://site//z3.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddDefaultFile(c.in, "index.html", c.posix), QString(c.out)) << c.in;
    EXPECT_EQ(AddDefaultFile("http://site/dir/", "", false), QString("http://site/dir/"));
}

// Two spellings of one address come to one form before the duplicate test; what is already
// in that form, other escapes, letter case outside scheme and host, and the query's own text
// are kept.
TEST(LinkRules, NormalizeAddress) {
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"http://site.test/a/../b.html", "http://site.test/b.html"},
        {"http://site.test/a/./b/../../c/", "http://site.test/c/"},
        {"http://site.test/a/..", "http://site.test/"},
        {"http://site.test/../../x.html", "http://site.test/x.html"},
        {"http://site.test/n%65w.html", "http://site.test/new.html"},
        {"http://site.test/%41%5a%61%7A%30%39%2D%2E%5F%7E", "http://site.test/AZaz09-._~"},
        {"http://site.test/a/%2e%2E/%2e/b.html", "http://site.test/b.html"},
        {"http://site.test/a%2e%2E/b.html", "http://site.test/a../b.html"},
        {"http://site.test/a%2Fb%20c%25.html", "http://site.test/a%2Fb%20c%25.html"},
        {"HTTP://Site.TEST:8080/Dir/Page.HTML", "http://site.test:8080/Dir/Page.HTML"},
        {"https://Me:PassWord@Site.Test/a/../", "https://Me:PassWord@site.test/"},
        {"http://site.test/p.php?u=/a/../b&n=%41", "http://site.test/p.php?u=/a/../b&n=A"},
        {"http://site.test\\a\\..\\b.html", "http://site.test/b.html"},
        // An empty path is "/", before a query or a fragment too.
        {"http://Site.test", "http://site.test/"},
        {"http://localhost:8080", "http://localhost:8080/"},
        {"http://127.0.0.1:8080?x=1", "http://127.0.0.1:8080/?x=1"},
        {"https://site.test?u=/a/../b", "https://site.test/?u=/a/../b"},
        {"http://site.test#top", "http://site.test/#top"},
        {"http://site.test/?x=1", "http://site.test/?x=1"},
        // A space is escaped, in the path and the query; an empty query is none.
        {"http://site.test/with space.html?q=a b", "http://site.test/with%20space.html?q=a%20b"},
        {"file:///srv/my site/a.html", "file:///srv/my site/a.html"},
        {"http://site.test/?", "http://site.test/"},
        {"http://Site.test?", "http://site.test/"},
        {"http://site.test/p.php?#top", "http://site.test/p.php#top"},
        {"file:///srv/site/a.html?", "file:///srv/site/a.html?"},
        {"file:///home/me/site/a/../b.html", "file:///home/me/site/b.html"},
        {"file:///home/me/back\\..\\slash.html", "file:///home/me/back\\..\\slash.html"},
        // Already in the one form, or no absolute URL: unchanged.
        {"http://site.test/a/b.html", "http://site.test/a/b.html"},
        {"http://site.test/.hidden/..x.html", "http://site.test/.hidden/..x.html"},
        {"a/../b.html", "a/../b.html"},
        {"/home/me/a/../b.html", "/home/me/a/../b.html"},
        {"mailto:Me@Site.Test", "mailto:Me@Site.Test"},
        // Characters past ASCII as their UTF-8 escapes, every escape in upper-case hex, a "%"
        // that begins no escape escaped itself: a link, raw or escaped, asks for what it names.
        {"http://site.test/café.html", "http://site.test/caf%C3%A9.html"},
        {"http://site.test/caf%c3%a9.html", "http://site.test/caf%C3%A9.html"},
        {"http://site.test/s?q=naïve#ü", "http://site.test/s?q=na%C3%AFve#%C3%BC"},
        {"http://site.test/100%.html?q=5%", "http://site.test/100%25.html?q=5%25"},
        {"http://site.test/%zz%4", "http://site.test/%25zz%254"},
        {"http://site.test/a|b{c}.html", "http://site.test/a%7Cb%7Bc%7D.html"},
        // No port that is the scheme's own, however written.
        {"http://site.test:80/b.html", "http://site.test/b.html"},
        {"http://site.test:0080", "http://site.test/"},
        {"https://site.test:443/", "https://site.test/"},
        {"http://site.test:/a.html", "http://site.test/a.html"},
        {"http://[::1]:80/a.html", "http://[::1]/a.html"},
        {"http://site.test:443/", "http://site.test:443/"},
        {"https://site.test:80/", "https://site.test:80/"},
        // The host in its ASCII form.
        {"http://bücher.test/a.html", "http://xn--bcher-kva.test/a.html"},
        {"http://BÜCHER.test:80/", "http://xn--bcher-kva.test/"},
        {"http://xn--bcher-kva.test/a.html", "http://xn--bcher-kva.test/a.html"},
        // No empty segment in the path, as in a relative link; the query keeps its own.
        {"http://site.test/P/y//z.html", "http://site.test/P/y/z.html"},
        {"http://site.test//z3.html?u=a//b", "http://site.test/z3.html?u=a//b"},
        // A session a servlet container wrote into the path is no part of the page's address, in
        // any letter case; other ";" parameters are, and a query or a page on disk keeps its own.
        {"http://site.test/shop/products.jsp;jsessionid=5F1A9C0B7D", "http://site.test/shop/products.jsp"},
        {"http://site.test/item.jsp;JSESSIONID=5F1A.node1?id=2", "http://site.test/item.jsp?id=2"},
        {"http://site.test/list;view=all;jsessionid=5F1A;x=1", "http://site.test/list;view=all;x=1"},
        {"http://site.test/shop/;jsessionid=5F1A", "http://site.test/shop/"},
        {"http://site.test/catalog.jsp;view=all", "http://site.test/catalog.jsp;view=all"},
        {"http://site.test/a.jsp;jsessionidx=1", "http://site.test/a.jsp;jsessionidx=1"},
        {"http://site.test/a.jsp?x=1;jsessionid=5F1A", "http://site.test/a.jsp?x=1;jsessionid=5F1A"},
        {"file:///srv/shop/a.jsp;jsessionid=5F1A", "file:///srv/shop/a.jsp;jsessionid=5F1A"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NormalizeAddress(c.in), QString(c.out)) << c.in;
        EXPECT_EQ(NormalizeAddress(c.out), QString(c.out)) << c.out;
    }

    // Where a redirect led comes to the same form, its fragment dropped.
    const Case redirects[] = {
        {"http://site.test/café.html#top", "http://site.test/caf%C3%A9.html"},
        {"http://site.test:80/with space.html#x", "http://site.test/with%20space.html"},
        {"http://Bücher.test/100%.html", "http://xn--bcher-kva.test/100%25.html"},
        {"/relative.html", "/relative.html"},
        {"http://site.test/landing.jsp;jsessionid=5F1A9C0B7D#top", "http://site.test/landing.jsp"},
    };
    for (const Case &c : redirects) EXPECT_EQ(RedirectTarget(c.in), QString(c.out)) << c.in;
}

// The type of the page an address names is read before its query; on disk before the "?" of a
// file's name too, which the address writes escaped, unless no dot stands before that "?".
TEST(LinkRules, PageExtension) {
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"http://site.test/run.cgx?id=3", ".cgx"},
        {"http://site.test/a%3Fb.pdf", ".pdf"},  // a web page's path says what it says
        {"http://site.test/shop/products.jsp;view=all?x=1", ".jsp"},
        {"file:///srv/m/p.html%3Fx=1", ".html"},
        {"file:///srv/m/a.php%3Fx=1.pdf", ".php"},
        {"file:///srv/m/a.php%3fx=1", ".php"},
        {"/srv/m/p.html%3Fx=2", ".html"},
        {"file:///srv/m/why%3F.html", ".html"},
        {"file:///srv/m/pct%253F.txt", ".txt"},  // a "%3F" of the name itself, escaped
        {"file:///srv/m/p%3Fq.d/README", ""},
        {"file:///srv/m/news.php?page=2", ".php"},
        {"file:///srv/m/", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(PageExtension(c.in), QString(c.out)) << c.in;
}

// A directory listing's column-sort links (Apache's "?C=N;O=D" and its options after it) are told
// from every other query: pagination, a search, a sort of a page that is no listing's.
TEST(LinkRules, ListingSortQueries) {
    struct Case { const char *query; bool sort; };
    const Case cases[] = {
        {"C=N;O=D", true}, {"C=M;O=A", true}, {"C=S;O=A", true}, {"C=D;O=D", true}, {"C=N&O=A", true},
        {"C=M;O=A;F=1", true}, {"C=N;O=D;F=2;V=1;P=*.pdf", true}, {"O=A;C=N", true},
        {"", false}, {"page=2", false}, {"C=N", false}, {"O=A", false}, {"C=X;O=A", false}, {"C=N;O=B", false},
        {"C=NN;O=A", false}, {"c=n;o=a", false}, {"C=N;O=A;page=2", false}, {"F=1;C=N;O=A", false},
        {"C=N;O=A;", false}, {"C=N;C=M;O=A", false}, {"sort=name&order=asc", false},
    };
    for (const Case &c : cases) EXPECT_EQ(IsListingSortQuery(QString::fromLatin1(c.query)), c.sort) << c.query;
    EXPECT_TRUE(IsDirectoryListingTitle(u"Index of /docs/"));
    EXPECT_TRUE(IsDirectoryListingTitle(u" Index of /"));
    EXPECT_FALSE(IsDirectoryListingTitle(u"Index of"));
    EXPECT_FALSE(IsDirectoryListingTitle(u"index of /docs/"));
    EXPECT_FALSE(IsDirectoryListingTitle(u"The Index of Names"));
}

TEST(LinkRules, BackslashInLocalFileNames) {
    // On disk a "\" is part of a name: the folder, the path from the start folder, ".." and
    // the default file see "/" only. Windows paths and web addresses still split at "\".
    struct Folder { const char *address, *folder; };
    const Folder folders[] = {
        {"/srv/site/back\\slash.html", "/srv/site/"},
        {"/srv/site/a\\b/c.html", "/srv/site/a\\b/"},
        {"file:///srv/site/back\\slash.html", "file:///srv/site/"},
        {"C:\\site\\a.htm", "C:\\site\\"},
        {"http://host/dir\\a.htm", "http://host/dir\\"},
    };
    for (const Folder &f : folders) EXPECT_EQ(AddressFolder(f.address), QString(f.folder)) << f.address;

    EXPECT_EQ(RelativeFolderPath("/srv/site/", "/srv/site/a\\b/"), QString("a\\b/"));
    EXPECT_EQ(RelativeFolderPath("/srv/site/a\\b/", "/srv/site/"), QString("../"));
    EXPECT_EQ(SplitPath("/srv/a\\b/"), QStringList({"", "srv", "a\\b"}));
    EXPECT_EQ(SplitPath("http://h/a\\b"), QStringList({"http:", "", "h", "a", "b"}));

    struct Resolve { const char *link, *base, *out; };
    const Resolve resolves[] = {
        {"../c.html", "/srv/site/a\\b/", "/srv/site/c.html"},
        {"back%5Cslash.html", "/srv/site/", "/srv/site/back%5Cslash.html"},
        {"..", "file:///srv/a\\b/", "file:///srv/a\\b/.."},
        {"../x.htm", "file:///srv/a\\b/", "file:///srv/x.htm"},
        {"../x.htm", "C:\\site\\sub\\", "C:\\site\\x.htm"},
    };
    for (const Resolve &r : resolves)
        EXPECT_EQ(ResolveRelativePath(r.link, r.base, u'/'), QString(r.out)) << r.link << " on " << r.base;

    // A name with a dot before its "\" is a file, not a folder to complete.
    EXPECT_EQ(AddDefaultFile("/srv/site/v1.0\\notes", "index.html", true), QString("/srv/site/v1.0\\notes"));
    EXPECT_EQ(AddDefaultFile("/srv/site/a\\b", "index.html", true), QString("/srv/site/a\\b/index.html"));
    EXPECT_FALSE(AtDomainRoot("/srv\\x/"));
    EXPECT_TRUE(AtDomainRoot("/srv\\x"));
}

TEST(LinkRules, ResolveRelativePath) {
    struct Case { const char *link; const char *base; char sep; const char *out; };
    const Case cases[] = {
        {"c.html", "http://site/a/b/", '/', "http://site/a/b/c.html"},
        {"../c.html", "http://site/a/b/", '/', "http://site/a/c.html"},
        {"./x/../y.htm", "http://site/a/b/", '/', "http://site/a/b/y.htm"},
        {"a//b.htm", "http://s/x/", '/', "http://s/x/a/b.htm"},
        {"../img/p.jpg", "C:\\site\\sub\\", '\\', "C:\\site\\img\\p.jpg"},
        {"sub/p.htm", "C:\\site\\", '\\', "C:\\site\\sub\\p.htm"},
        // A query is no path: its "//" and ".." stay.
        {"p.php?u=http://x/", "http://s/x/", '/', "http://s/x/p.php?u=http://x/"},
        {"../p.php?a=../b//c", "http://s/x/y/", '/', "http://s/x/p.php?a=../b//c"},
        // Local POSIX folders, and links written with "\" on Windows-made pages.
        {"../img/p.jpg", "/home/me/site/sub/", '/', "/home/me/site/img/p.jpg"},
        {"docs\\guide.html", "/home/me/site/", '/', "/home/me/site/docs/guide.html"},
        {"..\\index.html", "/home/me/site/docs/", '/', "/home/me/site/index.html"},
        {"../../x.htm", "/home/me/", '/', "/x.htm"},
        // A folder's colon is part of its name (a mirror's "localhost:8000/"), no drive's.
        {"../x.html", "/m/localhost:8000/", '/', "/m/x.html"},
        {"../../x.html", "/m/c:/d/", '/', "/m/x.html"},
        // The last segment is kept as written, even "..".
        {"a/..", "http://s/x/", '/', "http://s/x/a/.."},
        // A web address's host is never climbed over: surplus ".." stop at its root folder.
        {"../../../evil.test/secret.html", "http://127.0.0.1:8080/a/b/", '/',
         "http://127.0.0.1:8080/evil.test/secret.html"},
        {"../x.html", "https://site/", '/', "https://site/x.html"},
        {"..\\..\\..\\x.html", "http://me:pw@site/a/", '/', "http://me:pw@site/x.html"},
        {"../", "http://site/", '/', "http://site/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveRelativePath(c.link, c.base, QChar(c.sep)), QString(c.out)) << c.link << " on " << c.base;
}

// A link beginning with two separators names a host: on a web page it takes the page's scheme,
// and its "\\" separate as a browser reads them. Any other link, and any link of a page not on
// the web, is left to the relative resolution.
TEST(LinkRules, ResolveNetworkPath) {
    struct Case { const char *link, *base, *out; };
    const Case cases[] = {
        {"//cdn.site/a.html", "https://site/x/", "https://cdn.site/a.html"},
        {"//127.0.0.1:8080/b/", "http://site/", "http://127.0.0.1:8080/b/"},
        {"\\\\host\\a\\b.html?q=\\x", "http://site/", "http://host/a/b.html?q=\\x"},
        {"/\\host/a.html", "HTTP://site/", "http://host/a.html"},
        {"//host", "http://site/", "http://host"},
        // No host: no page.
        {"//", "http://site/", nullptr},
        {"///?x", "https://site/a/", nullptr},
        {"//#top", "http://site/", nullptr},
        // Not a network path, or not on the web: unchanged.
        {"/a.html", "http://site/", "/a.html"},
        {"a//b.html", "http://site/", "a//b.html"},
        {"http://other/", "http://site/", "http://other/"},
        {"//server/share/a.html", "file:///srv/site/", "//server/share/a.html"},
        {"//server/share/a.html", "/srv/site/", "//server/share/a.html"},
    };
    for (const Case &c : cases) {
        const QString out = ResolveNetworkPath(c.link, c.base);
        EXPECT_EQ(out.isNull(), c.out == nullptr) << c.link << " on " << c.base;
        if (c.out) {
            EXPECT_EQ(out, QString(c.out)) << c.link << " on " << c.base;
        }
    }
}

// A BASE HREF makes the folder later links resolve against, and names the document a link of a
// query alone is read against. On a web page it is read as a browser reads it, against the
// page's own folder, and a value without a path keeps the page's own document ("own.html"); on
// disk a relative value is read against the page's folder too; a full path or a scheme names its
// own folder and name.
TEST(LinkRules, BaseFolder) {
    struct Case { const char *href, *page, *folder, *name; };
    const Case cases[] = {
        {"http://other/b/c.htm", "http://site/dir/", "http://other/b/", "c.htm"},
        {"/", "http://site:81/dir/", "http://site:81/", ""},
        {"sub/", "http://site/dir/", "http://site/dir/sub/", ""},
        {"/P/b5/deep/", "https://site/dir/", "https://site/P/b5/deep/", ""},
        {"//host:81/P/other/", "https://site/dir/", "https://host:81/P/other/", ""},
        {"../up/x.html", "http://site/a/b/", "http://site/a/up/", "x.html"},
        {"../../../top/", "http://site/a/", "http://site/top/", ""},
        {"\\\\back\\slash\\", "http://site/", "http://back/slash/", ""},
        {"page.html?q=a/b", "http://site/dir/", "http://site/dir/", "page.html"},
        {"/news.php#top", "http://site/dir/", "http://site/", "news.php"},
        {"", "http://site/dir/", "http://site/dir/", "own.html"},
        {"?lang=en", "http://site/dir/", "http://site/dir/", "own.html"},
        {"#top", "http://site/dir/", "http://site/dir/", "own.html"},
        {" sub&#x2F;x&#9;y/ ", "http://site/dir/", "http://site/dir/sub/xy/", ""},
        {"//", "http://site/dir/", "http://site/dir/", "own.html"},
        // On disk a relative value is read against the page's folder, as over file:// ...
        {"sub/", "/srv/site/", "/srv/site/sub/", ""},
        {"./", "/srv/site/", "/srv/site/", ""},
        {"../", "/srv/site/sub/", "/srv/site/", ""},
        {"./sub3/index.htm", "/srv/site/", "/srv/site/sub3/", "index.htm"},
        {"nothing", "/srv/site/", "/srv/site/", "nothing"},
        {"", "/srv/site/", "/srv/site/", "own.html"},
        {"sub/x.html?q=a/b#c/d", "/srv/site/", "/srv/site/sub/", "x.html"},
        {"sub/", "file:///srv/site/", "file:///srv/site/sub/", ""},
        {"..\\up\\", "C:\\site\\a\\", "C:\\site\\up\\", ""},
        // ... while a full path, a drive or a scheme of its own names its folder and name.
        {"/srv/other/page.html", "/srv/site/", "/srv/other/", "page.html"},
        {"C:\\other\\p.htm", "C:\\site\\", "C:\\other\\", "p.htm"},
        {"file:///srv/other/", "/srv/site/", "file:///srv/other/", ""},
        {"ftp://host/dir/f", "http://site/", "ftp://host/dir/", "f"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BaseFolder(QString::fromUtf8(c.href), c.page), QString(c.folder)) << c.href << " on " << c.page;
        EXPECT_EQ(BaseName(QString::fromUtf8(c.href), c.page, "own.html"), QString(c.name))
            << c.href << " on " << c.page;
    }
    // The name of a page's own document, its query and fragment left out.
    const std::pair<const char *, const char *> names[] = {
        {"http://h/news.php?page=2", "news.php"}, {"http://h/list/", ""}, {"http://h/list/?page=2", ""},
        {"http://h", ""}, {"http://h/p.php?u=a/b#c", "p.php"}, {"/site/blog/?paged=2", ""},
        {"/site/news.php?page=2", "news.php"}, {"/site/a#b.html", "a#b.html"},
    };
    for (const auto &[address, name] : names) EXPECT_EQ(DocumentName(address), QString(name)) << address;
}

TEST(LinkRules, FoldersDomainsAndTests) {
    EXPECT_EQ(AddressFolder("abc"), QString("error://"));
    EXPECT_EQ(AddressFolder("http://site"), QString("http://site/"));
    EXPECT_EQ(AddressFolder("https://site"), QString("https://site/"));
    EXPECT_EQ(AddressFolder("/home/me/a.htm"), QString("/home/me/"));
    EXPECT_EQ(AddressFolder("C:\\site\\a.htm"), QString("C:\\site\\"));
    // A web address's query and fragment are no part of its folder; a local name's "?" is.
    const char *folders[][2] = {
        {"http://host/?x=1", "http://host/"},
        {"http://host?x=1/a/b", "http://host/"},
        {"http://host/d/p.php?u=a/b", "http://host/d/"},
        {"http://host/d/p.html#a/b", "http://host/d/"},
        {"/srv/site/a?b/c.html", "/srv/site/a?b/"},
    };
    for (const auto &f : folders) EXPECT_EQ(AddressFolder(f[0]), QString(f[1])) << f[0];

    EXPECT_EQ(DomainFromPath("http://site:81/a/b.htm"), QString("http://site:81/"));
    EXPECT_EQ(DomainFromPath("https://host"), QString("https://host"));
    EXPECT_EQ(DomainFromPath("/home/me/site/a.htm"), QString("/home/me/site/"));
    EXPECT_EQ(DomainFromPath("C:\\site\\a.htm"), QString("C:\\site\\"));

    EXPECT_EQ(SplitPath("C:\\site\\"), QStringList({"C:", "site"}));
    EXPECT_EQ(SplitPath("http://a//b"), QStringList({"http:", "", "a", "", "b"}));
    EXPECT_TRUE(SplitPath("").isEmpty());

    struct Rel { QStringList start, page; const char *out; };
    const Rel rels[] = {
        {{"C:", "site", "a"}, {"C:", "site", "b", "c"}, "../b/c/"},
        {{"C:", "site", "a", "x"}, {"C:", "site", "b", "x"}, "../../b/x/"},
        {{"C:", "site"}, {"C:", "site", "sub"}, "sub/"},
        {{"C:", "site", "a"}, {"C:", "site"}, "../"},
        {{"", "home", "me"}, {"", "home", "me", "d"}, "d/"},
    };
    for (const Rel &r : rels)
        EXPECT_EQ(RelativeFolderPath(r.start.join('\\') + '\\', r.page.join('/') + '/'), QString(r.out));

    EXPECT_TRUE(AtDomainRoot("C:\\"));
    EXPECT_FALSE(AtDomainRoot("C:\\site\\"));
    EXPECT_TRUE(AtDomainRoot("http://site"));
    EXPECT_TRUE(AtDomainRoot("http://site/"));
    EXPECT_FALSE(AtDomainRoot("http://site/a/"));
    EXPECT_TRUE(AtDomainRoot("/"));
    EXPECT_FALSE(AtDomainRoot("/home/"));

    EXPECT_FALSE(NoExtension("about"));
    EXPECT_TRUE(NoExtension("http://site/dir/about"));
    EXPECT_FALSE(NoExtension("http://site/dir/"));
    EXPECT_FALSE(NoExtension("page.html"));
    EXPECT_TRUE(IsWebAddress("  http://site"));
    EXPECT_FALSE(IsWebAddress("http://"));
    EXPECT_TRUE(IsWebOrFileAddress("FILE:///home/x"));
    EXPECT_TRUE(EndsWithSlash("a/"));
    EXPECT_FALSE(EndsWithSlash("a\\"));

    EXPECT_EQ(UnescapePath("C:\\My%20Site\\a%2Bb.htm"), QString("C:\\My Site\\a+b.htm"));
    EXPECT_EQ(UnescapePath("a%4"), QString("a%4"));
    EXPECT_EQ(UnescapePath("/site/caf%C3%A9%zz.htm"), QString("/site/café%zz.htm"));
    EXPECT_EQ(UnescapePath("/site/caf%E9.htm"), QString("/site/café.htm"));
    EXPECT_EQ(FileUrlToPath("file:///C|/a/b.htm"), QString("C:\\a\\b.htm"));
}

TEST(LinkRules, Scope) {
    ScopeInputs web;
    web.startFolder = web.startDomain = web.siteDomain = "http://www.site.test/";
    ScopeInputs webSub = web;
    webSub.subdomains = true;
    ScopeInputs disk;
    disk.startFolder = disk.startDomain = disk.siteDomain = "/home/me/site/";
    ScopeInputs folder;
    folder.mode = 1;
    folder.startFolder = "http://site/docs/";
    folder.startDomain = folder.siteDomain = "http://site/";
    ScopeInputs copy = disk;
    copy.mode = 1;
    copy.secondSite = true;
    copy.siteAddress = "http://www.site.test/";
    ScopeInputs all = web;
    all.mode = 2;
    ScopeInputs seeding;  // the start address and chosen pages: no start domain yet
    ScopeInputs diskAll = disk;
    diskAll.mode = 2;

    struct Case { const ScopeInputs *in; const char *address; bool outside; };
    const Case cases[] = {
        {&web, "http://www.site.test/a.htm", false},
        {&web, "http://shop.site.test/", true},
        {&webSub, "http://shop.site.test/", false},
        {&webSub, "https://www.shop.site.test/", false},
        {&web, "http://site.test/", true},
        {&webSub, "http://site.test/", false},  // the bare host of a "www." start: one site
        {&web, "HTTP://WWW.SITE.TEST/", true},
        {&disk, "/home/me/site/a.htm", false},
        {&disk, "/other/b.htm", false},
        {&disk, "C:\\site\\a.htm", false},
        {&disk, "\\\\server\\share\\c.htm", false},
        {&disk, "file:///C|/x/d.htm", false},
        {&disk, "mailto:a", true},
        {&disk, "x", true},
        {&folder, "http://site/docs/a/b.htm", false},
        {&folder, "http://site/a.htm", true},
        {&folder, "http://site/docsold/x.htm", true},
        {&copy, "http://www.site.test/x/y.htm", false},
        {&copy, "/home/me/site/sub/a.htm", false},
        {&copy, "/home/me/a.htm", true},
        {&all, "http://other/a.htm", false},
        // A crawl that started on the web reads no local file, in any scope.
        {&web, "file:///etc/passwd", true},
        {&all, "file:///etc/passwd", true},
        {&all, "FILE://localhost/proc/self/environ", true},
        {&all, "/etc/passwd", true},
        {&folder, "file:///etc/passwd", true},
        {&diskAll, "file:///etc/passwd", false},
        {&diskAll, "http://other/a.htm", false},
        {&seeding, "http://other/a.htm", false},
    };
    for (const Case &c : cases) EXPECT_EQ(OutsideScope(c.address, *c.in), c.outside) << c.address;

    EXPECT_FALSE(IsSubdomainOf("http://site.test/", "http://www.site.test/"));
    EXPECT_TRUE(IsSubdomainOf("https://www.a.site.test/", "http://www.site.test/"));
    EXPECT_FALSE(IsSubdomainOf("", "http://www.site.test/"));
    EXPECT_FALSE(IsSubdomainOfAnyForm("http://a.site/", "site/"));
}

TEST(LinkRules, ExclusionsAndWildcards) {
    const QStringList list = {"*private*", "http://site/dir/index.html"};
    EXPECT_TRUE(PageExcluded("http://site/Private/a.htm", list));
    EXPECT_FALSE(PageExcluded("http://site/dir/", list));
    EXPECT_TRUE(PageExcluded("HTTP://SITE/DIR/INDEX.HTML", list));
    EXPECT_FALSE(PageExcluded("http://site/a.htm", {}));
    EXPECT_TRUE(PageExcluded("anything", {"*"}));
    EXPECT_TRUE(PageExcluded("anything", {"**"}));
    // A space as the address holds it ("%20") or as the entry may write it.
    EXPECT_TRUE(PageExcluded("http://site/my%20page.html", {"http://site/my page.html"}));
    EXPECT_TRUE(PageExcluded("http://site/my%20page.html", {"*my page*"}));
    EXPECT_TRUE(PageExcluded("http://site/my%20page.html", {"*my%20page*"}));
    EXPECT_FALSE(PageExcluded("http://site/my%20page.html", {"*my  page*"}));
    // So are characters past ASCII and a "%" of the name.
    EXPECT_TRUE(PageExcluded("http://site/caf%C3%A9.html", {"*Café*"}));
    EXPECT_TRUE(PageExcluded("http://site/caf%C3%A9.html", {"http://site/café.html"}));
    EXPECT_TRUE(PageExcluded("http://site/100%25.html", {"http://site/100%.html"}));
    // A page on disk is excluded by its path or its file address, whichever form either side has.
    const struct { const char *address, *entry; bool excluded; } onDisk[] = {
        {"/srv/site/private.html", "file:///srv/site/private.html", true},
        {"/srv/my site/a.html", "file:///srv/my%20site/a.html", true},
        {"/SRV/SITE/PRIVATE.HTML", "file:///srv/site/private.html", true},
        {"file:///srv/site/private.html", "/srv/site/private.html", true},
        {"/srv/site/public.html", "file:///srv/site/private.html", false},
        {"/srv/site/private.html", "file://", false},
        {"http://srv/site/private.html", "file:///srv/site/private.html", false},
    };
    for (const auto &c : onDisk) EXPECT_EQ(PageExcluded(c.address, {c.entry}), c.excluded) << c.address << " " << c.entry;

    struct Case { const char *text, *pattern; bool match; };
    const Case cases[] = {
        {"a1", "a#", true}, {"ab", "a#", false}, {"ab", "a[!b]", false}, {"ac", "a[a-c]", true},
        {"abc", "a*", true}, {"abc", "a?c", true}, {"abc", "A*", false}, {"", "*", true},
        {"http://x.site/", "http://*.site/", true}, {"http://site/", "http://*.site/", false},
    };
    for (const Case &c : cases) EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
}

TEST(LinkRules, AttributesAndCleaners) {
    struct Case { const char *tag, *name, *value; };
    const Case cases[] = {
        {"A href=\"my page's.htm\" x", "href", "my page's.htm"},
        {"A href=plain.htm title=x", "href", "plain.htm"},
        {"A href='one two.htm\"x'", "href", "one two.htm"},
        {"A HREF=\" spaced.htm \"", "href", "spaced.htm"},
        {"FRAME src=\"f.htm\"", "src", "f.htm"},
        {"OPTION value=\"/a.htm\"", "value", "/a.htm"},
        {"BASE", "href", ""},
        {"A href=\"tab\tbed.htm\"", "href", "tabbed.htm"},
        // An attribute is found as a browser finds it: by its whole name, letter case folded
        // for ASCII letters only, blanks allowed around its "=", the first of a name counting,
        // and never inside another attribute's value.
        {"A href =\"gap.htm\"", "href", "gap.htm"},
        {"A href\t=\n 'gaps.htm'", "href", "gaps.htm"},
        {"A data-HrEf=x.htm href=y.htm", "href", "y.htm"},
        {"A hhref=z.htm", "href", ""},
        {"IMG \xC5\xBFRC=long.png", "src", ""},
        {"A \xC3\xA9href=e.htm", "href", ""},
        {"A hre", "href", ""},
        {"A href=first.htm HREF=second.htm", "href", "first.htm"},
        {"A title=\"href=decoy.htm\" href=real.htm", "href", "real.htm"},
        {"A title='x' href=after.htm", "href", "after.htm"},
        {"A/href=slash.htm", "href", "slash.htm"},
        {"A hidden href=bare.htm", "href", "bare.htm"},
        {"A href", "href", ""},
    };
    for (const Case &c : cases) {
        const QString tag = QString::fromUtf8(c.tag);
        EXPECT_EQ(GetAttributeValue(tag, QLatin1StringView(c.name)), QString(c.value)) << c.tag;
        // The reading in place gives the same value, or says that only a copy can.
        QStringView view;
        if (AttributeValueView(tag, QLatin1StringView(c.name), view))
            EXPECT_EQ(view.toString(), QString(c.value)) << c.tag;
        else
            EXPECT_TRUE(tag.contains(u'\t')) << c.tag;
    }
    // Present, if empty, or missing.
    EXPECT_TRUE(FindAttribute(u"A href", QLatin1StringView("href")).found);
    EXPECT_TRUE(FindAttribute(u"A href=\"\"", QLatin1StringView("href")).found);
    EXPECT_FALSE(FindAttribute(u"A data-href=x", QLatin1StringView("href")).found);

    EXPECT_EQ(StripAnchor("#top"), QString("(void)"));
    EXPECT_EQ(StripAnchor("page.html#part"), QString("page.html"));
    EXPECT_EQ(DecodeAmp("a.php?x=1&amp;y=2&amp;z"), QString("a.php?x=1&y=2&z"));
    // A link as a browser reads it: references decoded, tabs and line breaks removed wherever
    // they stand (written or as references), blanks and control characters at its ends trimmed.
    for (const auto &[link, read] : std::initializer_list<std::pair<const char *, const char *>>{
             {"plain.html", "plain.html"},
             {"a&#x2d;b.html?x=1&#38;y=2", "a-b.html?x=1&y=2"},
             {"long\nline.html", "longline.html"},
             {"a&#9;b&#x0A;c\r\td.html", "abcd.html"},
             {" \x01 &#32;e.html&#10; ", "e.html"},
             {"a b.html", "a b.html"},
             {"x&#35;top", "x#top"},
         }) {
        QString storage;
        EXPECT_EQ(DecodedLink(QString::fromUtf8(link), storage).toString(), QString(read)) << link;
    }
    const QStringList events = {"onClick", "onMouseOver"};
    EXPECT_EQ(RemoveEventAttributes("page.htm onclick=\"go()\" x", events), QString("page.htm  x"));
    EXPECT_EQ(RemoveEventAttributes("a.htm\" onclick=\"go()", events), QString("a.htm\" "));
    EXPECT_EQ(RemoveEventAttributes("a.htm onMouseOver=x", events), QString("a.htm "));
    EXPECT_EQ(RemoveEventAttributes("plain.htm", events), QString("plain.htm"));
    // The quick test agrees with the removal: true exactly when it would change the link.
    const QStringList settingNames = {"onClick", "onMouseOut", "", "ondblclick", "xEvent"};
    for (const char *link : {"plain.htm", "functions.html", "json.html#on", "a.htm ONCLICK=x", "onclick",
                             "x onmouseou", "x onMouseOut=y", "x ONDBLCLICK", "has-xevent.htm", "o", ""})
        EXPECT_EQ(HasEventAttribute(QString(link), settingNames),
                  RemoveEventAttributes(link, settingNames) != QString(link)) << link;

    // The scheme is decided as a browser reads the link: references decoded, tabs and line
    // breaks dropped, blanks and control characters at the ends trimmed.
    const struct {
        const char *link;
        bool allowed;
    } schemes[] = {
        {"HTTPS://x/", true},
        {"file:///home/x", true},
        {"p.php?u=http://x/", true},
        {"dir/a:b.html", true},
        {"C:\\site\\a.htm", true},  // a Windows drive
        {"mailto:a", false},
        {"ftp://host/file", false},
        {"javascript:x()", false},
        {"javascript&colon;top['x']=1", false},
        {"JaVaScRiPt&#58;x()", false},
        {"javascript&#x3A x()", false},
        {"java&Tab;script:x()", false},
        {"java\tscr\nipt:x()", false},
        {" \x01javascript:x()", false},
        {"&#106;avascript:x()", false},
        {"data:text/html,x", false},
        {"vbscript&colon;x", false},
        {"java&unknown;script:x", false},  // a reference not understood is no scheme to allow
        {"a&amp;b.html", true},
    };
    for (const auto &s : schemes) EXPECT_EQ(AllowedScheme(QString::fromUtf8(s.link)), s.allowed) << s.link;
}

// "This domain only" takes every form a site is reached by: http or https, each on its own port,
// and, where the "www." form counts as the site (the default), with or without "www.", from
// either side. Other hosts, other ports and sub-domains keep their answers.
TEST(LinkRules, ScopeTakesTheFormsOfTheSite) {
    const auto from = [](const char *start, bool www) {
        ScopeInputs in;
        in.startFolder = in.startDomain = in.siteDomain = QString::fromLatin1(start);
        in.subdomains = www;
        return in;
    };
    const struct {
        const char *start;
        bool www;  // advanced setting 53
        const char *address;
        bool outside;
    } cases[] = {
        {"https://h.test/", true, "http://h.test/x.html", false},
        {"https://h.test/", false, "http://h.test/x.html", false},
        {"https://h.test/", true, "http://www.h.test/x.html", false},
        {"https://h.test/", false, "http://www.h.test/x.html", true},
        {"https://h.test/", true, "https://other.test/x.html", true},
        {"https://h.test/", true, "http://other.test/x.html", true},
        {"https://h.test/", true, "https://www.other.test/x.html", true},
        {"https://h.test/", true, "http://h.test:8080/x.html", true},
        {"https://h.test/", true, "https://h.test:8443/x.html", true},
        {"https://h.test/", true, "http://me@h.test/x.html", true},
        {"https://h.test/", true, "HTTP://H.TEST/x.html", true},
        {"https://h.test/", true, "http://wwwh.test/x.html", true},
        {"https://h.test/", true, "http://h.test.other/x.html", true},
        // The www and bare forms, both ways, and both changes at once.
        {"http://www.h.test/", true, "http://h.test/x.html", false},
        {"http://www.h.test/", true, "https://h.test/x.html", false},
        {"http://www.h.test/", false, "http://h.test/x.html", true},
        {"https://www.h.test/", false, "http://www.h.test/x.html", false},
        {"http://h.test/", true, "https://www.h.test/x.html", false},
        {"http://h.test/", false, "https://www.h.test/x.html", true},
        // A port of its own: the scheme is part of the server, only "www." may differ.
        {"http://h.test:8080/", true, "https://h.test:8080/x.html", true},
        {"http://h.test:8080/", true, "https://h.test/x.html", true},
        {"http://h.test:8080/", true, "http://www.h.test:8080/x.html", false},
        {"http://h.test:8080/", true, "http://www.h.test/x.html", true},
        {"http://127.0.0.1/", true, "https://127.0.0.1/x.html", false},
        {"http://[::1]:8080/", true, "http://[::1]:8080/x.html", false},
        {"http://[::1]:8080/", true, "https://[::1]:8080/x.html", true},
    };
    for (const auto &c : cases) {
        const ScopeInputs in = from(c.start, c.www);
        EXPECT_EQ(OutsideScope(QString::fromLatin1(c.address), in), c.outside)
            << c.address << " from " << c.start << (c.www ? " (www too)" : "");
    }
    // The site's second address (advanced settings 43 and 44) is held to the same forms.
    ScopeInputs second = from("http://localhost/", true);
    second.siteDomain = QStringLiteral("https://www.site.test/");
    EXPECT_FALSE(OutsideScope(QStringLiteral("http://site.test/x.html"), second));
    EXPECT_TRUE(OutsideScope(QStringLiteral("http://other.test/x.html"), second));
}
