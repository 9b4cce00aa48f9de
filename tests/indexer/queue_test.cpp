// Link queueing: the link filter, the normal form of queued addresses, absolute marks, icons,
// duplicates, the root-relative hint, and the seeding of a run.
#include <gtest/gtest.h>

#include "IndexerTestSupport.h"
#include "settings/SettingsStore.h"

#include <set>

using namespace quill;

namespace {

struct Row {
    std::string address, mark, icon;
    bool operator==(const Row &) const = default;
};
void PrintTo(const Row &r, std::ostream *os) { *os << r.address << " [" << r.mark << "] " << r.icon; }

class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        test::resetIndexerGlobals();
        g().flags.indexState = IndexState::Indexing;
        admin.pumpIntervalMs = 0;
        admin.defaultFile = "index.html";
        crawlFrom("http://site/dir/");
    }
    void crawlFrom(const QString &folder) {
        admin.startFolder = admin.baseFolder = folder;
        admin.startDomain = admin.siteDomain = Crawler::DomainFromPath(folder);
    }
    std::vector<Row> rows() const {
        std::vector<Row> out;
        for (const auto &r : admin.queue().rows())
            out.push_back({r.address.toStdString(), (r.absolute ? " " : ""), r.iconKey.toStdString()});
        return out;
    }
    void follow(std::initializer_list<const char *> list) {
        for (const char *link : list) admin.FollowLink(QString::fromUtf8(link));
    }
    Crawler admin;
};

}  // namespace

TEST_F(Queue, WebLinksInNormalForm) {
    g().wizard.scope = CrawlScope::ThisDomain;
    g().wizard.useRelativeLinks = true;
    g().fileTypes.htmlExtensions += " xml";
    follow({"http://site/dir/", "http://site/dir/index.html", "index.html", "#top", "page.html#part",
            "javascript:void(0)", "JavaScript:x()", "ftp://host/file", "mailto:a", "a.php?x=1&amp;y=2",
            "http://site/A.htm", "http://site/a.htm", "x.HTM", "folder/", "folder/name", "b.pdf", "c.xml",
            "http://other/a.htm", "sub/../up.htm", "p.php?u=http://x/", "myonkeyup.htm"});
    const std::vector<Row> expected = {
        {"http://site/dir/", "", "internet"},
        {"http://site/dir/page.html", "", "internet"},
        {"http://site/dir/a.php?x=1&y=2", "", "internet"},
        // Paths that differ in letter case are two pages, as a web server tells them apart.
        {"http://site/A.htm", "", "internet"},
        {"http://site/a.htm", "", "internet"},
        // A type listed in another letter case: a row that says so at once, never fetched.
        {"http://site/dir/x.HTM", "", "cross"},
        {"http://site/dir/folder/", "", "internet"},
        {"http://site/dir/folder/name", "", "internet"},
        {"http://site/dir/b.pdf", "", "x.pdf"},
        {"http://site/dir/c.xml", "", "x.xml"},
        {"http://site/dir/up.htm", "", "internet"},
        {"http://site/dir/p.php?u=http://x/", "", "internet"},
        {"http://site/dir/myonkeyup.htm", "", "internet"},  // an event's name in a file name is kept
    };
    EXPECT_EQ(rows(), expected);
}

// One page, one address: the spellings of an absolute link that name one page ("/a/../",
// escaped letters, an upper-case scheme or host) make one row, in the one form; an escape of
// anything else keeps the link apart.
TEST_F(Queue, OnePageOneAddress) {
    g().wizard.scope = CrawlScope::AllPages;
    g().wizard.useRelativeLinks = true;
    follow({"http://site/dir/new.html", "http://site/dir/n%65w.html", "http://SITE/dir/./new.html",
            "http://site/x/../dir/new.html", "/dir/a/../new.html", "HTTP://site/dir/sub/%2e%2e/new.html",
            "http://site/dir/a%2Fb.html", "http://Other.Test/%7Euser/../p.html", "http://other.test/p.html"});
    const std::vector<Row> expected = {
        {"http://site/dir/new.html", "", "internet"},
        {"http://site/dir/a%2Fb.html", "", "internet"},
        {"http://other.test/p.html", " ", "internet"},
    };
    EXPECT_EQ(rows(), expected);
}

