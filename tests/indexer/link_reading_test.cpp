// How a link a page writes is read before it is queued: whether it has a scheme (a colon after a
// "/" is part of a path), which event attributes a loose tag leaked into it are cut out (never a
// name inside a file name), and which extension its file has (a top-level domain is no extension
// only for an address that is just a host). Each rule is shown in a table and by crawls of small
// sites from disk and over HTTP.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "IndexerTestSupport.h"
#include "TestFiles.h"
#include "indexer/HttpControl.h"
#include "indexer/LinkRules.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

using namespace quill;

namespace {

using Lines = std::vector<std::string>;

// A temporary folder, by its canonical path, and files written into it by name.
struct TempSite {
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    void write(const QString &name, const QByteArray &text) const {
        const QString path = root + name;
        QDir().mkpath(QFileInfo(path).path());
        test::writeFile(path, text);
    }
};

QByteArray linksTo(std::initializer_list<const char *> hrefs) {
    QByteArray page = "<title>Home</title>";
    for (const char *href : hrefs) page += QByteArray("<a href=\"") + href + "\">x</a> ";
    return page;
}

class LinkReading : public ::testing::Test {
protected:
    void SetUp() override {
        pump = test::resetIndexerGlobals();
        admin.pumpIntervalMs = 0;
    }
    // A crawl of the site on disk from its index.html; rows as "address | status", the site's
    // folder shown as "$DIR/".
    Lines crawlFromDisk(const TempSite &site, CrawlScope scope = CrawlScope::ThisDomain) {
        g().wizard.startAddress = site.root + "index.html";
        g().wizard.excludeList.clear();
        g().wizard.scope = scope;
        admin.Prepare();
        admin.StartIndexing();
        Lines rows;
        for (const auto &r : admin.queue().rows())
            rows.push_back(QString(r.address).replace(site.root, "$DIR/").toStdString() + " | " + r.status().toStdString());
        return rows;
    }
    // The links stored for the pages indexed, with their titles.
    static Lines records() {
        Lines out;
        for (const auto &p : g().index.pages)
            out.push_back(p[IndexTable::Url].toString().toStdString() + " | " + p[IndexTable::Title].toString().toStdString());
        return out;
    }
    std::shared_ptr<test::ScriptedPump> pump;
    Crawler admin;
};

}  // namespace

// A link has a scheme only when it begins with a letter followed by letters, digits, "+", "-"
// or "." up to its first ":". A "/", "?" or "#" before that ":" makes it a relative link, read
// against the page's folder like any other, on a page from the web as on one from disk and
// whatever the scope; a link that has a scheme other than http, https or file is not followed.
TEST_F(LinkReading, ALinkHasASchemeOnlyWhenLettersLeadToItsFirstColon) {
    struct Case {
        const char *link;
        const char *onWeb;   // queued from a page of http://site/dir/; nullptr: nothing
        const char *onDisk;  // queued from a page of /site/dir/
    };
    const Case cases[] = {
        {"./a:b.html", "http://site/dir/a:b.html", "/site/dir/a:b.html"},
        {"sub/e:f.html", "http://site/dir/sub/e:f.html", "/site/dir/sub/e:f.html"},
        {"/wiki/A:b", "http://site/wiki/A:b", "/site/dir/wiki/A:b"},  // on disk "/" is the page's folder
        {"../up/Help:Contents.html", "http://site/up/Help:Contents.html", "/site/up/Help:Contents.html"},
        {"page.html?at=10:30", "http://site/dir/page.html?at=10:30", "/site/dir/page.html?at=10:30"},
        {"?at=10:30", "http://site/dir/?at=10:30", "/site/dir/?at=10:30"},  // the folder's page, with a query
        {"1st:part.html", "http://site/dir/1st:part.html", "/site/dir/1st:part.html"},  // no letter first
        {"a_b:c.html", "http://site/dir/a_b:c.html", "/site/dir/a_b:c.html"},          // "_" is no scheme's
        {"./Talk:x.html#top", "http://site/dir/Talk:x.html", "/site/dir/Talk:x.html"},
        {"#sec:2", nullptr, nullptr},
        {"Talk:x.html", nullptr, nullptr},
        {"Category:Birds", nullptr, nullptr},
        {"a+b-c.d:e.html", nullptr, nullptr},
        {"mailto:ann@site", nullptr, nullptr},
        {"javascript:go('a/b')", nullptr, nullptr},
        {"news:comp.lang", nullptr, nullptr},
    };
    for (const bool web : {true, false}) {
        for (const CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::ThisFolderAndBelow, CrawlScope::AllPages}) {
            SCOPED_TRACE(std::string(web ? "web page, scope " : "page on disk, scope ") + std::to_string(int(scope)));
            pump = test::resetIndexerGlobals();
            g().flags.indexState = IndexState::Indexing;
            g().wizard.scope = scope;
            admin.defaultFile = "index.html";
            admin.startFolder = web ? "http://site/" : "/site/";
            admin.startDomain = admin.siteDomain = admin.startFolder;
            for (const Case &c : cases) {
                admin.queue().clear();
                admin.baseFolder = web ? "http://site/dir/" : "/site/dir/";
                admin.FollowLink(QString::fromUtf8(c.link));
                const char *expected = web ? c.onWeb : c.onDisk;
                Lines queued;
                for (const auto &r : admin.queue().rows()) queued.push_back(r.address.toStdString());
                EXPECT_EQ(queued, expected ? Lines{expected} : Lines{}) << c.link;
            }
        }
    }
}

