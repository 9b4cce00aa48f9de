// The crawl of a site on disk: the fixture site crawled in every scope, with relative links on
// and off and in individual-pages mode, compared with the expected queue and IndexTable; the
// type dispatch, the stored links, and Stop, Back, Restart and closing at their points.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "IndexerTestSupport.h"
#include "TestFiles.h"
#include "indexer/LinkRules.h"
#include "settings/OsWrappers.h"
#include "settings/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <optional>
#include <mutex>
#include <thread>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

namespace {

using test::writeFile;

using Lines = std::vector<std::string>;

class Crawl : public ::testing::Test {
protected:
    void SetUp() override {
        pump = test::resetIndexerGlobals();
        site = test::fixtureSite();
        Globals &gl = g();
        gl.wizard.startAddress = site + "index.html";
        gl.wizard.excludeList = {"*private*", site + "skip.html"};
        admin.pumpIntervalMs = 0;
    }
    // The two calls the wizard makes; its own steps before and after them are its business.
    void run() {
        admin.Prepare();
        admin.StartIndexing();
    }
    std::string local(const QString &s) const { return QString(s).replace(site, "$SITE/").toStdString(); }
    Lines rows() const {
        Lines out;
        for (const auto &r : admin.queue().rows())
            out.push_back(local(r.address) + " | " + r.status().toStdString() + " | '" + (r.absolute ? " " : "") +
                          "' | " + r.iconKey.toStdString());
        return out;
    }
    Lines records() const {
        Lines out;
        for (const auto &p : g().index.pages)
            out.push_back(local(p[0]) + " | " + local(p[1]) + " | " + local(p[2]) + " | " + local(p[3]) + " | " +
                          local(p[4]));
        return out;
    }
    // A crawl from a start page on disk, read ahead or in turn, with relative links or not: its
    // rows ("address | status") and records ("link | title"), the folder `root` shown as "$DIR/".
    struct DiskCrawl {
        Lines rows, links;
    };
    DiskCrawl crawlFromDisk(const QString &root, const QString &start, bool ahead, bool relative,
                            const QString &defaultFile = QStringLiteral("index.html")) {
        pump = test::resetIndexerGlobals();
        g().wizard.defaultFile = defaultFile;
        g().wizard.startAddress = start;
        g().wizard.excludeList.clear();
        g().wizard.useRelativeLinks = relative;
        admin.readAhead = ahead;
        run();
        const auto shown = [&](const QString &address) { return QString(address).replace(root, "$DIR/").toStdString(); };
        DiskCrawl crawl;
        for (const auto &r : admin.queue().rows()) crawl.rows.push_back(shown(r.address) + " | " + r.status().toStdString());
        for (const auto &p : g().index.pages)
            crawl.links.push_back(shown(p[IndexTable::Url]) + " | " + p[IndexTable::Title].toString().toStdString());
        return crawl;
    }
    std::shared_ptr<test::ScriptedPump> pump;
    Crawler admin;
    QString site;
};

// The fixture site, crawled from its home page in "this domain only" with relative links.
const Lines kDomainRows = {
    "$SITE/ | Indexed | '' | tick",
    "$SITE/about.html | Indexed | '' | tick",
    "$SITE/contact.html | Indexed | '' | tick",
    "$SITE/docs/guide.html | Indexed | '' | tick",
    "$SITE/sub/ | Indexed | '' | tick",
    "$SITE/frames.html | Indexed | '' | tick",
    "$SITE/options.html | Indexed | '' | tick",
    "$SITE/refresh.html | Indexed | '' | tick",
    "$SITE/noindex.html | Skipped - noindex Tag | '' | cross",
    "$SITE/nofollow.html | Indexed | '' | tick",
    "$SITE/text/notes.txt | Indexed | '' | x.txt-tick",
    "$SITE/images/photo.jpg | Indexed | '' | x.jpg-tick",
    "$SITE/missing.html | Error Opening Page | '' | cross",
    // The lists hold "htm": a link to "Upper.HTM" has its row, and is not read.
    "$SITE/Upper.HTM | Error Opening Page (the file type .HTM is not indexed; file types are matched in their case) | '' | cross",
    "$SITE/latin.html | Indexed | '' | tick",
    "$SITE/p.php?u=http://x/&v=1 | Error Opening Page | '' | cross",
    "file:///nonexistent-quill/abs.html | Error Opening Page | ' ' | cross",
    "$SITE/docs/chapter.html | Indexed | '' | tick",
    "$SITE/frame1.html | Indexed | '' | tick",
    "$SITE/chosen.html | Indexed | '' | tick",
    "$SITE/target.html | Indexed | '' | tick",
    "$SITE/fromnoindex.html | Indexed | '' | tick",
};

// Stored link (relative to the start folder), title, description, content.
struct Page { const char *link, *title, *description, *content; };
const Page kDomainPages[] = {
    {"index.html", "Home &amp; Garden", "The home page of a small site",
     "Welcome Café on the corner; 3 &gt; 2 and &quot;quoted&quot;. About us Contact Guide Sub section Frames "
     "Options Refresh No index No follow Notes Photo Secret Skip Missing Upper Latin Top Mail Script Away Query "
     "Keywords: home, garden"},
    {"about.html", "About", "", "About the site. Home Sub Elsewhere"},
    {"contact.html", "Contact", "", "Write to us. Author: Ann"},
    {"docs/guide.html", "Guide", "", "Guide text Home About Chapter"},
    {"sub/index.html", "Sub index", "", "Sub text up deep"},
    {"frames.html", "Frames", "", ""},
    {"options.html", "Options", "", "Pick: Chosen Plain done"},
    {"refresh.html", "Refresh", "", "Moving"},
    {"nofollow.html", "No follow", "", "Dead end x"},
    {"text/notes.txt", "notes.txt", "", "Plain notes with &quot;two&quot; lines\\\\n"},
    {"images/photo.jpg", "photo.jpg", "", ""},
    {"latin.html", "Latin", "", "Crème brûlée € 5"},
    {"docs/chapter.html", "Chapter", "", "Chapter one ends."},
    {"frame1.html", "Frame one", "", "Left frame"},
    {"chosen.html", "Chosen", "", "Chosen page"},
    {"target.html", "Target", "", "Arrived"},
    {"fromnoindex.html", "From no index", "", "Reached"},
};

// The expected records, with the stored link made by `link` from the relative one.
Lines domainRecords(const std::function<std::string(const std::string &)> &link) {
    Lines out;
    int n = 0;
    for (const Page &p : kDomainPages) {
        const std::string l = link(p.link);
        out.push_back("Page " + std::to_string(++n) + ": " + l + " | " + l + " | " + p.title + " | " +
                      p.description + " | " + p.content);
    }
    return out;
}

}  // namespace

TEST_F(Crawl, ThisDomainWithRelativeLinks) {
    g().wizard.useRelativeLinks = true;
    run();
    EXPECT_EQ(rows(), kDomainRows);
    EXPECT_EQ(records(), domainRecords([](const std::string &l) { return l; }));
    // A run that ran out of pages leaves the state to the wizard's end-of-run steps.
    EXPECT_EQ(g().flags.indexState, IndexState::Indexing);
}

TEST_F(Crawl, ThisDomainWithAbsoluteLinks) {
    g().wizard.useRelativeLinks = false;
    run();
    EXPECT_EQ(rows(), kDomainRows);
    // Key and URL hold the path of the file read (the wizard puts URLs in file-URL form later):
    // a folder's page by its default file.
    EXPECT_EQ(records(), domainRecords([](const std::string &l) { return "$SITE/" + l; }));
}

TEST_F(Crawl, ThisFolderAndBelow) {
    g().wizard.scope = CrawlScope::ThisFolderAndBelow;
    g().wizard.startAddress = site + "docs/guide.html";
    run();
    EXPECT_EQ(rows(), Lines({"$SITE/docs/guide.html | Indexed | '' | tick",
                             "$SITE/docs/chapter.html | Indexed | '' | tick"}));
    EXPECT_EQ(records(), Lines({"Page 1: guide.html | guide.html | Guide |  | Guide text Home About Chapter",
                                "Page 2: chapter.html | chapter.html | Chapter |  | Chapter one ends."}));
}

TEST_F(Crawl, AllPages) {
    g().wizard.scope = CrawlScope::AllPages;
    run();
    // Web links join the queue (another site's with the absolute mark); nothing answers on
    // the discard port, so they fail.
    Lines expected = kDomainRows;
    expected.insert(expected.begin() + 15, "http://127.0.0.1:9/away.html | Error Opening Page | ' ' | cross");
    expected.insert(expected.begin() + 19, "http://127.0.0.1:9/about.html | Error Opening Page | ' ' | cross");
    expected.insert(expected.begin() + 20, "http://127.0.0.1:9/base/deep.html | Error Opening Page | ' ' | cross");
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(records(), domainRecords([](const std::string &l) { return l; }));
}

TEST_F(Crawl, IndividualPages) {
    Globals &gl = g();
    gl.wizard.method = IndexMethod::IndividualPages;
    gl.flags.individualPages = true;
    gl.wizard.pageList = {site + "index.html", site + "text/notes.txt", site + "noindex.html", site + "missing.html",
                          site + "docs/guide.html"};
    run();
    EXPECT_EQ(rows(), Lines({"file://$SITE/index.html | Indexed | ' ' | tick",
                             "file://$SITE/text/notes.txt | Indexed | ' ' | x.txt-tick",
                             "file://$SITE/noindex.html | Skipped - noindex Tag | ' ' | cross",
                             "file://$SITE/missing.html | Error Opening Page | ' ' | cross",
                             "file://$SITE/docs/guide.html | Indexed | ' ' | tick"}));
    // No link is followed, and a link adds no blank to the text.
    EXPECT_EQ(records(), Lines({"Page 1: file://$SITE/index.html | file://$SITE/index.html | Home &amp; Garden | "
                                "The home page of a small site | " +
                                    std::string(kDomainPages[0].content),
                                "Page 2: file://$SITE/text/notes.txt | file://$SITE/text/notes.txt | notes.txt |  | " +
                                    std::string(kDomainPages[9].content),
                                "Page 3: file://$SITE/docs/guide.html | file://$SITE/docs/guide.html | Guide |  | "
                                "Guide text Home About Chapter"}));
}