// Two links are one row when they differ only where an address is read in any case: the scheme,
// the host and the digits of an escape. A path keeps its letter case, on the web and on disk
// alike ("FAQ.html" and "faq.html" are two files).
TEST_F(Queue, OnlySchemeHostAndEscapesAreReadInAnyCase) {
    g().wizard.scope = CrawlScope::AllPages;
    const struct {
        const char *folder, *first, *second;
        bool one;
    } cases[] = {
        {"http://site/dir/", "FAQ.html", "faq.html", false},
        {"http://site/dir/", "http://site/Dir/a.html", "http://site/dir/a.html", false},
        {"http://site/dir/", "p.html?Q=1", "p.html?q=1", false},
        {"http://site/dir/", "http://SITE/dir/a.html", "HTTP://site/dir/a.html", true},
        {"http://site/dir/", "caf%c3%a9.html", "caf%C3%A9.html", true},
        {"/home/me/site/", "FAQ.html", "faq.html", false},
        {"/home/me/site/", "caf%e9.html", "caf%E9.html", true},
        {"/home/me/site/", "file:///home/me/site/A.html", "FILE:///home/me/site/A.html", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + c.first + " / " + c.second);
        admin.queue().clear();
        crawlFrom(QString::fromUtf8(c.folder));
        follow({c.first, c.second});
        EXPECT_EQ(admin.queue().count(), c.one ? 1 : 2);
    }
}

TEST_F(Queue, AbsoluteMarks) {
    crawlFrom("http://site/");
    g().wizard.scope = CrawlScope::AllPages;
    g().wizard.useRelativeLinks = true;
    follow({"http://site/a.htm", "http://other/a.htm", "b.htm", "mailto:a"});
    g().wizard.useRelativeLinks = false;
    follow({"http://site/c.htm", "d.htm"});
    const std::vector<Row> expected = {
        {"http://site/a.htm", "", "internet"},   // into the site itself: may be made relative
        {"http://other/a.htm", " ", "internet"},  // another site stays absolute
        {"http://site/b.htm", "", "internet"},
        // "mailto:a" is no page: only web links (and file links on disk) are followed
        {"http://site/c.htm", " ", "internet"},
        {"http://site/d.htm", "", "internet"},
    };
    EXPECT_EQ(rows(), expected);
}

TEST_F(Queue, LocalLinks) {
    crawlFrom("/home/me/site/");
    g().wizard.scope = CrawlScope::ThisDomain;
    follow({"sub/page.htm", "sub\\deep\\p.htm", "..\\up.htm", "C:\\other\\a.htm", "C:\\other\\",
            "file:///home/other/x.htm", "index.html", "mailto:a"});
    const std::vector<Row> expected = {
        {"/home/me/site/sub/page.htm", "", "internet"},
        {"/home/me/site/sub/deep/p.htm", "", "internet"},
        {"/home/me/up.htm", "", "internet"},
        {"file:///C|/other/a.htm", " ", "internet"},
        {"file:///C|/other/index.html", " ", "internet"},
        {"file:///home/other/x.htm", " ", "internet"},
        {"/home/me/site/", "", "internet"},
    };
    EXPECT_EQ(rows(), expected);

    // Folder scope keeps only what lies in the start folder or below it.
    admin.queue().clear();
    g().wizard.scope = CrawlScope::ThisFolderAndBelow;
    follow({"sub/page.htm", "../up.htm", "file:///home/me/site/x.htm"});
    EXPECT_EQ(rows(), std::vector<Row>({{"/home/me/site/sub/page.htm", "", "internet"}}));
}

// The site's own address (a copy on disk of a web site) counts as the site however the user
// wrote it, its host in Unicode or upper case, with the scheme's own port: links to it are
// compared in their one form, in either scope that looks at it.
TEST_F(Queue, SiteAddressInAnySpelling) {
    crawlFrom("/home/me/site/");
    g().advanced[AdvancedSettings::AbsoluteLinks] = "Yes";
    g().advanced[AdvancedSettings::WebsiteAddress] = "http://BÜCHER.test:80/docs/";
    g().wizard.scope = CrawlScope::ThisFolderAndBelow;
    follow({"http://bücher.test/docs/a.htm", "http://xn--bcher-kva.test:0080/docs/b.htm", "http://bücher.test/c.htm"});
    EXPECT_EQ(rows(), std::vector<Row>({{"http://xn--bcher-kva.test/docs/a.htm", " ", "internet"},
                                        {"http://xn--bcher-kva.test/docs/b.htm", " ", "internet"}}));

    // This domain: the site's domain, as the start takes it from the same setting.
    admin.queue().clear();
    admin.siteDomain = "http://BÜCHER.test:80/";
    g().wizard.scope = CrawlScope::ThisDomain;
    follow({"http://bücher.test/c.htm", "http://other.test/d.htm"});
    EXPECT_EQ(rows(), std::vector<Row>({{"http://xn--bcher-kva.test/c.htm", " ", "internet"}}));
}