// A site saved with `wget -m -k -E` links its namespaced pages as "./Category:Birds.html", and an
// API manual writes "sub/e:f.html": each is read from disk as the file it names, in every scope,
// and its result links it as a relative link. A bare "Talk:x.html" and the links with a scheme
// are not followed, though a file of that name is there.
TEST_F(LinkReading, LinksWithAColonAfterASlashAreFollowedFromDisk) {
    const TempSite site;
    site.write("index.html", linksTo({"./Category:Birds.html", "sub/e:f.html", "Talk:x.html", "mailto:ann@site",
                                      "javascript:go()"}));
    site.write("Category:Birds.html", "<title>Birds</title>" + linksTo({"./Help:Contents.html"}));
    site.write("Help:Contents.html", "<title>Help</title>help");
    site.write("sub/e:f.html", "<title>EF</title>" + linksTo({"../Category:Birds.html#top", "./g:h.html"}));
    site.write("sub/g:h.html", "<title>GH</title>gh");
    site.write("Talk:x.html", "<title>Talk</title>talk");
    for (const CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::ThisFolderAndBelow, CrawlScope::AllPages}) {
        SCOPED_TRACE(int(scope));
        pump = test::resetIndexerGlobals();
        g().wizard.useRelativeLinks = true;
        EXPECT_EQ(crawlFromDisk(site, scope),
                  Lines({"$DIR/ | Indexed", "$DIR/Category:Birds.html | Indexed", "$DIR/sub/e:f.html | Indexed",
                         "$DIR/Help:Contents.html | Indexed", "$DIR/sub/g:h.html | Indexed"}));
        EXPECT_EQ(records(), Lines({"index.html | Home", "Category:Birds.html | Birds", "sub/e:f.html | EF",
                                    "Help:Contents.html | Help", "sub/g:h.html | GH"}));
    }
}