TEST_F(Crawl, TypeDispatch) {
    QTemporaryDir dir;
    const QString d = dir.path() + '/';
    for (const char *name : {"UPPER.HTM", "data.bin", "notes.TXT", "shop.com"}) {
        QFile f(d + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<title>T</title>text");
    }
    struct Case { const char *file; bool indexAll; const char *status, *icon, *title; };
    const Case cases[] = {
        {"UPPER.HTM", false, "Indexed", "tick", "T"},
        {"data.bin", false, "Error Opening Page (the file type .bin is not indexed)", "cross", nullptr},
        // A name that looks like a host and names no file is most likely a web address without
        // its scheme; a file of that name is only of a type not indexed.
        {"shop.com", false, "Error Opening Page (the file type .com is not indexed)", "cross", nullptr},
        {"example.com", false,
         "Error Opening Page (the file type .com is not indexed; a web address begins with http://)", "cross", nullptr},
        {"www.example.org/page.asp", false,
         "Error Opening Page (the file type .asp is not indexed; a web address begins with http://)", "cross", nullptr},
        {"data.bin", true, "Indexed", "tick", "T"},
        {"notes.TXT", false, "Indexed", "x.txt-tick", "notes.TXT"},
        {"pic.png", false, "Indexed", "x.png-tick", "pic.png"},  // an image is never read
        {"missing.pdf", false, "Error Opening Page (the document cannot be opened: No such file or directory)", "x.pdf-cross",
         nullptr},
    };
    g().wizard.defaultFile.clear();  // a name without an extension would otherwise take its type
    for (const Case &c : cases) {
        g().fileTypes.indexAll = c.indexAll;
        g().wizard.startAddress = d + c.file;
        g().wizard.excludeList.clear();
        run();
        ASSERT_EQ(admin.queue().count(), 1) << c.file;
        EXPECT_EQ(admin.queue().row(1).status(), QString(c.status)) << c.file;
        EXPECT_EQ(admin.queue().row(1).iconKey, QString(c.icon)) << c.file;
        EXPECT_EQ(g().index.count(), c.title ? 1 : 0) << c.file;
        if (c.title) {
            EXPECT_EQ(g().index.field(1, IndexTable::Title), QString(c.title)) << c.file;
        }
    }
}

TEST_F(Crawl, LocalhostStartFolder) {
    for (const char *start : {"http://LocalHost", "https://localhost"}) {
        g().wizard.startAddress = start;
        g().wizard.excludeList.clear();
        admin.Prepare();
        admin.StartIndexing();
        EXPECT_EQ(admin.startFolder, QString(start).toLower() + "/");  // one address: the host in lower case
        EXPECT_EQ(admin.queue().row(1).status(), QString("Error Opening Page"));
    }
}

TEST_F(Crawl, StoredLinks) {
    Globals &gl = g();
    struct Case {
        bool individual, relative, absolute;
        const char *setting43, *setting44, *address, *startFolder, *link;
    };
    const Case cases[] = {
        {true, true, false, "No", "", "/s/a/p.htm", "/s/a/", "/s/a/p.htm"},
        {false, true, false, "No", "", "/s/a/p.htm", "/s/a/", "p.htm"},
        {false, true, false, "No", "", "/s/a/", "/s/a/", "index.html"},
        // A folder's page from disk is linked by its default file; a web page by its folder.
        {false, true, false, "No", "", "/s/a/sub/", "/s/a/", "sub/index.html"},
        {false, true, false, "No", "", "/s/b/", "/s/a/", "../b/index.html"},
        {false, false, false, "No", "", "/s/a/sub/", "/s/a/", "/s/a/sub/index.html"},
        {false, true, false, "No", "", "C:\\s\\a\\sub\\", "C:\\s\\a\\", "sub/index.html"},
        {false, true, false, "No", "", "http://x/a/sub/", "http://x/a/", "sub/"},
        {false, false, false, "No", "", "http://x/a/sub/", "http://x/a/", "http://x/a/sub/"},
        // A web page's name runs to the end of its query; a query alone is read in the folder.
        {false, true, false, "No", "", "http://x/a/p.php?u=b/c", "http://x/a/", "p.php?u=b/c"},
        {false, true, false, "No", "", "http://x/a/?q=1", "http://x/a/", "./?q=1"},
        {false, true, false, "No", "", "http://x/a/sub/?q=1", "http://x/a/", "sub/?q=1"},
        {false, true, false, "No", "", "http://x/?q=1/2", "http://x/a/", "../?q=1/2"},
        {false, true, false, "No", "", "/s/b/c/p.htm", "/s/a/", "../b/c/p.htm"},
        {false, true, true, "No", "", "http://x/p.htm", "/s/a/", "http://x/p.htm"},
        {false, false, false, "Yes", "http://www.site.test/", "/s/a/d/p.htm", "/s/a/", "http://www.site.test/d/p.htm"},
        // A "\" is part of a file's name on a POSIX disk, and a separator in a Windows path.
        {false, false, false, "Yes", "http://www.site.test/", "/s/a/back\\slash.htm", "/s/a/",
         "http://www.site.test/back\\slash.htm"},
        {false, false, false, "Yes", "http://www.site.test/docs/", "/s/a/x\\y/p.htm", "/s/a/",
         "http://www.site.test/docs/x\\y/p.htm"},
        {false, false, false, "Yes", "http://www.site.test/", "C:\\s\\a\\d\\p.htm", "C:\\s\\a\\",
         "http://www.site.test/d/p.htm"},
        // Above the start folder: within the website address's folders, or keeping its own
        // address where it would climb above the host.
        {false, false, false, "Yes", "http://www.site.test/docs/", "/s/p.htm", "/s/a/", "http://www.site.test/p.htm"},
        {false, false, false, "Yes", "http://www.site.test/", "/s/frames.html", "/s/a/", "/s/frames.html"},
        {false, false, false, "Yes", "http://www.site.test/", "/s/", "/s/a/", "/s/index.html"},
        {false, false, false, "Yes", "http://www.site.test/docs/", "/p.htm", "/s/a/", "/p.htm"},
        // A file's name in its own spelling: a byte that is no UTF-8 escaped, and a "%" that
        // would read as such an escape (or as "%25") written "%25"; any other "%" as it is. A
        // web address, the website address's among them, keeps its escapes.
        {false, true, false, "No", "", "/s/a/caf\xe9.html", "/s/a/", "caf%E9.html"},
        {false, true, false, "No", "", "/s/a/caf%E9.html", "/s/a/", "caf%25E9.html"},
        {false, true, false, "No", "", "/s/a/100%A0off.html", "/s/a/", "100%25A0off.html"},
        {false, true, false, "No", "", "/s/a/pct%41.html", "/s/a/", "pct%41.html"},
        {false, true, false, "No", "", "/s/a%E9/caf\xe9.html", "/s/", "a%25E9/caf%E9.html"},
        {false, false, false, "No", "", "/s/a%E9/p%25.html", "/s/a%E9/", "/s/a%25E9/p%2525.html"},
        {true, true, false, "No", "", "/s/a/lit%E9.html", "/s/a/", "/s/a/lit%25E9.html"},
        {false, true, false, "No", "", "http://x/a/caf%C3%A9.html", "http://x/a/", "caf%C3%A9.html"},
        {false, false, false, "No", "", "http://x/a/100%A0off.html", "http://x/a/", "http://x/a/100%A0off.html"},
        {false, false, false, "Yes", "http://www.site.test/%C3%A9t%25/", "/s/a/d/lit%E9.html", "/s/a/",
         "http://www.site.test/%C3%A9t%25/d/lit%25E9.html"},
        {false, false, false, "Yes", "http://www.site.test/", "/s/lit%E9.html", "/s/a/", "/s/lit%25E9.html"},
        {false, false, true, "No", "", "/s/a/p.htm", "/s/a/", "/s/a/p.htm"},
        {false, false, false, "Maybe", "", "/s/a/p.htm", "/s/a/", "/s/a/p.htm"},
    };
    for (const Case &c : cases) {
        gl.flags.individualPages = c.individual;
        gl.wizard.useRelativeLinks = c.relative;
        gl.advanced[AdvancedSettings::AbsoluteLinks] = c.setting43;
        gl.advanced[AdvancedSettings::WebsiteAddress] = c.setting44;
        admin.linkAbsolute = c.absolute;
        admin.currentAddress = FileNameFromBytes(c.address);
        admin.startFolder = FileNameFromBytes(c.startFolder);
        admin.baseFolder = links::AddressFolder(admin.currentAddress);
        EXPECT_EQ(admin.IndexLink(), QString(c.link)) << c.address;
    }

    // The boxes decide the fields when the record is written; the content loses outer blanks.
    gl.index.clear();
    gl.wizard.indexed[Title] = false;
    admin.pageTitle = "T";
    admin.pageDescription = "D";
    admin.pageContent = "  inner  text \t";
    admin.AddIndexRecord();
    EXPECT_EQ(gl.index.page(1), IndexTable::Record({"Page 1: /s/a/p.htm", "/s/a/p.htm", "", "D", "inner  text"}));
}

TEST_F(Crawl, StopWhileAPageIsFetched) {
    // Stop pressed while row 2 is being fetched: the row reads "Finishing ...", its reading is
    // cut short, so it ends without a record (not "Indexed" with an empty one); no further
    // row is taken.
    QStringList seen;
    pump->onPump = [&](int) {
        const auto &q = admin.queue();
        if (q.count() >= 2 && q.row(2).status() == "Retrieving ..." && !g().flags.stopIndexing) {
            admin.StopNow();
            seen << q.row(2).status();
        }
    };
    run();
    EXPECT_EQ(seen, QStringList({"Finishing ..."}));
    EXPECT_EQ(admin.queue().row(2).status(), QString("Skipped"));
    EXPECT_EQ(admin.queue().row(2).iconKey, QString("cross"));
    EXPECT_EQ(admin.queue().row(3).status(), QString("To Be Indexed"));
    EXPECT_EQ(g().index.count(), 1);
    EXPECT_EQ(g().flags.indexState, IndexState::Indexing);  // Stop ends the run, not the state

    // A page that cannot be read still ends "Error Opening Page".
    g().wizard.method = IndexMethod::IndividualPages;
    g().flags.individualPages = true;
    g().wizard.pageList = {site + "missing.html", site + "about.html"};
    pump->onPump = [&](int) {
        const auto &q = admin.queue();
        if (!q.isEmpty() && q.row(1).status() == "Retrieving ..." && !g().flags.stopIndexing) admin.StopNow();
    };
    run();
    EXPECT_EQ(rows(), Lines({"file://$SITE/missing.html | Error Opening Page | ' ' | cross",
                             "file://$SITE/about.html | To Be Indexed | ' ' | internet"}));

    // Stop pressed between pages: the page just indexed keeps its outcome, the next is not taken.
    pump->onPump = [&](int) {
        const auto &q = admin.queue();
        if (!q.isEmpty() && q.row(1).status() == "Indexed" && !g().flags.stopIndexing) admin.StopNow();
    };
    g().wizard.pageList = {site + "about.html", site + "contact.html"};
    run();
    EXPECT_EQ(rows(), Lines({"file://$SITE/about.html | Indexed | ' ' | tick",
                             "file://$SITE/contact.html | To Be Indexed | ' ' | internet"}));
    EXPECT_EQ(g().index.count(), 1);
}

TEST_F(Crawl, BackRestartAndClosing) {
    // set: Cancelling is Back, Idle is Restart, none is closing the window.
    struct Case {
        const char *during;
        int row;
        std::optional<IndexState> set;
        const char *status;
        int records;
        IndexState endState;
    };
    const Case cases[] = {
        {"Retrieving ...", 2, IndexState::Cancelling, "Retrieving ...", 1, IndexState::Cancelling},
        {"Indexing ...", 2, IndexState::Cancelling, "Skipped", 1, IndexState::Cancelling},
        {"Indexing ...", 3, IndexState::Idle, "Skipped", 2, IndexState::Idle},
        {"Indexing ...", 2, std::nullopt, "Indexing ...", 1, IndexState::Indexing},
    };
    for (const Case &c : cases) {
        g().flags.closing = false;
        g().flags.restartRequested = false;
        bool done = false;
        pump->onPump = [&](int) {
            if (done || admin.queue().count() < c.row || admin.queue().row(c.row).status() != c.during) return;
            done = true;
            if (!c.set) {
                g().flags.closing = true;
            } else {
                g().flags.indexState = *c.set;
                g().flags.restartRequested = *c.set == IndexState::Idle;
            }
        };
        run();
        EXPECT_EQ(admin.queue().row(c.row).status(), QString(c.status)) << c.during << " " << (c.set ? int(*c.set) : -1);
        EXPECT_NE(admin.queue().row(c.row).iconKey, QString("tick"));
        EXPECT_EQ(admin.queue().row(c.row + 1).status(), QString("To Be Indexed"));
        EXPECT_EQ(g().index.count(), c.records);
        EXPECT_EQ(g().flags.indexState, c.endState);
    }
}

TEST_F(Crawl, EmptyQueueAndSkippedRows) {
    g().wizard.excludeList = {"*SITE*"};
    run();
    EXPECT_TRUE(admin.queue().isEmpty());
    EXPECT_EQ(g().index.count(), 0);
    EXPECT_EQ(g().flags.indexState, IndexState::Indexing);

    // "Do Not Index This Page" on waiting rows: they are never taken.
    g().wizard.excludeList = {"*private*", site + "skip.html"};
    pump->onPump = [&](int) {
        const auto &q = admin.queue();
        for (int n = 2; n <= q.count(); ++n)
            if (q.row(n).address.endsWith("notes.txt") || q.row(n).address.endsWith("about.html")) admin.SkipRow(n);
    };
    run();
    QStringList skipped;
    for (const auto &r : admin.queue().rows())
        if (r.status() == "Skipped") skipped << QString::fromStdString(local(r.address) + " " + r.iconKey.toStdString());
    EXPECT_EQ(skipped, QStringList({"$SITE/about.html cross", "$SITE/text/notes.txt x.txt-cross"}));
    EXPECT_EQ(g().index.count(), 15);
}

// A site on disk whose links name a pipe, a device, a file past the size limit, a folder loop
// and second names of a page (a symbolic and a hard link): each such row ends with its reason
// and no page is read twice; "file://localhost/" is the local disk.
TEST_F(Crawl, LocalReadsTakeOnlyRegularFilesOnce) {
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    const auto write = [&](const char *name, const QByteArray &text) { writeFile(root + QString::fromLatin1(name), text); };
    write("index.html", "<html><head><title>Home</title></head><body>home "
                        "<a href=\"fifo.html\">f</a> <a href=\"zero.html\">z</a> <a href=\"big.html\">b</a> "
                        "<a href=\"loop/index.html\">l</a> <a href=\"same.html\">s</a> "
                        "<a href=\"file://localhost" + QFile::encodeName(root) + "other.html\">o</a> "
                        "<a href=\"hard.html\">h</a></body></html>");
    write("other.html", "<html><head><title>Other</title></head><body>other <a href=\"loop/other.html\">l</a></body></html>");
    write("big.html", QByteArray(1024 * 1024 + 1, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "fifo.html").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), root + "zero.html"));
    ASSERT_TRUE(QFile::link(root, root + "loop"));
    ASSERT_TRUE(QFile::link(root + "index.html", root + "same.html"));
    ASSERT_EQ(::link(QFile::encodeName(root + "other.html").constData(),
                     QFile::encodeName(root + "hard.html").constData()),
              0);
    test::setOption(QStringLiteral("MaxPageSize"), 1);

    g().wizard.startAddress = root + "index.html";
    g().wizard.excludeList.clear();
    run();
    test::setOption(QStringLiteral("MaxPageSize"), {});
    Lines got;
    for (const auto &r : admin.queue().rows())
        got.push_back(QString(r.address).replace(root, "$DIR/").toStdString() + " | " + r.status().toStdString());
    const Lines expected = {
        "$DIR/ | Indexed",
        "$DIR/fifo.html | Error Opening Page (a pipe, not a regular file)",
        "$DIR/zero.html | Error Opening Page (a device, not a regular file)",
        "$DIR/big.html | Error Opening Page (larger than 1 MB)",
        "$DIR/loop/ | Skipped - Same File",
        "$DIR/same.html | Skipped - Same File",
        "file://$DIR/other.html | Indexed",
        "$DIR/hard.html | Skipped - Same File",
        "file://$DIR/loop/other.html | Skipped - Same File",
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(g().index.count(), 2);
}