TEST_F(Queue, RootRelativeHintOncePerRunOnDisk) {
    int shown = 0;
    admin.showHybridHint = [&] { ++shown; };
    g().flags.batchRun = false;
    crawlFrom("/home/me/site/");
    admin.baseFolder = "/home/me/site/sub/";
    follow({"/x.htm", "\\y.htm"});
    EXPECT_EQ(shown, 1);
    // It resolves against the folder of the page that holds it.
    EXPECT_EQ(rows(), std::vector<Row>({{"/home/me/site/sub/x.htm", "", "internet"},
                                        {"/home/me/site/sub/y.htm", "", "internet"}}));

    struct Case { bool batch; const char *setting; const char *start; int shown; };
    const Case cases[] = {
        {false, "Yes", "/home/me/site/", 1},
        {true, "Yes", "/home/me/site/", 0},
        {false, "No", "/home/me/site/", 0},
        {false, "Yes", "http://site/", 0},
    };
    for (const Case &c : cases) {
        shown = 0;
        admin.HybridHintShown = false;
        g().flags.batchRun = c.batch;
        userSettings::WriteSetting("Options", "HybridAbsRelLinkWarningMessage", c.setting);
        crawlFrom(c.start);
        follow({"/z.htm"});
        EXPECT_EQ(shown, c.shown) << c.start << " " << c.setting;
    }
}

TEST_F(Queue, NothingIsQueuedWhen) {
    admin.pageFlags.noFollowFound = true;
    follow({"a.htm"});
    admin.pageFlags.noFollowFound = false;
    g().flags.individualPages = true;
    follow({"b.htm"});
    g().flags.individualPages = false;
    g().flags.indexState = IndexState::Cancelling;  // Back: the duplicate test answers "listed"
    follow({"c.htm"});
    g().flags.indexState = IndexState::Indexing;
    g().wizard.excludeList = {"http://site/dir/d.htm", "*SECRET*"};
    follow({"d.htm", "secret/e.htm"});
    EXPECT_TRUE(rows().empty());

    // The list holds at most 32767 rows.
    for (int i = 0; i < 32767; ++i) admin.queue().append({QString::number(i), CrawlState::ToBeIndexed, false, "internet", {}});
    follow({"f.htm"});
    EXPECT_EQ(admin.queue().count(), 32767);
}

TEST_F(Queue, EachLinkOncePerFolder) {
    // Repeats and fragments give one row; the same text in a page of another folder is another page.
    follow({"p.htm", "p.htm#a", "p.htm#b", "p.htm", "#top"});
    admin.baseFolder = "http://site/dir/sub/";
    follow({"p.htm#c", "p.htm"});
    // A link refused for its page's sake is still followed when a later page holds it.
    admin.pageFlags.noFollowFound = true;
    follow({"q.htm"});
    admin.pageFlags.noFollowFound = false;
    g().flags.indexState = IndexState::Cancelling;
    follow({"r.htm"});
    g().flags.indexState = IndexState::Indexing;
    follow({"q.htm", "r.htm", "r.htm onclick=x()"});
    const std::vector<Row> expected = {
        {"http://site/dir/p.htm", "", "internet"},
        {"http://site/dir/sub/p.htm", "", "internet"},
        {"http://site/dir/sub/q.htm", "", "internet"},
        {"http://site/dir/sub/r.htm", "", "internet"},
    };
    EXPECT_EQ(rows(), expected);

    // A cleared list (a new run) forgets the links seen, and settings may have changed meanwhile.
    admin.queue().clear();
    g().wizard.excludeList = {"*/SUB/*"};
    follow({"p.htm", "q.htm"});
    EXPECT_TRUE(rows().empty());
    g().wizard.excludeList = {};
    admin.queue().clear();
    follow({"p.htm"});
    EXPECT_EQ(rows(), std::vector<Row>({{"http://site/dir/sub/p.htm", "", "internet"}}));
}