// The same links on a web server: a wiki's "/wiki/Category:Birds" and "./Help:Contents.html", an
// API manual's "sub/e:f.html", each asked for and indexed, with one connection or four; the
// bare "Talk:x.html" is never asked for.
TEST_F(LinkReading, LinksWithAColonAfterASlashAreFollowedOverHttp) {
    const test::FixtureServer server;
    ASSERT_TRUE(server.running());
    for (const CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::AllPages}) {
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string("scope ") + std::to_string(int(scope)) + ", connections " + connections);
            resetGlobals();
            installHttpPort();
            test::setOption(QStringLiteral("TransferTimeout"), 2);
            test::setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
            FileTypeSettings &ft = g().fileTypes;
            ft.htmlExtensions = QStringLiteral("html htm");
            ft.indexHtmlFiles = true;
            g().wizard.method = IndexMethod::WholeSite;
            g().wizard.scope = scope;
            g().wizard.useRelativeLinks = false;
            g().wizard.startAddress = server.url(QStringLiteral("/wiki/index.html"));
            IndexAdmin().Prepare();
            IndexAdmin().StartIndexing();
            Lines rows;
            for (const auto &r : IndexAdmin().queue().rows())
                rows.push_back(QString(r.address).remove(server.url(QString())).toStdString() + " | " + r.status().toStdString());
            EXPECT_EQ(rows, Lines({"/wiki/ | Indexed", "/wiki/Category:Birds | Indexed", "/wiki/Help:Contents.html | Indexed",
                                   "/wiki/sub/e:f.html | Indexed", "/wiki/sub/g:h.html | Indexed"}));
            Lines titles;
            for (const auto &p : g().index.pages) titles.push_back(p[IndexTable::Title].toString().toStdString());
            EXPECT_EQ(titles, Lines({"Wiki", "Birds", "Help", "EF", "GH"}));
        }
    }
    for (const QStringList &r : server.requests()) EXPECT_FALSE(r.value(0).contains("Talk")) << r.value(0).toStdString();
    test::setOption(QStringLiteral("TransferTimeout"), {});
    test::setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Pagination as frameworks write it, a link of a query alone ("?page=2"), on a site served at its
// top folder: it is the page's own path with that query, on the page of "/", of a folder
// ("/list/") and of a file ("news.php", and "news.php?page=2" whose "?page=3" is "news.php?page=3"),
// and against the document a BASE HREF names. Each page two is asked for once and indexed with
// its own text, with one connection or four, and its result links it from the top folder as
// "./?page=2", never as a bare query. A link of a fragment alone names no page.
TEST_F(LinkReading, ALinkOfAQueryAloneIsThePagesOwnPathWithThatQueryOverHttp) {
    const TempSite site;
    // A page titled `title`, its text followed by links each written "x".
    const auto page = [](const char *title, const char *text, std::initializer_list<const char *> hrefs) {
        return QByteArray(linksTo(hrefs)).replace("Home", title).replace("</title>", QByteArray("</title>") + text);
    };
    site.write("index.html", page("Home", "", {"list/", "news.php", "?page=2", "#top", "lang/print.html"}));
    site.write("index.html?page=2", page("Home two", "homeword", {"?page=2#end", "#top"}));
    site.write("list/index.html", page("List", "", {"?page=2"}));
    site.write("list/index.html?page=2", page("List two", "listword", {"?page=2"}));
    site.write("news.php", page("News", "", {"?page=2"}));
    site.write("news.php?page=2", page("News two", "newsword", {"?page=3"}));
    site.write("news.php?page=3", page("News three", "threeword", {}));
    site.write("lang/print.html", page("Print", "<base href=\"/news.php\">", {"?page=3"}));
    test::FixtureServer::Options options;
    options.root = site.root;
    const test::FixtureServer server(options);
    ASSERT_TRUE(server.running());
    const Lines expectedRows = {"/ | Indexed", "/list/ | Indexed", "/news.php | Indexed", "/?page=2 | Indexed",
                                "/lang/print.html | Indexed", "/list/?page=2 | Indexed", "/news.php?page=2 | Indexed",
                                "/news.php?page=3 | Indexed"};
    // Each record as "link | title | content".
    const Lines expectedRecords = {"./ | Home | x x x x x", "list/ | List | x", "news.php | News | x",
                                   "./?page=2 | Home two | homeword x x", "lang/print.html | Print | x",
                                   "list/?page=2 | List two | listword x", "news.php?page=2 | News two | newsword x",
                                   "news.php?page=3 | News three | threeword"};
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections ") + connections);
        const qsizetype asked = server.requests().size();
        resetGlobals();
        installHttpPort();
        test::setOption(QStringLiteral("TransferTimeout"), 2);
        test::setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        FileTypeSettings &ft = g().fileTypes;
        ft.htmlExtensions = QStringLiteral("html htm php");
        ft.indexHtmlFiles = true;
        g().wizard.method = IndexMethod::WholeSite;
        g().wizard.useRelativeLinks = true;
        g().wizard.startAddress = server.url(QStringLiteral("/"));
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();
        Lines rows;
        for (const auto &r : IndexAdmin().queue().rows())
            rows.push_back(QString(r.address).remove(server.url(QString())).toStdString() + " | " +
                           r.status().toStdString());
        EXPECT_EQ(rows, expectedRows);
        Lines records;
        for (const auto &p : g().index.pages)
            records.push_back(p[IndexTable::Url].toString().toStdString() + " | " + p[IndexTable::Title].toString().toStdString() +
                              " | " + p[IndexTable::Content].toString().toStdString());
        EXPECT_EQ(records, expectedRecords);
        QMap<QString, int> times;
        for (const QStringList &r : server.requests().mid(asked)) ++times[r.value(0)];
        for (const char *path : {"/?page=2", "/list/?page=2", "/news.php?page=2", "/news.php?page=3"})
            EXPECT_EQ(times.value(QString::fromLatin1(path)), 1) << path;
    }
    test::setOption(QStringLiteral("TransferTimeout"), {});
    test::setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// An event attribute's name is cut out of a link only where it stands as an attribute: after a