// A file of /proc bind-mounted over a page of the site: its name, its folder and a look at it
// all say an ordinary page, only the file opened is the kernel's. Read ahead or in its turn,
// it is refused with the reason and nothing of it is indexed. Mounting needs privileges: where
// the test may not mount, it says so and ends.
TEST_F(Crawl, AKernelFileMountedOverAPageIsRefused) {
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    writeFile(root + "index.html",
              "<html><head><title>Home</title></head><body>home <a href=\"status.html\">s</a></body></html>");
    writeFile(root + "status.html", "<html><body>an ordinary page</body></html>");
    const QByteArray target = QFile::encodeName(root + "status.html");
    if (::mount("/proc/self/status", target.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{target};
    g().wizard.startAddress = root + "index.html";
    g().wizard.excludeList.clear();
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead);
        admin.readAhead = ahead;
        run();
        Lines got;
        for (const auto &r : admin.queue().rows())
            got.push_back(QString(r.address).replace(root, "$DIR/").toStdString() + " | " + r.status().toStdString());
        EXPECT_EQ(got, (Lines{"$DIR/ | Indexed",
                              "$DIR/status.html | Error Opening Page (a file of the kernel's proc file system)"}));
        ASSERT_EQ(g().index.count(), 1);
        EXPECT_FALSE(g().index.pages[0][IndexTable::Content].toString().contains("VmRSS"));
    }
}

// A temporary folder, by its canonical path, and files written into it by name.
struct TempSite {
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    void write(const QString &name, const QByteArray &text) const { writeFile(root + name, text); }
};