TEST_F(Queue, SeedingARun) {
    Globals &gl = g();
    gl.wizard.method = IndexMethod::WholeSite;
    gl.wizard.excludeList = {};
    struct Case { const char *start, *row; };
    const Case cases[] = {
        {"/home/me/site", "/home/me/site/"},
        {"/home/me/site/index.html", "/home/me/site/"},
        {"/home/me/site/page.htm", "/home/me/site/page.htm"},
        {"http://www.site.test", "http://www.site.test/"},
        {"http://site/dir/index.html", "http://site/dir/"},
    };
    for (const Case &c : cases) {
        gl.wizard.startAddress = c.start;
        admin.Prepare();
        ASSERT_EQ(admin.queue().count(), 1) << c.start;
        EXPECT_EQ(admin.queue().row(1).address, QString(c.row));
        EXPECT_FALSE(admin.queue().row(1).absolute);
        EXPECT_EQ(admin.queue().row(1).status(), QString("To Be Indexed"));
    }
    EXPECT_EQ(admin.view.progressLabel, QString("Creating Indexes - Please Wait ..."));
    EXPECT_FALSE(admin.view.rebuildEnabled);
    EXPECT_TRUE(admin.view.stopEnabled);

    // The chosen pages: each is queued, twice when listed twice.
    gl.wizard.method = IndexMethod::IndividualPages;
    gl.flags.individualPages = true;
    gl.wizard.pageList = {"/home/me/site/a.html", "/home/me/site/a.html", "http://site/b.htm", "/home/me/site/c.txt"};
    admin.Prepare();
    const std::vector<Row> expected = {
        {"file:///home/me/site/a.html", " ", "internet"},
        {"file:///home/me/site/a.html", " ", "internet"},
        {"http://site/b.htm", " ", "internet"},
        {"file:///home/me/site/c.txt", " ", "x.txt"},
    };
    EXPECT_EQ(rows(), expected);

    // An excluded start address leaves the list empty.
    gl.wizard.method = IndexMethod::WholeSite;
    gl.wizard.startAddress = "/home/me/site/index.html";
    gl.wizard.excludeList = {"*/SITE/*"};
    admin.Prepare();
    EXPECT_TRUE(admin.queue().isEmpty());
}

TEST(CrawlQueue, EachPairTrueOnlyTheFirstTime) {
    // Thousands of pairs, enough for the table of pairs seen to grow several times: the same
    // texts from several folders, empty links, texts that differ only at their ends or in
    // letter case, offered in turn and then again. True exactly for a pair not offered before.
    CrawlQueue queue;
    std::set<std::pair<QString, QString>> seen;
    const QStringList folders = {"/a/", "/b/", "http://site/c/", QString()};
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const QString folder = folders[(i * 7 + round) % folders.size()];
            QString link = i % 5 == 0 ? QString() : QStringLiteral("p%1.html").arg(i % 1500);
            if (i % 3 == 0) link = link.toUpper();
            if (i % 11 == 0) link += u'\x0';
            const bool first = seen.insert({folder, link}).second;
            ASSERT_EQ(queue.firstLink(folder, link), first) << round << ' ' << i;
        }
    }
    queue.forgetLinks();
    EXPECT_TRUE(queue.firstLink("/a/", QStringLiteral("p1.html")));
    EXPECT_FALSE(queue.firstLink("/a/", QStringLiteral("p1.html")));
}

TEST(CrawlQueue, WaitingRowsCountedAsTheyComeAndChange) {
    // The count of rows "To Be Indexed" the progress line shows, kept without a pass over the
    // rows: after every kind of change it is the number a pass would find.
    CrawlQueue queue;
    const auto counted = [&] {
        return int(std::count_if(queue.rows().begin(), queue.rows().end(),
                                 [](const CrawlQueue::Row &r) { return r.status() == "To Be Indexed"; }));
    };
    const std::vector<std::function<void()>> steps = {
        [&] { queue.append({"a", CrawlState::ToBeIndexed, false, "internet", {}}); },
        [&] { queue.append({"b", CrawlState::ToBeIndexed, false, "internet", {}}); },
        [&] { queue.append({"c", CrawlState::Indexed, false, "tick", {}}); },
        [&] { queue.append({"d", CrawlState::ToBeIndexed, false, "internet", {}}); },
        [&] { queue.setState(1, CrawlState::Retrieving); },
        [&] { queue.setState(1, CrawlState::Indexed); },
        [&] { queue.setState(3, CrawlState::ToBeIndexed); },
        [&] { queue.setState(3, CrawlState::ToBeIndexed); },
        [&] { queue.setState(9, CrawlState::Indexed); },
        [&] { EXPECT_TRUE(queue.skipRow(2, 0, "cross")); },
        [&] { EXPECT_FALSE(queue.skipRow(2, 0, "cross")); },
        [&] { queue.clear(); },
        [&] { queue.append({"e", CrawlState::ToBeIndexed, false, "internet", {}}); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        EXPECT_EQ(queue.waiting(), counted()) << "after step " << i;
    }
}