// blank or a quote, followed by optional blanks and "=". Inside a file name, a folder's name or a
// query, in any letter case, it is part of the address.
TEST_F(LinkReading, EventNamesInsideFileNamesAreKept) {
    const QStringList &names = g().eventAttributes;
    ASSERT_EQ(names.size(), 15);
    // One file name for each name of the list, in the letter case an API manual writes it.
    const char *kept[] = {
        "ButtonClick.html",          // onClick
        "CartoonMouseOut.html",      // onMouseOut
        "ButtonMouseOver.html",      // onMouseOver
        "ondblclick-handler.html",   // ondblclick
        "IconDragStart.html",        // ondragstart
        "ValidationErrorUpdate.html",  // onerrorupdate
        "SelectionFilterChange.html",  // onfilterchange
        "IntrospectionHelper.html",  // onhelp
        "ButtonKeyDown.html",        // onkeydown
        "SelectionKeyPress.html",    // onkeypress
        "onkeyup-event.html",        // onkeyup
        "ButtonMouseDown.html",      // onmousedown
        "IconMouseMove.html",        // onmousemove
        "ButtonMouseUp.html",        // onmouseup
        "OptionSelectStart.html",    // onselectstart
        "SessionHelper.html", "ActionHelper.html", "ConnectionHelper.html", "api/onclick/ONHELP.HTML",
        "dir/onkeyup.html", "page.html?onclick=1", "page.html?x=1&onhelp=2", "a.html#onclick", "onclick",
        "a.html onclick", "a.html onclickx=1", "a.html-onclick=1",
    };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(QString::fromUtf8(kept[i]).contains(names[i], Qt::CaseInsensitive)) << names[i].toStdString();
    for (const char *link : kept) {
        const QString text = QString::fromUtf8(link);
        EXPECT_EQ(links::RemoveEventAttributes(text, names), text) << link;
        EXPECT_FALSE(links::HasEventAttribute(text, names)) << link;
    }
    // A loose attribute leaked into a link is still cut out, with its value.
    const std::pair<const char *, const char *> cut[] = {
        {"page.htm onclick=\"go()\" x", "page.htm  x"},
        {"a.htm\" onclick=\"go()", "a.htm\" "},
        {"a.htm onMouseOver=x", "a.htm "},
        {"a.htm ONCLICK = \"go()\"", "a.htm "},
        {"a.htm\tonkeyup=\"k()\"", "a.htm\t"},
        {"a.htm'onhelp='h()", "a.htm'"},
        {"SessionHelper.html onhelp=\"x\"", "SessionHelper.html "},
        {"ButtonClick.html onclick=\"go()\" onMouseOut=\"o()\"", "ButtonClick.html  "},
    };
    for (const auto &[link, left] : cut) {
        EXPECT_EQ(links::RemoveEventAttributes(QString::fromUtf8(link), names), QString::fromUtf8(left)) << link;
        EXPECT_TRUE(links::HasEventAttribute(QString::fromUtf8(link), names)) << link;
    }
}