// Root's file capabilities (reading and searching what a mode forbids) left out of this
// thread's effective set while it lives, so a test run as root meets a file's mode as any user
// does; the threads it starts, the crawl's reading threads among them, inherit the set. Put
// back when it goes.
struct WithoutFilePrivileges {
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
    WithoutFilePrivileges() {
        if (::syscall(SYS_capget, &head, saved) != 0) return;
        __user_cap_data_struct fewer[2] = {saved[0], saved[1]};
        fewer[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped = ::syscall(SYS_capset, &head, fewer) == 0;
    }
    ~WithoutFilePrivileges() {
        if (dropped) ::syscall(SYS_capset, &head, saved);
    }
};

// A page on disk that cannot be read says why in the system's own words, read ahead or in its
// turn: a path longer than the system takes (a deep tree), a folder that may not be searched
// (a page and a document in it), a file that may not be read. A file whose name is no UTF-8, linked by its escaped bytes, is
// read and linked by them; a link escaped in Windows-1252 still finds the file named in UTF-8.
// A file of the kernel's named as the start address says so.
TEST_F(Crawl, LocalPagesThatCannotBeReadSayTheSystemsReason) {
    const TempSite site;
    const QString &root = site.root;
    QByteArray links = "<title>Home</title>home <a href=\"bad%FF%FE.html\">b</a> <a href=\"caf%E9.html\">c</a>";
    // Removed by its bytes: Qt, which removes the folder, cannot name it.
    struct RawName {
        QByteArray path;
        ~RawName() { ::unlink(path.constData()); }
    } rawName{QFile::encodeName(root) + "bad\xFF\xFE.html"};
    {
        const QByteArray &raw = rawName.path;
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const QByteArray text = "<title>Raw</title>raw name page";
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    }
    site.write(QStringLiteral("café.html"), "<title>Cafe</title>latin link");
    // A tree deeper than the longest path the system takes, made folder by folder.
    // Taken down from the bottom when the test ends: no path names its lower folders.
    struct DeepTree {
        QByteArray part = QByteArray(100, 'n');
        std::vector<int> folders;  // each level's descriptor, the site's folder first
        ~DeepTree() {
            if (folders.empty()) return;
            ::unlinkat(folders.back(), "page.html", 0);
            for (size_t i = folders.size() - 1; i > 0; --i) {
                ::close(folders[i]);
                ::unlinkat(folders[i - 1], part.constData(), AT_REMOVEDIR);
            }
            ::close(folders[0]);
        }
    } tree;
    const QString part = QString::fromLatin1(tree.part);
    QString deep;
    tree.folders.push_back(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY));
    for (int level = 0; level < 45; ++level) {
        ASSERT_EQ(::mkdirat(tree.folders.back(), tree.part.constData(), 0755), 0) << std::strerror(errno);
        tree.folders.push_back(::openat(tree.folders.back(), tree.part.constData(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(tree.folders.back(), 0);
        deep += part + u'/';
    }
    {
        const int fd = ::openat(tree.folders.back(), "page.html", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "deep", 4), 4);
        ::close(fd);
    }
    links += " <a href=\"" + deep.toUtf8() + "page.html\">d</a>";
    ASSERT_GT((root + deep).size(), PATH_MAX);
    ASSERT_TRUE(QDir().mkpath(root + "locked"));
    site.write("locked/page.html", "<title>Locked</title>locked");
    site.write("secret.html", "<title>Secret</title>secret");
    site.write("locked/report.pdf", "%PDF-1.4");
    links += " <a href=\"locked/page.html\">l</a> <a href=\"secret.html\">s</a> <a href=\"locked/report.pdf\">r</a>";
    site.write("index.html", links);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "secret.html").constData(), 0), 0);
    struct Unlock {
        QString folder;
        ~Unlock() { ::chmod(QFile::encodeName(folder).constData(), 0755); }
    } unlock{root + "locked"};

    Lines expected = {
        "$DIR/ | Indexed",
        "$DIR/bad%FF%FE.html | Indexed",
        "$DIR/caf%E9.html | Indexed",
        "$DIR/$DEEP/page.html | Error Opening Page: File name too long",
        "$DIR/locked/page.html | Error Opening Page: Permission denied",
        "$DIR/secret.html | Error Opening Page (the file cannot be opened: Permission denied)",
        "$DIR/locked/report.pdf | Error Opening Page (the document cannot be opened: Permission denied)",
    };
    const WithoutFilePrivileges unprivileged;
    // Where even this leaves the files readable, their rows are not looked at.
    const int opened = ::open(QFile::encodeName(root + "secret.html").constData(), O_RDONLY);
    const bool modesHold = opened < 0;
    if (opened >= 0) ::close(opened);
    if (!modesHold) expected.resize(4);

    const auto rowsWithReasons = [&] {
        Lines got;
        const CrawlQueue &queue = admin.queue();
        for (int n = 1; n <= queue.count(); ++n)
            got.push_back(QString(queue.row(n).address).replace(root, "$DIR/").replace(deep, "$DEEP/").toStdString() +
                          " | " + queue.statusWithReason(n).toStdString());
        return got;
    };
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead);
        pump = test::resetIndexerGlobals();
        g().wizard.startAddress = root + "index.html";
        admin.readAhead = ahead;
        run();
        Lines got = rowsWithReasons();
        if (!modesHold) got.resize(std::min<size_t>(got.size(), 4));
        EXPECT_EQ(got, expected);
        QStringList pages;
        for (const auto &p : g().index.pages)
            pages << p[IndexTable::Url].toString() + " " + p[IndexTable::Content].toString();
        EXPECT_EQ(pages, QStringList({"index.html home b c d l s r",
                                      "bad%FF%FE.html raw name page", "café.html latin link"}));
    }

    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead);
        pump = test::resetIndexerGlobals();
        g().wizard.startAddress = QStringLiteral("/proc/self/environ");
        admin.readAhead = ahead;
        run();
        EXPECT_EQ(rowsWithReasons(),
                  Lines{"/proc/self/environ | Error Opening Page (a file of the kernel's proc file system, not a page)"});
        EXPECT_EQ(g().index.count(), 0);
    }
}

// Symbolic links in a site on disk, to a folder and to files outside it and to a folder inside
// it. "This folder and below" goes by what a file really is: the pages outside end with the
// reason and leave nothing in the index. The other scopes follow the links.
TEST_F(Crawl, SymbolicLinksOutOfTheStartFolderAreOutsideThisFolderAndBelow) {
    const TempSite site;
    const QString &root = site.root;
    const auto write = [&](const QString &name, const QByteArray &text) { site.write(name, text); };
    ASSERT_TRUE(QDir().mkpath(root + "site/real") && QDir().mkpath(root + "outside"));
    write("site/index.html", "<title>Home</title>home <a href=\"etclink/secret.html\">e</a> "
                             "<a href=\"out.html\">o</a> <a href=\"inside/page.html\">i</a> "
                             "<a href=\"leak.txt\">t</a>");
    write("site/real/page.html", "<title>Inner</title>inner");
    write("outside/secret.html", "<title>S1</title>SECRET one");
    write("outside/other.html", "<title>S2</title>SECRET two");
    write("outside/notes.txt", "SECRET three");
    ASSERT_TRUE(QFile::link(root + "outside", root + "site/etclink"));
    ASSERT_TRUE(QFile::link(root + "outside/other.html", root + "site/out.html"));
    ASSERT_TRUE(QFile::link(root + "outside/notes.txt", root + "site/leak.txt"));
    ASSERT_TRUE(QFile::link(root + "site/real", root + "site/inside"));

    const auto outside = [](const char *real) {
        return std::string("Error Opening Page (its real path $DIR/outside/") + real + " is outside the start folder)";
    };
    struct Case { CrawlScope scope; bool readAhead; Lines rows; int secrets; };
    const Case cases[] = {
        {CrawlScope::ThisFolderAndBelow, true,
         {"$DIR/site/ | Indexed", "$DIR/site/etclink/secret.html | " + outside("secret.html"),
          "$DIR/site/out.html | " + outside("other.html"), "$DIR/site/inside/page.html | Indexed",
          "$DIR/site/leak.txt | " + outside("notes.txt")}, 0},
        {CrawlScope::ThisFolderAndBelow, false,
         {"$DIR/site/ | Indexed", "$DIR/site/etclink/secret.html | " + outside("secret.html"),
          "$DIR/site/out.html | " + outside("other.html"), "$DIR/site/inside/page.html | Indexed",
          "$DIR/site/leak.txt | " + outside("notes.txt")}, 0},
        {CrawlScope::AllPages, true,
         {"$DIR/site/ | Indexed", "$DIR/site/etclink/secret.html | Indexed", "$DIR/site/out.html | Indexed",
          "$DIR/site/inside/page.html | Indexed", "$DIR/site/leak.txt | Indexed"}, 3},
        {CrawlScope::ThisDomain, true,
         {"$DIR/site/ | Indexed", "$DIR/site/etclink/secret.html | Indexed", "$DIR/site/out.html | Indexed",
          "$DIR/site/inside/page.html | Indexed", "$DIR/site/leak.txt | Indexed"}, 3},
    };
    for (const Case &c : cases) {
        pump = test::resetIndexerGlobals();
        g().wizard.scope = c.scope;
        g().wizard.startAddress = root + "site/index.html";
        g().wizard.excludeList.clear();
        Crawler crawler;
        crawler.pumpIntervalMs = 0;
        crawler.readAhead = c.readAhead;
        crawler.Prepare();
        crawler.StartIndexing();
        Lines got;
        for (const auto &r : crawler.queue().rows())
            got.push_back(QString(r.address).replace(root, "$DIR/").toStdString() + " | " +
                          QString(r.status()).replace(root, "$DIR/").toStdString());
        EXPECT_EQ(got, c.rows) << int(c.scope) << c.readAhead;
        int secrets = 0;
        for (const auto &p : g().index.pages) secrets += p[IndexTable::Content].toString().contains("SECRET");
        EXPECT_EQ(secrets, c.secrets) << int(c.scope) << c.readAhead;
    }
}

// A search page this program wrote, linked from the site's pages (what it is for), is never
// indexed, in any scope, read ahead or in turn, as a page or as text, by any name: its row says
// so, none of its index becomes a record, and it is not among the files read (the new page may
// replace it). A page that only quotes the banner is a page like any other.
TEST_F(Crawl, SearchPagesThisProgramWroteAreNeverIndexed) {
    const TempSite site;
    QFile golden(QStringLiteral(QUILL_SOURCE_DIR "/tests/generator/golden/short_names.html"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray written = golden.readAll();
    site.write("index.html", "<title>Home</title>home <a href=\"search.html\">s</a> <a href=\"quote.html\">q</a> "
                             "<a href=\"same.html\">n</a> <a href=\"search.txt\">t</a>");
    site.write("search.html", written);
    site.write("search.txt", written);
    site.write("quote.html", "<title>Quote</title><pre>&lt;script language=JavaScript&gt;\n&lt;!--\n"
                             "//  Script generated by Quillmaze:\n//  End of Quillmaze script.</pre>");
    ASSERT_TRUE(QFile::link(site.root + "search.html", site.root + "same.html"));
    const std::string own = "search page written by Quillmaze, not indexed";
    const Lines expected = {"$DIR/ | Indexed", "$DIR/search.html | " + own, "$DIR/quote.html | Indexed",
                            "$DIR/same.html | " + own, "$DIR/search.txt | " + own};
    struct Case { CrawlScope scope; bool readAhead; };
    for (const Case c : {Case{CrawlScope::ThisDomain, true}, Case{CrawlScope::ThisFolderAndBelow, false},
                         Case{CrawlScope::AllPages, true}}) {
        pump = test::resetIndexerGlobals();
        g().wizard.scope = c.scope;
        g().wizard.startAddress = site.root + "index.html";
        Crawler crawler;
        crawler.pumpIntervalMs = 0;
        crawler.readAhead = c.readAhead;
        crawler.Prepare();
        crawler.StartIndexing();
        Lines got;
        for (const auto &r : crawler.queue().rows())
            got.push_back(QString(r.address).replace(site.root, "$DIR/").toStdString() + " | " + r.status().toStdString());
        EXPECT_EQ(got, expected) << int(c.scope);
        QStringList titles;
        for (const auto &p : g().index.pages) titles << p[IndexTable::Title].toString();
        EXPECT_EQ(titles, QStringList({"Home", "Quote"})) << int(c.scope);
        EXPECT_EQ(crawler.FilesRead(), QSet<QString>({site.root + "index.html", site.root + "quote.html"}));
    }

    // Chosen by name in a list of pages, it is not indexed either.
    pump = test::resetIndexerGlobals();
    g().wizard.method = IndexMethod::IndividualPages;
    g().flags.individualPages = true;
    g().wizard.pageList = {site.root + "search.html", site.root + "quote.html"};
    Crawler crawler;
    crawler.pumpIntervalMs = 0;
    crawler.Prepare();
    crawler.StartIndexing();
    ASSERT_EQ(crawler.queue().count(), 2);
    EXPECT_EQ(crawler.queue().row(1).status().toStdString(), own);
    EXPECT_EQ(g().index.count(), 1);
}

// A crawl looks up the real path of each folder once. A folder swapped for a link to the outside
// between two crawls is looked up anew by the second.
// A link a page writes is read as a browser reads it, its character references decoded; the
// name a file has on disk is its own, whatever text it holds. Each link reaches its file, and
// each record names it as it is.
TEST_F(Crawl, LinksAreDecodedFileNamesAreNot) {
    const TempSite site;
    // {the name on disk, the link to it as the home page writes it}
    const char *files[][2] = {
        {"a&lt;b.html", "a&amp;lt;b.html"},
        {"x&amp;y.html", "x&amp;amp;y.html"},
        {"c<d.html", "c&lt;d.html"},
        {"e&f.html", "e&#38;f.html"},
        {"g&h.html", "g&amp;h.html"},
    };
    QByteArray home = "<title>Home</title>";
    for (const auto &f : files) {
        site.write(QString::fromUtf8(f[0]), QByteArray("<title>") + f[0] + "</title>");
        home += QByteArray("<a href=\"") + f[1] + "\">x</a>";
    }
    site.write("index.html", home);
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative ? "relative links" : "absolute links");
        pump = test::resetIndexerGlobals();
        g().wizard.startAddress = site.root + "index.html";
        g().wizard.excludeList.clear();
        g().wizard.useRelativeLinks = relative;
        run();
        const std::string folder = relative ? "" : "$DIR/";
        Lines expectedRows = {"$DIR/ | Indexed"}, gotRows, expectedLinks = {folder + "index.html"}, gotLinks;
        for (const auto &f : files) {
            expectedRows.push_back(std::string("$DIR/") + f[0] + " | Indexed");
            expectedLinks.push_back(folder + f[0]);
        }
        const auto shown = [&](const QString &address) { return QString(address).replace(site.root, "$DIR/").toStdString(); };
        for (const auto &r : admin.queue().rows()) gotRows.push_back(shown(r.address) + " | " + r.status().toStdString());
        for (const auto &p : g().index.pages) gotLinks.push_back(shown(p[IndexTable::Url]));
        EXPECT_EQ(gotRows, expectedRows);
        EXPECT_EQ(gotLinks, expectedLinks);
    }
}

// A "?" written in a link to a file on disk begins the query the page gets, as a browser opens
// the file from file://: the file named before it is read, and its record links it as the link
// was written. One file reached with two queries, or without one, is one page. A file whose name
// holds a "?" is reached by its escape, and its link keeps it escaped. An image, listed by its
// name, is named so too.
TEST_F(Crawl, AQueryOfALinkOnDiskIsThePagesNotTheFilesName) {
    const TempSite site;
    ASSERT_TRUE(QDir(site.root).mkpath("docs"));
    site.write("index.html", "<title>Home</title><a href=\"second.html?q=1\">a</a> <a href=\"second.html?q=2\">b</a> "
                             "<a href=\"second.html\">c</a> <a href=\"index.html?path/Class.html\">d</a> "
                             "<a href=\"docs/?lang=en\">e</a> <a href=\"why%3F.html\">f</a> "
                             "<a href=\"my%20photo.jpg?v=2\">g</a>");
    site.write("second.html", "<title>Second</title>second");
    site.write("docs/index.html", "<title>Docs</title>docs");
    site.write("why?.html", "<title>Why</title>why");
    site.write("my photo.jpg", "\xFF\xD8\xFF");
    for (const bool ahead : {true, false}) {
        for (const bool relative : {true, false}) {
            SCOPED_TRACE(std::string(ahead ? "read ahead, " : "read in turn, ") + (relative ? "relative" : "absolute"));
            const auto [rows, links] = crawlFromDisk(site.root, site.root + "index.html", ahead, relative);
            EXPECT_EQ(rows, Lines({"$DIR/ | Indexed", "$DIR/second.html?q=1 | Indexed",
                                   "$DIR/second.html?q=2 | Skipped - Same File", "$DIR/second.html | Skipped - Same File",
                                   "$DIR/index.html?path/Class.html | Skipped - Same File",
                                   "$DIR/docs/?lang=en | Indexed", "$DIR/why%3F.html | Indexed",
                                   "$DIR/my%20photo.jpg?v=2 | Indexed"}));
            const std::string folder = relative ? "" : "$DIR/";
            EXPECT_EQ(links, Lines({folder + "index.html | Home", folder + "second.html?q=1 | Second",
                                    folder + "docs/index.html?lang=en | Docs", folder + "why%3F.html | Why",
                                    folder + "my photo.jpg?v=2 | my photo.jpg"}));
        }
    }
}

// wget -m saves a page it reached by a query under its whole address and links it so: where a
// file on disk has the whole name, query and all, that file is the page, stored and linked with
// its "?" escaped. Only where none has does the "?" begin the query of the file named before it.
TEST_F(Crawl, AFileNamedWithItsQueryIsThePage) {
    const TempSite site;
    // {the link the home page writes, the file written for it (null: none), the row's status,
    // the record's link relative to the start folder (null: none), its title}
    struct Case { const char *link, *file, *status, *stored, *title; };
    const Case cases[] = {
        {"forum.php?t=1&amp;s=1", "forum.php?t=1&s=1", "Indexed", "forum.php%3Ft=1&s=1", "Forum one"},
        {"index.php?page=2", "index.php?page=2", "Indexed", "index.php%3Fpage=2", "Page two"},
        {"index.php", "index.php", "Indexed", "index.php", "Page one"},
        {"second.html?q=1", "second.html", "Indexed", "second.html?q=1", "Second"},
        // No file of that name: the page of index.php, read already.
        {"index.php?page=3", nullptr, "Skipped - Same File", nullptr, nullptr},
    };
    QByteArray home = "<title>Home</title>";
    for (const Case &c : cases) {
        home += QByteArray("<a href=\"") + c.link + "\">x</a> ";
        if (c.file) site.write(QString::fromUtf8(c.file), QByteArray("<title>") + c.title + "</title>text");
    }
    site.write("index.html", home);
    for (const bool ahead : {true, false}) {
        for (const bool relative : {true, false}) {
            SCOPED_TRACE(std::string(ahead ? "read ahead, " : "read in turn, ") + (relative ? "relative" : "absolute"));
            const auto [rows, links] = crawlFromDisk(site.root, site.root + "index.html", ahead, relative);
            const std::string folder = relative ? "" : "$DIR/";
            Lines expectedRows = {"$DIR/ | Indexed"}, expectedLinks = {folder + "index.html | Home"};
            for (const Case &c : cases) {
                expectedRows.push_back("$DIR/" + QString::fromUtf8(c.link).replace("&amp;", "&").toStdString() + " | " + c.status);
                if (c.stored) expectedLinks.push_back(folder + c.stored + " | " + c.title);
            }
            EXPECT_EQ(rows, expectedRows);
            EXPECT_EQ(links, expectedLinks);
        }
    }
}

// wget -m -k writes a link to a file saved under its query, whose answer was no HTML page, with
// the "?" escaped ("news.php%3Fpage=2" for the file "news.php?page=2"): the link names that file,
// of the type before its "?" (.php, .html), and is read; where no such file is, the link still
// gets its row.
TEST_F(Crawl, ALinkWithAnEscapedQueryNamesTheFileThatHoldsIt) {
    const TempSite site;
    site.write("index.html", "<title>Home</title><a href=\"news.php%3Fpage=2\">n</a> "
                             "<a href=\"list.html%3Fpage=2\">l</a> <a href=\"forum.php%3Ft=12&amp;s=1\">f</a> "
                             "<a href=\"gone.php%3Fpage=9\">g</a>");
    site.write("news.php?page=2", "<title>News two</title>newsword");
    site.write("list.html?page=2", "<title>List two</title>listword");
    site.write("forum.php?t=12&s=1", "<title>Forum</title>forumword");
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        const auto [rows, links] = crawlFromDisk(site.root, site.root + "index.html", ahead, true);
        EXPECT_EQ(rows, Lines({"$DIR/ | Indexed", "$DIR/news.php%3Fpage=2 | Indexed", "$DIR/list.html%3Fpage=2 | Indexed",
                               "$DIR/forum.php%3Ft=12&s=1 | Indexed", "$DIR/gone.php%3Fpage=9 | Error Opening Page"}));
        EXPECT_EQ(links, Lines({"index.html | Home", "news.php%3Fpage=2 | News two", "list.html%3Fpage=2 | List two",
                                "forum.php%3Ft=12&s=1 | Forum"}));
    }
}