// Pages whose names hold an event's name are read from disk like any other, and a loose onclick
// the tag leaked into a link's value is still left out of the address.
TEST_F(LinkReading, PagesNamedWithAnEventNameAreIndexed) {
    const TempSite site;
    site.write("index.html", linksTo({"IntrospectionHelper.html", "api/ButtonClick.html", "onkeyup-event.html"}) +
                                 "<a href='loose.html onclick=\"go()\"'>x</a>");
    for (const char *name : {"IntrospectionHelper.html", "api/ButtonClick.html", "onkeyup-event.html", "loose.html"})
        site.write(name, QByteArray("<title>") + QFileInfo(name).baseName().toUtf8() + "</title>text");
    g().wizard.useRelativeLinks = true;
    EXPECT_EQ(crawlFromDisk(site), Lines({"$DIR/ | Indexed", "$DIR/IntrospectionHelper.html | Indexed",
                                          "$DIR/api/ButtonClick.html | Indexed", "$DIR/onkeyup-event.html | Indexed",
                                          "$DIR/loose.html | Indexed"}));
    EXPECT_EQ(records(), Lines({"index.html | Home", "IntrospectionHelper.html | IntrospectionHelper",
                                "api/ButtonClick.html | ButtonClick", "onkeyup-event.html | onkeyup-event",
                                "loose.html | loose"}));
}

// A file name's extension is its own, and the file-type lists decide whether it is read, even
// when the extension is also a country's domain: "md" added to the text files, "pl", "py" and
// "do" in the standard HTML list. Only an address that is just a host ("http://www.example.pl")
// has no extension.
TEST_F(LinkReading, FileTypeListsDecideExtensionsThatAreAlsoDomains) {
    const TempSite site;
    site.write("index.html", linksTo({"notes.md", "form.pl", "cgi/run.py", "save.do", "page.php", "other.pl"}));
    for (const char *name : {"notes.md", "form.pl", "cgi/run.py", "save.do", "page.php", "other.pl"})
        site.write(name, QByteArray("<title>") + name + "</title>text of " + name);
    struct Case {
        const char *html, *text;
        Lines rows;
    };
    const Case cases[] = {
        {userSettings::defaults::HtmlFiles, "txt text csv md",
         {"$DIR/ | Indexed", "$DIR/notes.md | Indexed", "$DIR/form.pl | Indexed", "$DIR/cgi/run.py | Indexed",
          "$DIR/save.do | Indexed", "$DIR/page.php | Indexed", "$DIR/other.pl | Indexed"}},
        // Lists without those extensions leave their files out, as they leave out any other.
        {"html php", "txt", {"$DIR/ | Indexed", "$DIR/page.php | Indexed"}},
        {"html py", "markdown md", {"$DIR/ | Indexed", "$DIR/notes.md | Indexed", "$DIR/cgi/run.py | Indexed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.html) + " / " + c.text);
        pump = test::resetIndexerGlobals();
        g().fileTypes.htmlExtensions = QString::fromLatin1(c.html);
        g().fileTypes.textExtensions = QString::fromLatin1(c.text);
        g().wizard.useRelativeLinks = true;
        EXPECT_EQ(crawlFromDisk(site), c.rows);
    }
    // A text file's content is read as text, an HTML one's as HTML.
    EXPECT_EQ(records(), Lines({"index.html | Home", "notes.md | notes.md", "cgi/run.py | cgi/run.py"}));

    // Just a host has no extension: it names the site's home page, whatever its domain.
    for (const char *host : {"http://www.example.pl", "http://example.md", "https://python.py", "http://example.do"}) {
        const QString address = QString::fromLatin1(host);
        EXPECT_EQ(os::LastSegmentExtension(address), QString()) << host;
        EXPECT_EQ(admin.KindOf(address), Crawler::PageKind::Html) << host;
    }
    EXPECT_EQ(admin.KindOf("http://www.example.pl/form.pl"), Crawler::PageKind::None);  // "pl" in no list now
}