// A file on disk has no Content-Type: one whose name gives no type, with no extension or a
// script's (download.php?id=1, as wget -m saves a download script's answers), is read by its
// bytes as an answer of no type is. A PDF or an office document goes to its reader, a page or a
// text is read as today, links and all; a picture, an archive, a program and a document the
// readers leave out end with their row, and nothing of their bytes is indexed. A page's own
// markup (.htm) is read as its name says, a control character and all.
TEST_F(Crawl, AFileWhoseNameGivesNoTypeIsReadByItsBytes) {
    const auto fixture = [](const char *name) {
        QFile f(QStringLiteral(QUILL_TEST_DIR "/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const TempSite site;
    ASSERT_TRUE(QDir(site.root).mkpath("files"));
    const char *const noOffice = "Error Opening Page (its bytes are %1: Application Files are not indexed)";
    const struct {
        const char *file;
        QByteArray bytes;
        const char *status;  // with office files indexed
        const char *document;  // what a document is, which without them its row names; else null
        const char *word;    // a word of its record
    } files[] = {
        {"download.php?id=1", fixture("http_site/report.pdf"), "Indexed", "a PDF document", "Quarterly"},
        {"download.php?id=6", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10) + QByteArray(40, '\0') + "zipword",
         "Error Opening Page (its bytes are application/zip, which is not indexed)", nullptr, nullptr},
        {"files/report", fixture("fixtures/docs/paper.pdf"), "Indexed", "a PDF document", "Hello"},
        {"files/letter", fixture("fixtures/docs/report.docx"), "Indexed", "a Word document", "Header"},
        {"files/draft", fixture("fixtures/docs/notes.odt"),
         "Error Opening Page (its bytes are an OpenDocument text: odt is not in the Application Files list)",
         "an OpenDocument text", nullptr},
        {"files/photo", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01", 20) + "pixelword",
         "Error Opening Page (its bytes are image/png, which is not indexed)", nullptr, nullptr},
        {"files/program", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10) + " elfword",
         "Error Opening Page (its bytes are application/octet-stream, which is not indexed)", nullptr, nullptr},
        {"files/notes", "Plain notes words", "Indexed", nullptr, "notes"},
        {"page.php", "<title>Php page</title>phpword <a href=\"more\">m</a>", "Indexed", nullptr, "phpword"},
        // Bytes that would be no text by their look, in a file named as a page.
        {"dos.htm", "dosword <b>bold</b>\r\n\x1A", "Indexed", nullptr, "dosword"},
        {"more", "<html><title>More</title>moreword</html>", "Indexed", nullptr, "moreword"},  // linked by page.php
    };
    QByteArray home = "<title>Home</title>";
    for (const auto &f : files) {
        ASSERT_FALSE(f.bytes.isEmpty()) << f.file;
        site.write(QString::fromUtf8(f.file), f.bytes);
        if (QByteArrayView(f.file) != "more") home += QByteArray("<a href=\"") + f.file + "\">x</a> ";
    }
    site.write("index.html", home);
    for (const bool office : {true, false}) {
        for (const bool ahead : {true, false}) {
            SCOPED_TRACE(std::string(office ? "office files indexed, " : "office files not indexed, ") +
                         (ahead ? "read ahead" : "read in turn"));
            pump = test::resetIndexerGlobals();
            g().fileTypes.officeExtensions = QStringLiteral("pdf doc docx");
            g().fileTypes.indexOfficeFiles = office;
            g().wizard.startAddress = site.root + "index.html";
            g().wizard.excludeList.clear();
            admin.readAhead = ahead;
            run();
            Lines expected = {"$DIR/ | Indexed"}, expectedWords = {"index.html | Home"};
            for (const auto &f : files) {
                const bool read = f.word && (office || !f.document);
                const QString status = office || !f.document ? QString::fromUtf8(f.status) : QString::fromUtf8(noOffice).arg(f.document);
                expected.push_back("$DIR/" + std::string(f.file) + " | " + status.toStdString());
                if (read) expectedWords.push_back(QString::fromUtf8(f.file).replace("?", "%3F").toStdString() + " | " + f.word);
            }
            Lines got, words;
            for (const auto &r : admin.queue().rows())
                got.push_back(QString(r.address).replace(site.root, "$DIR/").toStdString() + " | " + r.status().toStdString());
            EXPECT_EQ(got, expected);
            for (const auto &p : g().index.pages) {
                const QString url = p[IndexTable::Url].toString(), text = p[IndexTable::Content].toString();
                for (const char *bytes : {"%PDF", "endobj", "PK", "IHDR", "pixelword", "zipword", "ELF", "elfword"})
                    EXPECT_FALSE(text.contains(QLatin1String(bytes))) << url.toStdString() << ": " << bytes;
                QString word = QStringLiteral("Home"), shown = p[IndexTable::Title].toString();
                if (url != QLatin1String("index.html")) {
                    const auto f = std::find_if(std::begin(files), std::end(files), [&](const auto &f) {
                        return QString::fromUtf8(f.file).replace("?", "%3F") == url;
                    });
                    word = f == std::end(files) ? QString() : QString::fromUtf8(f->word);
                    shown = text;
                }
                words.push_back(url.toStdString() + " | " + (!word.isEmpty() && shown.contains(word) ? word : shown.left(40)).toStdString());
            }
            EXPECT_EQ(words, expectedWords);
            EXPECT_TRUE(QDir(os::WorkFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        }
    }
}

// A <base href> that is no whole address, on a page on disk, is read against the page's own
// folder, as over the web and as a browser reads a file's base: the links under it are followed.
TEST_F(Crawl, ARelativeBaseOnDiskIsReadAgainstThePagesFolder) {
    const TempSite site;
    const struct {
        const char *page, *base, *link, *target;
    } cases[] = {
        {"a/one.html", "./", "x.html", "a/x.html"},
        {"b/two.html", "sub/", "y.html", "b/sub/y.html"},
        {"c/three.html", "sub2/", "z.html", "c/sub2/z.html"},
        {"d/four.html", "./sub3/index.htm", "w.html", "d/sub3/w.html"},
        {"e/f/five.html", "../", "v.html", "e/v.html"},
    };
    QByteArray home = "<title>Home</title>";
    Lines expected = {"$DIR/ | Indexed"};
    for (const auto &c : cases) {
        for (const char *file : {c.page, c.target}) ASSERT_TRUE(QDir(site.root).mkpath(QFileInfo(file).path()));
        home += QByteArray("<a href=\"") + c.page + "\">x</a> ";
        site.write(QString::fromUtf8(c.page),
                   QByteArray("<html><head><base href=\"") + c.base + "\"><title>B</title></head><a href=\"" + c.link + "\">l</a>");
        site.write(QString::fromUtf8(c.target), "<title>T</title>target");
        expected.push_back("$DIR/" + std::string(c.page) + " | Indexed");
    }
    for (const auto &c : cases) expected.push_back("$DIR/" + std::string(c.target) + " | Indexed");
    site.write("index.html", home);
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        EXPECT_EQ(crawlFromDisk(site.root, site.root + "index.html", ahead, true).rows, expected);
    }
}

// A link of a query alone ("?page=2") is the page's own path with that query, from disk as over
// the web, and the rule for a "?" on disk then reads it: on news.php it names "news.php?page=2",
// the file wget -m saved that page as; on that page "?page=3" names "news.php?page=3", which no
// file has: news.php itself, read already. On the page of the top folder it names that folder's
// page with the query, "index.html?page=2". A link of a fragment alone is the page itself.
TEST_F(Crawl, ALinkOfAQueryAloneIsThePagesOwnPathWithThatQuery) {
    const TempSite site;
    site.write("index.html", "<title>Home</title><a href=\"news.php\">n</a> <a href=\"?page=2\">2</a> "
                             "<a href=\"#top\">t</a>");
    site.write("index.html?page=2", "<title>Home two</title>hometwo");
    site.write("news.php", "<title>News</title><a href=\"?page=2\">2</a>");
    site.write("news.php?page=2", "<title>News two</title><a href=\"?page=3\">3</a> <a href=\"?page=2#x\">2</a>");
    for (const bool ahead : {true, false}) {
        for (const bool relative : {true, false}) {
            SCOPED_TRACE(std::string(ahead ? "read ahead, " : "read in turn, ") + (relative ? "relative" : "absolute"));
            const auto [rows, links] = crawlFromDisk(site.root, site.root + "index.html", ahead, relative);
            EXPECT_EQ(rows, Lines({"$DIR/ | Indexed", "$DIR/news.php | Indexed", "$DIR/?page=2 | Indexed",
                                   "$DIR/news.php?page=2 | Indexed", "$DIR/news.php?page=3 | Skipped - Same File"}));
            const std::string folder = relative ? "" : "$DIR/";
            EXPECT_EQ(links, Lines({folder + "index.html | Home", folder + "news.php | News",
                                    folder + "index.html%3Fpage=2 | Home two",
                                    folder + "news.php%3Fpage=2 | News two"}));
        }
    }
}

// wget -m saves the page of a folder reached by a query as the folder's default file with that
// query ("blog/index.html?paged=2"): a link to the folder with the query ("./?paged=2",
// "blog/?paged=2", "/?p=1", which on disk names the page's own folder) is that file, with its own
// text, by whatever name [DefaultFile] gives a folder's page. Where no file has that name the
// "?" begins the query of the folder's page, read already. With no default file a folder names
// no file, with a query or without.
TEST_F(Crawl, AFolderLinkWithAQueryIsItsDefaultFileWithThatQuery) {
    for (const QString name : {"index.html", "home.htm", ""}) {
        SCOPED_TRACE(name.isEmpty() ? std::string("void") : name.toStdString());
        const TempSite site;
        ASSERT_TRUE(QDir(site.root).mkpath("blog"));
        const QString file = name.isEmpty() ? QStringLiteral("index.html") : name;
        site.write(file, "<title>Home</title><a href=\"blog/\">b</a> <a href=\"blog/?paged=2\">2</a> "
                         "<a href=\"/?p=1\">p</a>");
        site.write(file + "?p=1", "<title>Post one</title>postword");
        site.write("blog/" + file,
                   "<title>Blog</title>blogword <a href=\"./?paged=2\">2</a> <a href=\"./?paged=3\">3</a>");
        site.write("blog/" + file + "?paged=2", "<title>Blog two</title>pagetwo");
        for (const bool ahead : {true, false}) {
            SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
            const auto [rows, links] = crawlFromDisk(site.root, site.root + file, ahead, true, name);
            Lines content;
            for (const auto &p : g().index.pages) content.push_back(p[IndexTable::Content].toString().toStdString());
            if (name.isEmpty()) {
                EXPECT_EQ(rows, Lines({"$DIR/index.html | Indexed",
                                       "$DIR/blog/ | Error Opening Page (a folder, not a file)",
                                       "$DIR/blog/?paged=2 | Error Opening Page (a folder, not a file)",
                                       "$DIR/?p=1 | Error Opening Page (a folder, not a file)"}));
                continue;
            }
            EXPECT_EQ(rows, Lines({"$DIR/ | Indexed", "$DIR/blog/ | Indexed", "$DIR/blog/?paged=2 | Indexed",
                                   "$DIR/?p=1 | Indexed", "$DIR/blog/?paged=3 | Skipped - Same File"}));
            const std::string f = file.toStdString();
            EXPECT_EQ(links, Lines({f + " | Home", "blog/" + f + " | Blog", "blog/" + f + "%3Fpaged=2 | Blog two",
                                    f + "%3Fp=1 | Post one"}));
            EXPECT_EQ(content, Lines({"b 2 p", "blogword 2 3", "pagetwo", "postword"}));
        }
    }
}

// A site saved in a folder whose name holds a literal "%XX" ("Site%20Backup", as a browser saves
// an address), with folders named so below it reached by their links ("pct%2541/" for "pct%41",
// "lit%25E9/" for "lit%E9"): each page's links are read against the folder of the file read, as
// the disk names it, in every scope, and each page is stored relative to the start folder.
TEST_F(Crawl, AFolderNamedWithALiteralEscapeKeepsItsPagesLinks) {
    const TempSite site;
    for (const char *folder : {"Site%20Backup/pct%41", "Site%20Backup/lit%E9"}) ASSERT_TRUE(QDir(site.root).mkpath(folder));
    site.write("Site%20Backup/index.html", "<title>Home</title><a href=\"about.html\">a</a> "
                                           "<a href=\"pct%2541/\">p</a> <a href=\"lit%25E9/page.html\">l</a>");
    site.write("Site%20Backup/about.html", "<title>About</title>about");
    site.write("Site%20Backup/pct%41/index.html", "<title>Pct</title><a href=\"deep.html\">d</a>");
    site.write("Site%20Backup/pct%41/deep.html", "<title>Deep</title><a href=\"../about.html\">up</a>");
    site.write("Site%20Backup/lit%E9/page.html", "<title>Lit</title>lit");
    const QString start = site.root + "Site%2520Backup/";
    for (const CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::ThisFolderAndBelow, CrawlScope::AllPages}) {
        for (const bool relative : {true, false}) {
            SCOPED_TRACE(std::to_string(int(scope)) + (relative ? " relative" : " absolute"));
            pump = test::resetIndexerGlobals();
            g().wizard.scope = scope;
            g().wizard.startAddress = site.root + "Site%20Backup/index.html";
            g().wizard.excludeList.clear();
            g().wizard.useRelativeLinks = relative;
            run();
            Lines rows, links;
            for (const auto &r : admin.queue().rows())
                rows.push_back(QString(r.address).replace(start, "$START/").toStdString() + " | " + r.status().toStdString());
            for (const auto &p : g().index.pages)
                links.push_back(QString(p[IndexTable::Url]).replace(site.root, "$DIR/").toStdString() + " | " +
                                p[IndexTable::Title].toString().toStdString());
            EXPECT_EQ(rows, Lines({"$START/ | Indexed", "$START/about.html | Indexed", "$START/pct%2541/ | Indexed",
                                   "$START/lit%25E9/page.html | Indexed", "$START/pct%2541/deep.html | Indexed"}));
            // A "%" of a name that reads as an escape is stored as "%25", any other as it is.
            const std::string folder = relative ? "" : "$DIR/Site%20Backup/";
            EXPECT_EQ(links, Lines({folder + "index.html | Home", folder + "about.html | About",
                                    folder + "pct%41/index.html | Pct", folder + "lit%25E9/page.html | Lit",
                                    folder + "pct%41/deep.html | Deep"}));
        }
    }
}

// A disk tells names apart by their letter case: the stub "FAQ.html" that links the real
// "faq.html" (the HTTP tests serve the same folder) is one page and the FAQ another; a third
// spelling that no file has is missing, not a page listed already.
TEST_F(Crawl, NamesThatDifferOnlyInLetterCaseAreTwoPages) {
    const QString folder = QStringLiteral(QUILL_FIXTURE_DIR "/http_site/case/");
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead);
        pump = test::resetIndexerGlobals();
        g().wizard.startAddress = folder + "index.html";
        admin.readAhead = ahead;
        run();
        Lines got;
        for (const auto &r : admin.queue().rows())
            got.push_back(QString(r.address).replace(folder, "$DIR/").toStdString() + " | " + r.status().toStdString());
        EXPECT_EQ(got, Lines({"$DIR/ | Indexed", "$DIR/FAQ.html | Indexed", "$DIR/faq.html | Indexed",
                              "$DIR/Faq.html | Error Opening Page"}));
        QStringList pages;
        for (const auto &p : g().index.pages) pages << p[IndexTable::Url].toString() + " " + p[IndexTable::Title].toString();
        EXPECT_EQ(pages, QStringList({"index.html Manual", "FAQ.html FAQ stub", "faq.html FAQ"}));
    }
}

// The file-type lists are matched in their letter case: a link whose extension a list holds in
// another case (as sites made on Windows write them) is not read, but it gets its row, which
// says why. An extension no list holds in any case is passed over as before.
TEST_F(Crawl, ALinkWhoseTypeIsListedInAnotherCaseGetsItsRow) {
    const TempSite site;
    site.write("index.html", "<title>Home</title><a href=\"INDEX.HTM\">1</a><a href=\"Mixed.Htm\">2</a>"
                             "<a href=\"README.TXT\">3</a><a href=\"SCAN0001.PDF\">4</a><a href=\"FOO.XYZ\">5</a>"
                             "<a href=\"page.htm\">6</a><a href=\"INDEX.HTM#top\">7</a>");
    for (const char *name : {"INDEX.HTM", "Mixed.Htm", "README.TXT", "page.htm", "FOO.XYZ"})
        site.write(name, "<title>T</title>text");
    site.write("SCAN0001.PDF", "%PDF-1.4");
    const std::string why = " is not indexed; file types are matched in their case)";
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read in turn");
        const auto [rows, links] = crawlFromDisk(site.root, site.root + "index.html", ahead, true);
        EXPECT_EQ(rows, Lines({"$DIR/ | Indexed", "$DIR/INDEX.HTM | Error Opening Page (the file type .HTM" + why,
                               "$DIR/Mixed.Htm | Error Opening Page (the file type .Htm" + why,
                               "$DIR/README.TXT | Error Opening Page (the file type .TXT" + why,
                               "$DIR/SCAN0001.PDF | Error Opening Page (the file type .PDF" + why,
                               "$DIR/page.htm | Indexed"}));
        EXPECT_EQ(links, Lines({"index.html | Home", "page.htm | T"}));
        QStringList icons;
        for (const auto &r : admin.queue().rows()) icons << r.iconKey;
        EXPECT_EQ(icons, QStringList({"tick", "cross", "cross", "x.txt-cross", "x.pdf-cross", "tick"}));
    }
}

TEST_F(Crawl, AFolderSwappedForALinkBetweenCrawlsIsLookedUpAnew) {
    const TempSite site;
    const QString &root = site.root;
    const auto write = [&](const QString &name, const QByteArray &text) { site.write(name, text); };
    ASSERT_TRUE(QDir().mkpath(root + "site/sub") && QDir().mkpath(root + "outside"));
    // The page in the folder is the third: it is read ahead while the second is indexed.
    write("site/index.html", "<title>Home</title>home <a href=\"a.html\">a</a> <a href=\"sub/page.html\">p</a>");
    write("site/a.html", "<title>A</title>a");
    write("site/sub/page.html", "<title>Inner</title>inner");
    write("outside/page.html", "<title>Secret</title>SECRET");
    for (const bool readAhead : {true, false}) {
        // One crawler for both crawls, as the window keeps one.
        Crawler crawler;
        crawler.pumpIntervalMs = 0;
        crawler.readAhead = readAhead;
        for (const bool swapped : {false, true}) {
            if (swapped) {
                ASSERT_TRUE(QDir(root + "site/sub").removeRecursively());
                ASSERT_TRUE(QFile::link(root + "outside", root + "site/sub"));
            }
            pump = test::resetIndexerGlobals();
            g().wizard.scope = CrawlScope::ThisFolderAndBelow;
            g().wizard.startAddress = root + "site/index.html";
            g().wizard.excludeList.clear();
            crawler.Prepare();
            crawler.StartIndexing();
            ASSERT_EQ(crawler.queue().count(), 3);
            const QString status = QString(crawler.queue().row(3).status()).replace(root, "$DIR/");
            EXPECT_EQ(status, swapped ? "Error Opening Page (its real path $DIR/outside/page.html is outside "
                                        "the start folder)"
                                      : "Indexed")
                << readAhead;
            if (swapped) {
                ASSERT_TRUE(QFile::remove(root + "site/sub"));
                ASSERT_TRUE(QDir().mkpath(root + "site/sub"));
                write("site/sub/page.html", "<title>Inner</title>inner");
            }
        }
    }
}

TEST_F(Crawl, PagesReadAheadEndAsPagesReadInTurn) {
    // Pages from disk are read and parsed ahead on other threads. A generated site of some
    // hundred pages, more than are ever held at once, with large pages that fill what may be
    // held, BASE HREF, robots META, links to missing pages and fragments; and the fixture site
    // in every scope and as chosen pages. Each crawl's rows, reasons and records are those of the
    // same crawl reading every page in its turn.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/gen/";
    constexpr int kPages = 240;
    for (int i = 0; i < kPages; ++i) {
        const QString folder = root + QString("d%1/").arg(i % 7);
        QDir().mkpath(folder);
        QByteArray html = "<html><head><title>Page " + QByteArray::number(i) + "</title>";
        if (i % 31 == 5) html += "<meta name=\"robots\" content=\"noindex\">";
        if (i % 37 == 6) html += "<meta name=\"robots\" content=\"nofollow\">";
        if (i % 23 == 7) html += "<base href=\"" + QFile::encodeName(root) + "d0/\">";
        html += "</head><body><p>Words of page " + QByteArray::number(i) + " &amp; more.</p>";
        if (i % 60 == 11) html += QByteArray(6 * 1024 * 1024, 'w') + ' ';  // beyond what is held at once
        for (const int t : {i + 1, i * 7 + 3, i * 13 + 5, kPages - 1 - i, i + 400})
            html += "<a href=\"../d" + QByteArray::number(t % 7) + "/p" + QByteArray::number(t) + ".html#s\">" +
                    QByteArray::number(t) + "</a> ";
        html += "<a href=\"#top\">top</a></body></html>";
        QFile f(folder + QString("p%1.html").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(html) == html.size());
    }
    struct Case { const char *name; QString start; CrawlScope scope; IndexMethod method; };
    const Case cases[] = {
        {"generated", root + "d0/p0.html", CrawlScope::ThisDomain, IndexMethod::WholeSite},
        {"this domain", site + "index.html", CrawlScope::ThisDomain, IndexMethod::WholeSite},
        {"folder", site + "docs/guide.html", CrawlScope::ThisFolderAndBelow, IndexMethod::WholeSite},
        {"all pages", site + "index.html", CrawlScope::AllPages, IndexMethod::WholeSite},
        {"chosen pages", {}, CrawlScope::ThisDomain, IndexMethod::IndividualPages},
    };
    for (const Case &c : cases) {
        Globals &gl = g();
        gl.wizard.startAddress = c.start;
        gl.wizard.scope = c.scope;
        gl.wizard.method = c.method;
        gl.flags.individualPages = c.method == IndexMethod::IndividualPages;
        gl.wizard.pageList = {site + "about.html", site + "missing.html", site + "nofollow.html", site + "latin.html"};
        Lines got[2];
        for (const bool ahead : {false, true}) {
            admin.readAhead = ahead;
            run();
            got[ahead] = rows();
            for (int n = 1; n <= admin.queue().count(); ++n)
                got[ahead].push_back(std::to_string(n) + ": " + admin.queue().reason(n).toStdString());
            for (const std::string &r : records()) got[ahead].push_back(r);
        }
        EXPECT_EQ(got[true], got[false]) << c.name;
        if (c.name == std::string("generated")) {
            EXPECT_GT(admin.queue().count(), 200);
        }
    }
}

namespace {

// The threads of this process.
int threadsNow() {
    int n = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// The threads of the process once those on their way out are gone: a thread that has been told
// to end may still be listed for a moment on a busy machine. At most a few seconds.
int threadsOnceSettledTo(int expected) {
    for (int i = 0; i < 300 && threadsNow() > expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return threadsNow();
}

// Holds the reading thread that begins the page at `path` until let go (or some seconds pass, so
// a failing test cannot hang), and says when one has begun it.
struct HeldPage {
    explicit HeldPage(const QString &path) {
        LocalReadAhead::onPageBegun = [this, path](const QString &p) {
            if (p != path) return;
            std::unique_lock<std::mutex> lock(mutex);
            begun = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return letGo; });
        };
    }
    ~HeldPage() {
        release();
        LocalReadAhead::onPageBegun = nullptr;
    }
    bool waitUntilBegun() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return begun; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool begun = false, letGo = false;
};

}  // namespace

TEST_F(Crawl, ReadAheadThreadsEndWithTheCrawl) {
    // The threads pages are read ahead on, and the buffers each keeps from page to page, do not
    // outlive the crawl; a second crawl makes them again and reads ahead as the first did.
    const int before = threadsNow();
    for (int crawl = 0; crawl < 2; ++crawl) {
        run();
        EXPECT_EQ(rows(), kDomainRows) << crawl;
        EXPECT_EQ(threadsOnceSettledTo(before), before) << crawl;
    }
}

TEST_F(Crawl, ReadAheadPageLetGoStaysCountedWhileAThreadHoldsIt) {
    // A page let go of while a thread reads it still holds its memory: its bytes count against
    // the bound on what is held until the thread has let it go, so a skip cannot pass the bound.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.path() + "/small.html", big1 = dir.path() + "/big1.html", big2 = dir.path() + "/big2.html";
    writeFile(small, "<p>small</p>");
    for (const QString &big : {big1, big2}) {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(40 * 1024 * 1024));  // sparse: nothing is written
    }
    const qint64 maxBytes = 100 * 1024 * 1024;
    const ParseSettings settings = ParseSettings::Current();
    HeldPage held(big1);
    LocalReadAhead ahead;
    ASSERT_TRUE(ahead.start({1, "small", small}, settings, maxBytes));
    ASSERT_TRUE(ahead.start({2, "big1", big1}, settings, maxBytes));
    ahead.flush();
    ASSERT_TRUE(held.waitUntilBegun());
    ahead.prune([](int row, const QString &) { return row != 2; });  // skipped while read
    EXPECT_EQ(ahead.heldBytes(), 12 + 40 * 1024 * 1024);
    EXPECT_FALSE(ahead.start({3, "big2", big2}, settings, maxBytes));

    held.release();
    for (int i = 0; i < 1000 && ahead.heldBytes() > 12; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ahead.heldBytes(), 12);
    EXPECT_TRUE(ahead.start({3, "big2", big2}, settings, maxBytes));
    ahead.clear();
    // A thread may be reading the big page as it is cleared: it counts until that thread is done.
    for (int i = 0; i < 1000 && ahead.heldBytes() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ahead.heldBytes(), 0);
}

TEST_F(Crawl, StopWhileWaitingForAPageReadAhead) {
    // Stop pressed while the crawl waits for a large page read ahead: the page is given up, not
    // read and decoded again on the crawl's thread; it ends as a page whose reading was cut short.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/";
    writeFile(root + "index.html", "<title>Home</title><a href=\"first.html\">f</a> <a href=\"big.html\">b</a> <a href=\"after.html\">a</a>");
    writeFile(root + "first.html", "<title>First</title>");
    writeFile(root + "big.html", "<title>Big</title>" + QByteArray(6 * 1024 * 1024, 'w'));
    writeFile(root + "after.html", "<title>After</title>");
    g().wizard.startAddress = root + "index.html";
    HeldPage held(root + "big.html");
    int pumpsSinceStop = -1;
    pump->onPump = [&](int) {
        const auto &q = admin.queue();
        if (q.count() >= 3 && q.row(3).status() == "Retrieving ..." && !g().flags.stopIndexing) {
            admin.StopNow();
            pumpsSinceStop = 0;
        } else if (pumpsSinceStop >= 0 && ++pumpsSinceStop == 1) {
            held.release();  // the crawl is waiting for the page, and gives up on it after this
        }
    };
    run();
    const QStringList statuses = {"Indexed", "Indexed", "Skipped", "To Be Indexed"};
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(admin.queue().row(n).status(), statuses[n - 1]) << n;
    EXPECT_EQ(g().index.count(), 2);
    EXPECT_TRUE(admin.pageText().isEmpty()) << "read on the crawl's thread";
}

TEST_F(Crawl, AReadingThreadThatThrowsFailsOnlyItsPage) {
    // A page whose reading throws on a reading thread (memory running out while a large page is
    // parsed) fails with the reason; the crawl goes on, and the thread reads the pages after it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + "/";
    writeFile(root + "index.html",
              "<title>Home</title><a href=\"first.html\">f</a> <a href=\"big.html\">b</a> <a href=\"after.html\">a</a>");
    writeFile(root + "first.html", "<title>First</title>");
    // Larger than a page the crawl reads itself when no thread has begun it: read on a thread.
    writeFile(root + "big.html", "<title>Big</title>" + QByteArray(6 * 1024 * 1024, 'w'));
    writeFile(root + "after.html", "<title>After</title><a href=\"last.html\">l</a>");
    writeFile(root + "last.html", "<title>Last</title>");
    g().wizard.startAddress = root + "index.html";
    std::atomic<int> thrown{0};
    LocalReadAhead::onPageBegun = [&](const QString &p) {
        if (p != root + "big.html") return;
        ++thrown;
        throw std::bad_alloc();
    };
    run();
    LocalReadAhead::onPageBegun = nullptr;
    EXPECT_EQ(thrown, 1);
    const QStringList statuses = {"Indexed", "Indexed", "Error Opening Page (there was not enough memory to read it)",
                                  "Indexed", "Indexed"};
    ASSERT_EQ(admin.queue().count(), 5);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(admin.queue().row(n).status(), statuses[n - 1]) << n;
    ASSERT_EQ(g().index.count(), 4);
    EXPECT_EQ(g().index.page(4)[IndexTable::Title], "Last");
}
