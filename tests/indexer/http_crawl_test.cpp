// Whole-site crawls over HTTP against the fixture server: the queue rows and IndexTable after a
// run, the user agent the server saw, Stop, Back and closing during a request, and what the
// converters a crawl starts inherit of it. Sites served as real ones are, by nginx: one moved to
// https and to its "www." name, one behind a front controller, one whose top folder redirects.
#include <gtest/gtest.h>

#include "DescriptorLister.h"
#include "FixtureServer.h"
#include "NginxServer.h"
#include "TinyProxy.h"
#include "indexer/Crawler.h"
#include "indexer/CurlHttpClient.h"
#include "indexer/HttpControl.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace quill;

namespace {

using test::setOption;

// What a crawl of a fixture site left: its rows as {path, status, reason}, and how often the
// server was asked for each path.
struct CrawlRun {
    QList<QStringList> rows;
    QMap<QString, int> asked;
};

class HttpCrawl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        resetGlobals();
        installHttpPort();
        setOption(QStringLiteral("TransferTimeout"), 1);
        setOption(QStringLiteral("UserAgent"), QStringLiteral("QuillCrawl/2.0"));
        FileTypeSettings &ft = g().fileTypes;
        ft.htmlExtensions = QStringLiteral("html htm");
        ft.textExtensions = QStringLiteral("txt");
        ft.officeExtensions = QStringLiteral("pdf doc docx");
        ft.imageExtensions = QStringLiteral("jpg gif png");
        ft.indexHtmlFiles = ft.indexTextFiles = ft.indexOfficeFiles = ft.indexImageFiles = true;
        g().wizard.method = IndexMethod::WholeSite;
        g().wizard.startAddress = server.url(QStringLiteral("/index.html"));
        g().wizard.useRelativeLinks = false;
    }
    void TearDown() override {
        setOption(QStringLiteral("TransferTimeout"), {});
        setOption(QStringLiteral("UserAgent"), {});
    }

    // Rows as {path, status}, the server's address cut off.
    QList<QStringList> rows() const {
        QList<QStringList> out;
        for (const auto &r : IndexAdmin().queue().rows())
            out.append({QString(r.address).remove(server.url(QString())), r.status()});
        return out;
    }
    // The rows of the crawl just run as {path, status}, each with what `fromRecord` adds from the
    // title and content of its record, for a row that has one (n counts the rows from 1).
    QList<QStringList> rowsWithRecords(
        const std::function<void(QStringList &row, int n, const QString &title, const QString &content)> &fromRecord) const {
        QList<QStringList> out;
        const CrawlQueue &queue = IndexAdmin().queue();
        for (int n = 1; n <= queue.count(); ++n) {
            const QString address = queue.row(n).address;
            QStringList row = {QString(address).remove(server.url(QString())), queue.row(n).status()};
            for (const auto &p : g().index.pages)
                if (p[IndexTable::Url] == address) fromRecord(row, n, p[IndexTable::Title], p[IndexTable::Content]);
            out.append(row);
        }
        return out;
    }
    QStringList iconKeys() const {
        QStringList out;
        for (const auto &r : IndexAdmin().queue().rows()) out.append(r.iconKey);
        return out;
    }

    // Rows as one line each, for messages that show them.
    static std::string shown(const QList<QStringList> &rows) {
        QString text;
        for (const QStringList &r : rows) text += r.join(QStringLiteral(" | ")) + u'\n';
        return text.toStdString();
    }

    // A whole-site crawl of site from start, with that many connections to it.
    CrawlRun crawl(const test::FixtureServer &site, const QString &start, const char *connections,
                   int transferTimeout = 1) {
        SetUp();
        setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        setOption(QStringLiteral("TransferTimeout"), transferTimeout);
        g().wizard.startAddress = site.url(start);
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();
        CrawlRun run;
        const CrawlQueue &queue = IndexAdmin().queue();
        for (int n = 1; n <= queue.count(); ++n)
            run.rows.append({QString(queue.row(n).address).remove(site.url(QString())), queue.row(n).status(), queue.reason(n)});
        for (const QStringList &r : site.requests()) ++run.asked[r.value(0)];
        return run;
    }

    // The one-worker site of `options` (nine pages, each linking the next) crawled once with each
    // of `connections`: every page is indexed, each asked once.
    void expectEveryPageIndexedOnce(test::FixtureServer::Options options,
                                    std::initializer_list<const char *> connections, int transferTimeout) {
        QList<QStringList> expected = {{"/one-worker.html", "Indexed", ""}};
        for (int n = 1; n <= 8; ++n) expected.append({QStringLiteral("/gen/%1.html").arg(n), QStringLiteral("Indexed"), QString()});
        options.generatedPages = 9;
        options.oneAtATime = true;
        for (const char *connection : connections) {
            SCOPED_TRACE(std::string("connections per host: ") + connection);
            test::FixtureServer site{options};
            ASSERT_TRUE(site.running());
            const CrawlRun run = crawl(site, QStringLiteral("/one-worker.html"), connection, transferTimeout);
            EXPECT_EQ(shown(run.rows), shown(expected));
            for (const QStringList &r : expected) EXPECT_EQ(run.asked.value(r[0]), 1) << r[0].toStdString();
        }
        setOption(QStringLiteral("ConnectionsPerHost"), {});
    }

    test::FixtureServer server{test::FixtureServer::Options{8, 0}};
};

}  // namespace

// The whole fixture site: every answer ends in the row status it should, only good pages make
// records, a redirected page's links resolve against the address that answered, and every
// request carried the configured user agent. Fetched one page at a time or with pages fetched
// ahead, the rows, the records and the pages asked for are the same.
TEST_F(HttpCrawl, WholeSiteRowsAndRecords) {
  QStringList oneAtATime;  // the paths asked for by the run on one connection, sorted
  for (const char *connections : {"1", "4"}) {
    SCOPED_TRACE(std::string("connections per host: ") + connections);
    SetUp();
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    const qsizetype earlier = server.requests().size();
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    // Nothing fetched ahead outlives the run.
    EXPECT_EQ(IndexAdmin().fetchedAhead().outstanding(), 0);
    EXPECT_EQ(IndexAdmin().fetchedAhead().clients(), 0);

    const QList<QStringList> expectedRows = {
        {"/", "Indexed"},
        {"/about.html", "Indexed"},
        {"/status/403", "403 Forbidden"},
        {"/status/404", "404 Not Found"},
        {"/status/500", "500 Server Error"},
        {"/status/401", "Error Opening Page"},
        {"/status/503", "Error Opening Page"},
        {"/go/target", "Indexed"},
        {"/slow", "Error Opening Page"},
        {"/empty", "Error Opening Page"},
        {"/report.pdf?x=1", "Indexed"},
        {"/charset/header/iso-8859-1.html", "Indexed"},
        {"/charset/meta/koi8-r.html", "Indexed"},
        {"/charset/header/shift_jis.html", "Indexed"},
        {"/charset/none/utf-8.html", "Indexed"},
        {"/charset/none/windows-1252.html", "Indexed"},
        // Links of the 403, 404 and 500 pages are followed; those of 401 and 503 never read.
        {"/after-403.html", "404 Not Found"},
        {"/after-404.html", "Indexed"},
        {"/after-500.html", "404 Not Found"},
        // Resolved against /moved/target.html, where the redirect led.
        {"/moved/sibling.html", "Indexed"},
    };
    EXPECT_EQ(rows(), expectedRows);

    // {URL path, title, description, content}
    const QString base = server.url(QString());
    const QList<QStringList> expectedRecords = {
        {"/", "Fixture Home", "Home of the fixture site", "Welcome to the fixture site."},
        {"/about.html", "About", "", "About the fixture site. Home"},
        {"/moved/target.html", "Moved Target", "", "The page behind the redirect. Sibling"},
        {"/report.pdf?x=1", "report.pdf?x=1", "", "Quarterly report of the fixture site"},
        {"/charset/header/iso-8859-1.html", "Café crème à la façon", "", "Café crème à la façon"},
        {"/charset/meta/koi8-r.html", "Привет, мир", "", "Привет, мир"},
        {"/charset/header/shift_jis.html", "日本語のページ", "", "日本語のページ"},
        {"/charset/none/utf-8.html", "Grüße aus Köln, 日本語", "", "Grüße aus Köln, 日本語"},
        {"/charset/none/windows-1252.html", "“Smart” quotes cost 5 € – naïve", "", "“Smart” quotes cost 5 € – naïve"},
        {"/after-404.html", "After the missing page", "", "Reached only through the link of an error page."},
        {"/moved/sibling.html", "Moved Sibling", "", "Found through a link resolved against the final address."},
    };
    QList<QStringList> records;
    for (const auto &p : g().index.pages)
    {
        const QString content = p[IndexTable::Content];
        records.append({QString(p[IndexTable::Url]).remove(base), p[IndexTable::Title], p[IndexTable::Description],
                        content.left(content.indexOf(QStringLiteral(" About Forbidden")))});
    }
    EXPECT_EQ(records, expectedRecords);

    const auto seen = server.requests().mid(earlier);
    QStringList paths;
    for (const auto &r : seen) paths << r.value(0);
    for (const auto &r : seen) EXPECT_EQ(r.value(1), QStringLiteral("QuillCrawl/2.0")) << r.value(0).toStdString();
    paths.sort();
    if (oneAtATime.isEmpty()) {
        // The redirect costs one request more.
        ASSERT_EQ(seen.size(), expectedRows.size() + 1) << paths.join(u' ').toStdString();
        oneAtATime = paths;
    } else {
        // Each page once, as one at a time; only the slow page, whose fetch ahead ran out of
        // time, may have been asked for again in its turn.
        if (paths.count(QStringLiteral("/slow")) == 2) paths.removeOne(QStringLiteral("/slow"));
        EXPECT_EQ(paths, oneAtATime);
    }

    // No download is left behind in the temporary folder.
    EXPECT_TRUE(QDir(os::WorkFolder()).entryList({QStringLiteral("VBN*")}, QDir::Files).isEmpty());
  }
  setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A start address with no path is the site's root: written with a query ("host?x=1") or a
// fragment ("host#top") it finds the pages the bare host finds, its links resolved against the
// root, never under the query; the start row is the root with its query, and its link opens it
// from a search page in the start folder, stored relative or not.
TEST_F(HttpCrawl, StartAddressWithoutAPath) {
    const struct {
        const char *written;  // after the host
        bool relative;
        const char *row;      // of the start page, after the host
        const char *link;     // the start page's record, "" for its absolute address
    } cases[] = {
        {"", true, "/", "./"},
        {"", false, "/", ""},
        {"?x=1", true, "/?x=1", "./?x=1"},
        {"?x=1", false, "/?x=1", ""},
        {"#top", true, "/", "./"},
        // An empty query is none: the root, which the site's links to "/" find as well.
        {"?", true, "/", "./"},
        {"/?", false, "/", ""},
    };
    QList<QStringList> pagesFound;  // the rows after the start row, as the bare host finds them
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("start: host") + c.written + (c.relative ? ", relative links" : ""));
        SetUp();
        g().wizard.startAddress = server.url(QString()) + QString::fromLatin1(c.written);
        g().wizard.useRelativeLinks = c.relative;
        g().wizard.excludeList = {QStringLiteral("*/slow*")};
        const qsizetype earlier = server.requests().size();
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();

        const QList<QStringList> got = rows();
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got.first(), (QStringList{QString::fromLatin1(c.row), QStringLiteral("Indexed")}));
        QList<QStringList> others = got.mid(1);
        // With a query the start page is a page of its own: the site's links to "/" find the root.
        if (QByteArray(c.row).contains('?')) {
            EXPECT_TRUE(others.removeOne(QStringList({"/", "Indexed"})));
        }
        if (pagesFound.isEmpty()) {
            pagesFound = others;
            EXPECT_TRUE(pagesFound.contains(QStringList({"/about.html", "Indexed"}))) << shown(pagesFound);
        } else {
            EXPECT_EQ(shown(others), shown(pagesFound));
        }
        // Every request asked for a page of the site: none for the query's text as a folder.
        for (const auto &r : server.requests().mid(earlier))
            EXPECT_FALSE(r.value(0).contains(QStringLiteral("x=1/"))) << r.value(0).toStdString();

        ASSERT_FALSE(g().index.pages.isEmpty());
        const QString link = g().index.pages.first()[IndexTable::Url];
        const QString start = server.url(QString::fromLatin1(c.row));
        EXPECT_EQ(link, *c.link ? QString::fromLatin1(c.link) : start);
        if (c.relative) {  // as a browser reads it from the search page
            EXPECT_EQ(QUrl(server.url(QStringLiteral("/search.html"))).resolved(QUrl(link)), QUrl(start))
                << link.toStdString();
        }
    }
}

// Answers known by their Content-Type, not by an extension. A PDF or an office document from a
// download script or at an address without an extension goes to its reader, as a linked ".pdf"
// would, and only while office files are indexed; an image, an archive, and bytes typed
// application/octet-stream that are no text (a PDF among them) are not indexed, their rows naming
// the type. A page typed application/octet-stream, one with no type and a text/plain one are
// read as pages. Fetched one at a time or ahead, the rows and records are the same.
TEST_F(HttpCrawl, AnswersAreReadByTheirContentType) {
    const auto notIndexed = [](const char *type) {
        return QStringLiteral("Error Opening Page (the content type %1 is not indexed)").arg(QLatin1String(type));
    };
    const char *const docx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    const QString report = QStringLiteral("Quarterly report of the fixture site");
    for (const bool office : {true, false}) {
        // A document's row: its record while office files are indexed, else the type named.
        const auto document = [&](const char *path, const char *type, const char *title, const QString &start) {
            return office ? QStringList{path, "Indexed", title, start} : QStringList{path, notIndexed(type)};
        };
        // {path, status, the record's title and the start of its content; none when not indexed}
        const QList<QStringList> expected = {
            {"/typed/", "Indexed", "Typed answers", "Answers known by their type"},
            document("/typed/download.php?id=3", "application/pdf", "download.php?id=3", report),
            document("/typed/files/report", "application/pdf", "report", report),
            document("/typed/letter?id=1", docx, "", QStringLiteral("Header One First section body.")),
            {"/typed/img?id=1", notIndexed("image/png")},
            {"/typed/attachment.php?id=12", notIndexed("application/zip")},
            {"/typed/blob/data", notIndexed("application/octet-stream")},
            {"/typed/blob/paper", notIndexed("application/octet-stream")},
            {"/typed/blob/page", "Indexed", "Bucket page", "Bucket page words"},
            {"/typed/untyped", "Indexed", "Untyped page", "Untyped page words"},
            {"/typed/notes", "Indexed", "", "Plain notes words"},
        };
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string(office ? "office files indexed" : "office files not indexed") +
                         ", connections per host: " + connections);
            SetUp();
            setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
            g().fileTypes.htmlExtensions = QStringLiteral("html htm php");
            g().fileTypes.indexOfficeFiles = office;
            g().wizard.startAddress = server.url(QStringLiteral("/typed/index.html"));
            IndexAdmin().Prepare();
            IndexAdmin().StartIndexing();

            const QList<QStringList> got = rowsWithRecords([&](QStringList &row, int n, const QString &title, const QString &content) {
                const QString &start = expected.value(n - 1).value(3);
                // The docx's title is its own property; the start of each text is enough.
                row << (row[0].startsWith(QLatin1String("/typed/letter")) ? QString() : title)
                    << (content.startsWith(start) ? start : content.left(80));
                // Nothing of a binary answer's bytes is taken as text.
                for (const char *bytes : {"%PDF", "endobj", "pixelword", "IHDR", "zipword", "blobword"})
                    EXPECT_FALSE(content.contains(QLatin1String(bytes))) << row[0].toStdString() << ": " << bytes;
            });
            EXPECT_EQ(shown(got), shown(expected));
            EXPECT_EQ(g().index.count(), office ? 7 : 4);
            EXPECT_TRUE(QDir(os::WorkFolder()).entryList({QStringLiteral("VBN*")}, QDir::Files).isEmpty());
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Answers that name no type are told by their bytes: documents the readers take are read, a
// picture, an archive and a program end with their row, a text is read as the address says. And
// answers read by a name: the extension of the file name an attachment gives itself, or of an
// address in the text list, whatever type the answer names.
TEST_F(HttpCrawl, AnswersAreReadByTheirBytesOrTheirName) {
    const auto untyped = [](const char *type) {
        return QStringLiteral("Error Opening Page (the answer names no content type, and its bytes are %1, which is "
                              "not indexed)").arg(QLatin1String(type));
    };
    const QString report = QStringLiteral("Quarterly report of the fixture site");
    const struct {
        const char *start;
        QList<QStringList> expected;  // {path, status, a part of its record's content}
    } sites[] = {
        {"/untyped/index.html",
         {{"/untyped/", "Indexed", "Files sent with no type"},
          {"/untyped/files/report", "Indexed", report},
          {"/untyped/files/photo", untyped("image/png")},
          {"/untyped/files/bundle", untyped("application/zip")},
          {"/untyped/files/letter", "Indexed", "Header One First section body."},
          {"/untyped/files/sheet", "Indexed", "Legacy 7"},
          {"/untyped/files/memo", "Indexed", "costs 5"},
          {"/untyped/files/program", untyped("application/octet-stream")},
          {"/untyped/files/notes", "Indexed", "Untyped notes words"},
          // A document the readers leave out is named with the setting that leaves it out.
          {"/untyped/files/draft", "Error Opening Page (the answer names no content type, and its bytes are an "
                                   "OpenDocument text: odt is not in the Application Files list)"},
          {"/untyped/files/unknown", "Indexed", "Hello PDF world"}}},
        {"/named/index.html",
         {{"/named/", "Indexed", "Answers read by the name"},
          {"/named/prices.csv", "Indexed", "csvword widget"},
          {"/named/download.php?id=3", "Indexed", report},
          {"/named/download.php?id=4", "Indexed", "Header One First section body."},
          {"/named/download.php?id=5", "Indexed", "attachword Ann"},
          {"/named/download.php?id=6", "Error Opening Page (the content type application/octet-stream is not indexed)"},
          {"/named/download.php?id=7", "Indexed", "Hello PDF world"}}},
    };
    for (const auto &site : sites) {
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string(site.start) + ", connections per host: " + connections);
            SetUp();
            setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
            FileTypeSettings &ft = g().fileTypes;
            ft.htmlExtensions = QStringLiteral("html htm php");
            ft.textExtensions = QStringLiteral("txt csv");
            ft.officeExtensions = QStringLiteral("pdf doc docx xls rtf");
            g().wizard.startAddress = server.url(QString::fromLatin1(site.start));
            IndexAdmin().Prepare();
            IndexAdmin().StartIndexing();

            const QList<QStringList> got = rowsWithRecords([&](QStringList &row, int n, const QString &, const QString &content) {
                const QString part = site.expected.value(n - 1).value(2);
                row << (content.contains(part) ? part : content.left(80));
                // Nothing of a binary answer's bytes is taken as text.
                for (const char *bytes : {"%PDF", "endobj", "IHDR", "pixelword", "zipword", "ELF", "elfword", "PK"})
                    EXPECT_FALSE(content.contains(QLatin1String(bytes))) << row[0].toStdString() << ": " << bytes;
            });
            EXPECT_EQ(shown(got), shown(site.expected));
            EXPECT_TRUE(QDir(os::WorkFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Stop, Back and the window closing while a page or a document is on its way: the run ends at
// once, the row gets what each of them gives it, and nothing further is taken.
TEST_F(HttpCrawl, InterruptedDuringARequest) {
    const struct {
        const char *start;
        const char *name;
        std::function<void()> act;
        const char *rowStatus;  // of the interrupted row
        IndexState indexState;
    } cases[] = {
        {"/interrupt.html", "stop", [] { IndexAdmin().StopNow(); }, "Skipped", IndexState::Indexing},
        {"/interrupt-doc.html", "stop", [] { IndexAdmin().StopNow(); }, "Skipped", IndexState::Indexing},
        // Back: what the wizard's Back does during a run.
        {"/interrupt.html", "back",
         [] { g().flags.indexState = IndexState::Cancelling; httpControl().cancel(); },
         "Retrieving ...", IndexState::Cancelling},
        {"/interrupt-doc.html", "back",
         [] { g().flags.indexState = IndexState::Cancelling; httpControl().cancel(); },
         "Retrieving ...", IndexState::Cancelling},
        // Closing: what the window's unload does.
        {"/interrupt.html", "closing",
         [] { g().flags.closing = true; g().flags.stopIndexing = true; httpControl().cancel(); },
         "Retrieving ...", IndexState::Indexing},
        {"/interrupt-doc.html", "closing",
         [] { g().flags.closing = true; g().flags.stopIndexing = true; httpControl().cancel(); },
         "Retrieving ...", IndexState::Indexing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.start);
        SetUp();
        setOption(QStringLiteral("TransferTimeout"), 30);
        g().wizard.startAddress = server.url(QString::fromLatin1(c.start));
        IndexAdmin().Prepare();
        QTimer::singleShot(1500, c.act);  // well after the first page, long before the slow answer
        QElapsedTimer clock;
        clock.start();
        IndexAdmin().StartIndexing();
        EXPECT_LT(clock.elapsed(), 6000);
        const auto r = rows();
        ASSERT_EQ(r.size(), 3);
        EXPECT_EQ(r[0][1], QStringLiteral("Indexed"));
        EXPECT_EQ(r[1][1], QString::fromLatin1(c.rowStatus));
        EXPECT_EQ(r[2], (QStringList{"/about.html", "To Be Indexed"}));
        EXPECT_EQ(g().index.count(), 1);
        EXPECT_EQ(g().flags.indexState, c.indexState);
        EXPECT_FALSE(httpControl().stillExecuting());
        EXPECT_TRUE(QDir(os::WorkFolder()).entryList({QStringLiteral("VBN*")}, QDir::Files).isEmpty());
    }
}

// The synchronous download nothing in the program calls still fetches the row's bytes.
TEST_F(HttpCrawl, DownloadBinaryFileFetchesTheCurrentRow) {
    g().wizard.startAddress = server.url(QStringLiteral("/report.pdf"));
    IndexAdmin().Prepare();
    ASSERT_EQ(IndexAdmin().queue().count(), 1);
    IndexAdmin().queue().currentRow = 1;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.pdf"));
    IndexAdmin().DownloadBinaryFile(copy);
    QFile got(copy), want(QStringLiteral(QUILL_TEST_DIR "/http_site/report.pdf"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly) && want.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), want.readAll());
    EXPECT_FALSE(g().flags.errorOccurred);
    EXPECT_FALSE(httpControl().awaitingAnswer());
}

// Pages past the size limit or the deadline, or whose body cannot be decoded, end with the
// reason in their row, and the crawl goes on to the next.
TEST_F(HttpCrawl, HostilePagesEndWithTheirReason) {
  for (const char *connections : {"1", "4"}) {
    SCOPED_TRACE(std::string("connections per host: ") + connections);
    SetUp();
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    setOption(QStringLiteral("MaxPageSize"), 1);
    // Long enough that a busy machine still meets the size limits first; only the trickle
    // reaches it.
    setOption(QStringLiteral("FetchDeadline"), 15);
    setOption(QStringLiteral("TransferTimeout"), 30);  // only the deadline ends the trickle
    g().wizard.startAddress = server.url(QStringLiteral("/hostile.html"));
    const qsizetype earlier = server.requests().size();
    IndexAdmin().Prepare();
    QElapsedTimer clock;
    clock.start();
    IndexAdmin().StartIndexing();
    EXPECT_LT(clock.elapsed(), 70000);  // the trickle's fetch ahead and its fetch in turn
    const QList<QStringList> expected = {
        {"/hostile.html", "Indexed"},
        {"/endless", "Error Opening Page (larger than 1 MB)"},
        {"/trickle", "Error Opening Page (no complete answer within 15 s)"},
        {"/coded/bomb-64", "Error Opening Page (larger than 1 MB)"},
        {"/coded/bad-gzip", "Error Opening Page (compressed body is damaged)"},
        {"/coded/gzip-times-2000", "Error Opening Page (too many content encodings)"},
        {"/coded/gzip", "Indexed"},
    };
    EXPECT_EQ(shown(rows()), shown(expected));
    EXPECT_EQ(g().index.count(), 2);
    // A body refused for its size or coding is the same whenever it is fetched: a page fetched
    // ahead and refused is not asked for again. Only the trickle, whose fetch ahead ran out of
    // time, may be fetched again in its turn.
    QStringList paths;
    for (const auto &r : server.requests().mid(earlier)) paths << r.value(0);
    paths.removeOne(QStringLiteral("/trickle"));
    paths.removeOne(QStringLiteral("/trickle"));
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"/coded/bad-gzip", "/coded/bomb-64", "/coded/gzip", "/coded/gzip-times-2000", "/endless",
                            "/hostile.html"}));
  }
  for (const char *key : {"MaxPageSize", "FetchDeadline", "ConnectionsPerHost"}) setOption(QString::fromLatin1(key), {});
}

// Answers whose framing breaks HTTP/1.1 are never read as whole pages, each row ends with its
// reason; a head that never ends is given up on at once, not at the deadline. The same on one
// connection as with pages fetched ahead.
TEST_F(HttpCrawl, BrokenFramingEndsEachPageWithItsReason) {
  for (const char *connections : {"1", "4"}) {
    SCOPED_TRACE(std::string("connections per host: ") + connections);
    SetUp();
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    setOption(QStringLiteral("FetchDeadline"), 20);
    g().wizard.startAddress = server.url(QStringLiteral("/broken.html"));
    IndexAdmin().Prepare();
    QElapsedTimer clock;
    clock.start();
    IndexAdmin().StartIndexing();
    EXPECT_LT(clock.elapsed(), 15000);
    const QList<QStringList> expected = {
        {"/broken.html", "Indexed"},
        {"/broken/chunk-size", "Error Opening Page (the chunked body is damaged)"},
        {"/broken/chunk-overflow", "Error Opening Page (the chunked body is damaged)"},
        {"/broken/two-lengths", "Error Opening Page (the answer's length cannot be read)"},
        {"/broken/negative-length", "Error Opening Page (the answer's length cannot be read)"},
        {"/long-header", "Error Opening Page (the answer's header is too long)"},
        {"/endless-header", "Error Opening Page (the answer's header is too long)"},
    };
    EXPECT_EQ(shown(rows()), shown(expected));
    EXPECT_EQ(g().index.count(), 1);
  }
  for (const char *key : {"FetchDeadline", "ConnectionsPerHost"}) setOption(QString::fromLatin1(key), {});
}

// Answers the client must read past or name: interim 1xx answers before the page, a redirect
// chain past the limit, a chunked body that cannot be read, and chunked bodies that break off,
// each after an interim answer.
TEST_F(HttpCrawl, InterimAnswersRedirectLoopsAndBrokenChunks) {
  for (const char *connections : {"1", "4"}) {
    SCOPED_TRACE(std::string("connections per host: ") + connections);
    SetUp();
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    g().wizard.startAddress = server.url(QStringLiteral("/answers.html"));
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    const QList<QStringList> expected = {
        {"/answers.html", "Indexed"},
        {"/interim/102/a.html", "Indexed"},
        {"/interim/103/b.html", "Indexed"},
        {"/interim/100+102+103/c.html", "Indexed"},
        {"/loop", "Error Opening Page (too many redirects)"},
        {"/interim/103/bad-size", "Error Opening Page (the chunked body is damaged)"},
        {"/interim/103/cut", "Error Opening Page"},
        {"/interim/103/no-end", "Error Opening Page"},
    };
    EXPECT_EQ(shown(rows()), shown(expected));
    // A body broken off says so beside its row.
    for (int n : {7, 8}) EXPECT_EQ(IndexAdmin().queue().reason(n), QStringLiteral("the connection closed before the last chunk"));
    QStringList titles;
    for (const auto &p : g().index.pages) titles << p[IndexTable::Title];
    EXPECT_EQ(titles, (QStringList{"Odd Answers", "After 102", "After 103", "After 100 102 103"}));
  }
  setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server that breaks off the first answer of every page: the page is fetched once more, with
// one connection as with four, so the index does not depend on the setting.
TEST_F(HttpCrawl, APageWhoseConnectionBrokeIsFetchedOnceMore) {
  for (const char *connections : {"1", "4"}) {
    SCOPED_TRACE(std::string("connections per host: ") + connections);
    test::FixtureServer site{test::FixtureServer::Options{8, 0}};
    ASSERT_TRUE(site.running());
    SetUp();
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    g().wizard.startAddress = site.url(QStringLiteral("/flaky/0.html"));
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    QList<QStringList> got;
    for (const auto &r : IndexAdmin().queue().rows())
        got.append({QString(r.address).remove(site.url(QString())), r.status()});
    QList<QStringList> expected;
    for (int n = 0; n <= 7; ++n) expected.append({QStringLiteral("/flaky/%1.html").arg(n), QStringLiteral("Indexed")});
    EXPECT_EQ(shown(got), shown(expected));
    EXPECT_EQ(g().index.count(), 8);
    // Each page twice: the answer broken off and the one more try; never a third.
    QStringList paths;
    for (const auto &r : site.requests()) paths << r.value(0);
    paths.sort();
    QStringList twice;
    for (int n = 0; n <= 7; ++n) twice << QStringLiteral("/flaky/%1.html").arg(n) << QStringLiteral("/flaky/%1.html").arg(n);
    EXPECT_EQ(paths, twice);
  }
  setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server that closes the first two requests of every page unanswered: the page's one more try
// is its second request, whether libcurl made it on its own (the first went over a connection
// used again) or the crawl did; no page is asked a third time, so each ends the same with one
// connection as with four.
TEST_F(HttpCrawl, APageIsAskedAtMostTwiceWhoeverAsksAgain) {
    QList<QStringList> expected = {{"/hangup-twice.html", "Indexed", ""}};
    for (int n = 1; n <= 3; ++n)
        expected.append({QStringLiteral("/hangup-twice/%1.html").arg(n), QStringLiteral("Error Opening Page"),
                         QStringLiteral("the connection closed before the answer was whole")});
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        test::FixtureServer site;
        ASSERT_TRUE(site.running());
        const CrawlRun run = crawl(site, QStringLiteral("/hangup-twice.html"), connections);
        EXPECT_EQ(shown(run.rows), shown(expected));
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(run.asked.value(QStringLiteral("/hangup-twice/%1.html").arg(n)), 2) << n;
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A jump menu whose options leave out their end tags, with OPTION an ignored element, hides the
// menu only: the text after it is indexed and its links are followed, whether a page is read on
// the crawl's thread or fetched and read ahead of its turn.
TEST_F(HttpCrawl, AnIgnoredOptionEndsAtTheNextOptionAndTheSelectsEnd) {
    const QList<QStringList> expected = {
        {"/jump-menu.html", "Indexed", "Jump menu", "Main content Next part"},
        {"/jump-next.html", "Indexed", "Next part", "Second page text Last part"},
        {"/jump-last.html", "Indexed", "Last part", "Last page text"},
    };
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        SetUp();
        g().ignoredTags = {QStringLiteral("OPTION"), QString()};
        setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        g().wizard.startAddress = server.url(QStringLiteral("/jump-menu.html"));
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();
        const QList<QStringList> got = rowsWithRecords([](QStringList &row, int, const QString &title, const QString &content) {
            row << title << content.simplified();
        });
        EXPECT_EQ(shown(got), shown(expected));
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Pages fetched ahead while the page before them trickles past the deadline: one whose first
// request the server closed unanswered still gets its second try in its turn, and one that stayed
// silent ends for the transfer time-out, not for the deadline. Only the time a page's own
// requests were under way counts against its deadline, not its wait for its turn, so rows and
// reasons are those of one connection.
TEST_F(HttpCrawl, PagesFetchedAheadBehindASlowPageEndAsInTheirTurn) {
  for (const char *connections : {"1", "4"}) {
    SCOPED_TRACE(std::string("connections per host: ") + connections);
    // /slow answers 12 s after it is asked: fetched ahead while the trickle spends its 5 s, it is
    // still silent 3 s into its turn.
    test::FixtureServer site{test::FixtureServer::Options{12, 0}};
    ASSERT_TRUE(site.running());
    SetUp();
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    setOption(QStringLiteral("FetchDeadline"), 5);
    // Silent 3 s: given up on, 2 s before the deadline.
    setOption(QStringLiteral("TransferTimeout"), 3);
    g().wizard.startAddress = site.url(QStringLiteral("/behind-trickle.html"));
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    QList<QStringList> got;
    for (int n = 1; n <= IndexAdmin().queue().count(); ++n) {
        const auto &r = IndexAdmin().queue().row(n);
        got.append({QString(r.address).remove(site.url(QString())), r.status(), IndexAdmin().queue().reason(n)});
    }
    const QList<QStringList> expected = {
        {"/behind-trickle.html", "Indexed", ""},
        {"/trickle", "Error Opening Page (no complete answer within 5 s)", ""},
        {"/slow", "Error Opening Page", "no answer within the time-out"},
        {"/hangup/1.html", "Indexed", ""},
        {"/hangup/2.html", "Indexed", ""},
        {"/hangup/3.html", "Indexed", ""},
    };
    EXPECT_EQ(shown(got), shown(expected));
    // Each hung-up page twice: the request closed unanswered and its second try.
    QStringList hungUp;
    for (const auto &r : site.requests())
        if (r.value(0).startsWith(QStringLiteral("/hangup/"))) hungUp << r.value(0);
    hungUp.sort();
    EXPECT_EQ(hungUp.join(u' ').toStdString(),
              "/hangup/1.html /hangup/1.html /hangup/2.html /hangup/2.html /hangup/3.html /hangup/3.html");
  }
  for (const char *key : {"FetchDeadline", "ConnectionsPerHost"}) setOption(QString::fromLatin1(key), {});
}

// A page whose first request the server leaves silent past the transfer time-out, and answers
// at once when asked again: fetched in its turn it ends for that time-out, its one request
// made; fetched ahead it ends the same, and is not asked again. Only a broken connection gets a
// second try. The rows and the requests are those of one connection, with any number.
TEST_F(HttpCrawl, APageSilentOnceEndsAsWithOneConnection) {
    const QList<QStringList> expected = {
        {"/silent-once.html", "Indexed", ""},
        {"/redir-leaf.html", "Indexed", ""},
        {"/silent-once/1.html", "Error Opening Page", "no answer within the time-out"},
        {"/silent-once/2.html", "Error Opening Page", "no answer within the time-out"},
    };
    for (const char *connections : {"1", "4", "16"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        test::FixtureServer site{test::FixtureServer::Options{3, 0}};
        ASSERT_TRUE(site.running());
        const CrawlRun run = crawl(site, QStringLiteral("/silent-once.html"), connections);
        EXPECT_EQ(shown(run.rows), shown(expected));
        for (const QStringList &r : expected) EXPECT_EQ(run.asked.value(r[0]), 1) << r[0].toStdString();
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A redirect that sets a cookie, then pages the server refuses (403) without it: fetched ahead
// before the cookie was set, such a page is asked again in its turn, with the cookie, and is
// indexed as with one connection. A page fetched ahead before the page in front of it set a
// cookie is asked again as well, however well it answered; never more than twice.
TEST_F(HttpCrawl, APageThatNeedsACookieSetBeforeItEndsAsWithOneConnection) {
    const QList<QStringList> expected = {
        {"/cookie-start.html", "Indexed", ""},
        {"/redir-leaf.html", "Indexed", ""},
        {"/cookie/set", "Indexed", ""},
        {"/cookie/needs/1.html", "Indexed", ""},
        {"/cookie/needs/2.html", "Indexed", ""},
        {"/cookie/every/1.html", "Indexed", ""},
        {"/cookie/every/2.html", "Indexed", ""},
    };
    for (const char *connections : {"1", "4", "16"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        test::FixtureServer site;
        ASSERT_TRUE(site.running());
        const CrawlRun run = crawl(site, QStringLiteral("/cookie-start.html"), connections);
        EXPECT_EQ(shown(run.rows), shown(expected));
        // The first page that needs the cookie goes out while the redirect is awaited; the one
        // after it too, if the server has earned the connections for it by then.
        for (const QStringList &r : expected) {
            if ((r[0].startsWith(QStringLiteral("/cookie/every/")) || r[0] == QStringLiteral("/cookie/needs/2.html")) &&
                std::string(connections) != "1")
                EXPECT_LE(run.asked.value(r[0]), 2) << r[0].toStdString();
            else
                EXPECT_EQ(run.asked.value(r[0]), r[0].startsWith(QStringLiteral("/cookie/needs/")) && std::string(connections) != "1" ? 2 : 1)
                    << r[0].toStdString();
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Cookies a page sets are carried by the pages after it, and only by those, whatever the number
// of connections: a late login before pages that redirect a visitor without its cookie to the
// login page; a logout before pages refused without the cookie it removed; a page refused without
// a cookie before the page that sets it. A page fetched ahead with other cookies than its host
// holds in its turn is asked again then, whatever its answer was.
TEST_F(HttpCrawl, CookiesSetByAPageReachOnlyThePagesAfterIt) {
    test::FixtureServer site;
    ASSERT_TRUE(site.running());
    const struct {
        const char *start;
        QList<QStringList> rows;
    } cases[] = {
        {"/jar-login.html",
         {{"/jar-login.html", "Indexed", ""},
          {"/jar/login.html", "Indexed", ""},
          {"/jar/member-1.html", "Indexed", ""},
          {"/jar/member-2.html", "Indexed", ""},
          {"/jar/member-3.html", "Indexed", ""},
          {"/jar/member-4.html", "Indexed", ""}}},
        {"/jar-logout.html",
         {{"/jar-logout.html", "Indexed", ""},
          {"/jar/login.html?then=out", "Indexed", ""},
          {"/jar/logout.html", "Indexed", ""},
          {"/jar/gate-1.html", "403 Forbidden", ""},
          {"/jar/gate-2.html", "403 Forbidden", ""},
          {"/jar/gate-3.html", "403 Forbidden", ""}}},
        {"/jar-gate.html",
         {{"/jar-gate.html", "Indexed", ""},
          {"/redir-leaf.html", "Indexed", ""},
          {"/jar/gate-1.html", "403 Forbidden", ""},
          {"/jar/setter.html", "Indexed", ""}}},
    };
    for (const auto &c : cases) {
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.start) + ", connections per host: " + connections);
            EXPECT_EQ(shown(crawl(site, QString::fromLatin1(c.start), connections, 3).rows), shown(c.rows));
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server that sets a cookie with every answer: fetched ahead, each page would carry the cookie
// the page before it had not yet set, and be asked twice. Once most of its pages fetched ahead
// were asked again, the server's pages are fetched one at a time: only the first few are asked
// twice, and the rows are those of one connection.
TEST_F(HttpCrawl, AServerThatSetsACookieWithEveryAnswerIsFetchedOnePageAtATime) {
    QList<QStringList> expected = {{"/cookie-every.html", "Indexed", ""}};
    for (int n = 1; n <= 30; ++n)
        expected.append({QStringLiteral("/cookie/every/%1.html").arg(n), QStringLiteral("Indexed"), QString()});
    test::FixtureServer site;
    ASSERT_TRUE(site.running());
    const CrawlRun run = crawl(site, QStringLiteral("/cookie-every.html"), "4");
    EXPECT_EQ(shown(run.rows), shown(expected));
    int asked = 0;
    for (auto it = run.asked.cbegin(); it != run.asked.cend(); ++it) asked += it.value();
    EXPECT_LE(asked, 31 + 8);
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server that sets one cookie early and none after: the pages fetched ahead before it was set
// are asked again, but the server is no cookie changer, and its later pages are still fetched
// ahead, several under way at once.
TEST_F(HttpCrawl, AServerThatSetsOneCookieIsStillFetchedAhead) {
    QList<QStringList> expected = {{"/jar-many.html", "Indexed", ""}, {"/jar/setter.html", "Indexed", ""}};
    for (int n = 1; n <= 12; ++n) expected.append({QStringLiteral("/gen/%1.html").arg(n), QStringLiteral("Indexed"), QString()});
    test::FixtureServer::Options options;
    options.generatedPages = 13;
    options.delaySeconds = 0.2;
    test::FixtureServer site{options};
    ASSERT_TRUE(site.running());
    const CrawlRun run = crawl(site, QStringLiteral("/jar-many.html"), "4");
    EXPECT_EQ(shown(run.rows), shown(expected));
    // Of the last six pages, some went out while the server was answering another.
    int aheadOfTheirTurn = 0;
    for (const auto &[path, busy] : site.busyOnArrival()) {
        const QString stem = path.section(u'/', -1).section(u'.', 0, 0);
        if (path.startsWith(QStringLiteral("/gen/")) && stem.toInt() >= 7 && busy > 0) ++aheadOfTheirTurn;
    }
    EXPECT_GT(aheadOfTheirTurn, 0);
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server with a single worker that answers one request at a time, in a second each: a page
// fetched ahead waits in its queue behind the pages before it, and that wait is not the page's.
// Each page is answered within a second of its turn, so every page is indexed, each asked once,
// with one connection as with four.
TEST_F(HttpCrawl, AServerAnsweringOneRequestAtATimeLosesNoPage) {
    test::FixtureServer::Options options;
    options.delaySeconds = 1;
    expectEveryPageIndexedOnce(options, {"1", "4"}, 3);
}

// A server with a single worker that answers the newest waiting request first, each in 0.8 s:
// the pages fetched ahead after a page are answered before it, and it waits for them longer than
// the transfer time-out of 2 s. While the server answers the crawl's other requests the page is
// not silent: every page is indexed, each asked once, with four connections as with one, run
// after run.
TEST_F(HttpCrawl, AServerAnsweringTheNewestRequestFirstLosesNoPage) {
    test::FixtureServer::Options options;
    options.delaySeconds = 0.8;
    options.newestFirst = true;
    expectEveryPageIndexedOnce(options, {"1", "4", "4", "4"}, 2);
}

// Servers that answer fewer requests at once than the crawl may ask: one thread serving one
// connection at a time and waiting on it, kept alive, for its next request (it accepts a
// connection only once the crawl has closed the one before), with Python's listen queue of 5 or
// of 1, or closing each connection after its third answer ("Connection: close"); a pool of two
// workers, each keeping its connection until the crawl closes it, the connections past them
// waiting in the listen queue; and one thread answering one request per connection (HTTP/1.0,
// "Connection: close", no length) with a listen queue of 1 or 5. Twenty pages linked from the
// first could all be fetched ahead at once. The crawl opens only the connections a server has
// shown it serves: at 1, 4, 8 and 16 connections every page is indexed, each asked once, in the
// rows of one connection (how soon is the benchmark's to show).
TEST_F(HttpCrawl, AServerServingFewerConnectionsThanAskedLosesNoPage) {
    QList<QStringList> expected = {{"/twenty-pages.html", "Indexed", ""}};
    for (int n = 1; n <= 20; ++n) expected.append({QStringLiteral("/gen/%1.html").arg(n), QStringLiteral("Indexed"), QString()});
    constexpr int TransferTimeout = 5;
    const struct {
        const char *name;
        bool oneConnection;
        int listenQueue, closeAfter, workers;
        bool oneRequest;
    } servers[] = {
        {"one connection, listen queue 5", true, 5, 0, 0, false},
        {"one connection, listen queue 1", true, 1, 0, 0, false},
        {"one connection, closing after 3 answers", true, 5, 3, 0, false},
        {"two workers keeping their connections", false, 5, 0, 2, false},
        {"one request a connection, listen queue 1", false, 1, 0, 0, true},
        {"one request a connection, listen queue 5", false, 5, 0, 0, true},
    };
    for (const auto &server : servers) {
        for (const char *connections : {"1", "4", "8", "16"}) {
            SCOPED_TRACE(std::string(server.name) + ", connections per host: " + connections);
            test::FixtureServer::Options options;
            options.generatedPages = 21;
            options.oneConnection = server.oneConnection;
            options.listenQueue = server.listenQueue;
            options.closeAfter = server.closeAfter;
            options.workers = server.workers;
            options.oneRequest = server.oneRequest;
            test::FixtureServer site{options};
            ASSERT_TRUE(site.running());
            const CrawlRun run = crawl(site, QStringLiteral("/twenty-pages.html"), connections, TransferTimeout);
            EXPECT_EQ(shown(run.rows), shown(expected));
            for (const QStringList &r : expected) EXPECT_EQ(run.asked.value(r[0]), 1) << r[0].toStdString();
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server that takes every connection, each answer a little late, so that the pages fetched
// ahead wait on their connections while others end: once it has answered on a new connection
// while another it had taken stayed open, it has earned that connection, and the crawl keeps its
// connections for the pages after: far fewer connections than pages.
TEST_F(HttpCrawl, AServerTakingEveryConnectionKeepsItsConnections) {
    test::FixtureServer::Options options;
    options.generatedPages = 40;
    options.delaySeconds = 0.05;
    test::FixtureServer site{options};
    ASSERT_TRUE(site.running());
    const CrawlRun run = crawl(site, QStringLiteral("/gen/0.html"), "4", 5);
    ASSERT_EQ(run.rows.size(), 40);
    for (const QStringList &r : run.rows) EXPECT_EQ(r.value(1), QStringLiteral("Indexed")) << r.value(0).toStdString();
    EXPECT_LT(site.connectionsTaken(), 20);
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A server that takes every connection but leaves each request 0.6 to 1.5 s without its first
// byte, in no order: it answers on new connections while others it answered on are open, so it
// earns more than one, and the last pages too go out while it answers others.
TEST_F(HttpCrawl, ASlowServerTakingEveryConnectionIsStillFetchedAhead) {
    test::FixtureServer::Options options;
    options.generatedPages = 9;
    options.delaySeconds = 0.6;
    options.delaySpread = 0.9;
    test::FixtureServer site{options};
    ASSERT_TRUE(site.running());
    const CrawlRun run = crawl(site, QStringLiteral("/one-worker.html"), "4", 5);
    ASSERT_EQ(run.rows.size(), 9);
    for (const QStringList &r : run.rows) EXPECT_EQ(r.value(1), QStringLiteral("Indexed")) << r.value(0).toStdString();
    int aheadOfTheirTurn = 0;
    for (const auto &[path, busy] : site.busyOnArrival()) {
        const QString stem = path.section(u'/', -1).section(u'.', 0, 0);
        if (path.startsWith(QStringLiteral("/gen/")) && stem.toInt() >= 5 && busy > 0) ++aheadOfTheirTurn;
    }
    EXPECT_GT(aheadOfTheirTurn, 0);
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A crawl through a real proxy (tinyproxy, from http_proxy and https_proxy), to a server that
// takes every connection and answers each request 100 ms late, plainly and over TLS in a CONNECT
// tunnel. The connections go to the proxy, which closes each after its answer without a word
// (plain http): a crawl took those closed ones for kept connections keeping the page it waited
// for behind them, and kept to one connection. At 1, 4 and 16 connections the rows are those of
// one connection and every page is asked once at the server; at 4 the server answers several
// requests at once, through the proxy as directly.
TEST_F(HttpCrawl, ACrawlThroughAProxyEarnsItsConnectionsAndAsksEachPageOnce) {
    constexpr int Pages = 40;
    QList<QStringList> expected;
    for (int n = 0; n < Pages; ++n) expected.append({QStringLiteral("/gen/%1.html").arg(n), QStringLiteral("Indexed"), QString()});
    setHttpCaFile(QStringLiteral(QUILL_TEST_DIR "/tls/fixture-cert.pem"));
    for (const bool tls : {false, true}) {
        for (const char *connections : {"1", "4", "16"}) {
            SCOPED_TRACE(std::string(tls ? "https" : "http") + ", connections per host: " + connections);
            test::FixtureServer::Options options;
            options.generatedPages = Pages;
            options.delaySeconds = 0.1;
            options.tls = tls;
            test::FixtureServer site{options};
            ASSERT_TRUE(site.running());
            test::TinyProxy proxy({site.port()});
            if (!proxy.running()) GTEST_SKIP() << proxy.whyNot().toStdString();
            const test::ProxyEnvironment environment(proxy.address());
            const CrawlRun run = crawl(site, QStringLiteral("/gen/0.html"), connections, 5);
            EXPECT_EQ(shown(run.rows), shown(expected));
            for (const QStringList &r : expected) EXPECT_EQ(run.asked.value(r[0]), 1) << r[0].toStdString();
            EXPECT_EQ(site.requests().size(), Pages);
            if (QByteArray(connections) == "4") {
                // Requests that came while the server answered another: with one connection
                // none; with four earned, most (a crawl kept to one had 1 to 4 of 40).
                int whileBusy = 0;
                for (const auto &[path, busy] : site.busyOnArrival()) whileBusy += busy > 0 ? 1 : 0;
                EXPECT_GE(whileBusy, Pages / 4);
            }
        }
    }
    setHttpCaFile({});
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A crawl that starts on the web never reads the disk, in any scope, whether a link, a frame, a
// refresh or a redirect names the local file (the redirect's row says where it led); links whose
// decoded scheme is not web are never followed.
TEST_F(HttpCrawl, WebPagesCannotNameLocalFiles) {
    for (CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::ThisFolderAndBelow, CrawlScope::AllPages}) {
        SCOPED_TRACE(int(scope));
        SetUp();
        g().wizard.scope = scope;
        g().wizard.startAddress = server.url(QStringLiteral("/local-links.html"));
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();
        const QList<QStringList> expected = {
            {"/local-links.html", "Indexed"},
            {"/go-to?u=file:///etc/passwd", "Error Opening Page (redirect to file:///etc/passwd refused)"},
            {"/moved/sibling.html", "Indexed"},
        };
        EXPECT_EQ(shown(rows()), shown(expected));
        for (const auto &p : g().index.pages) EXPECT_FALSE(p[IndexTable::Content].toString().contains(QStringLiteral("root:")));
    }
}

// A start page that answers from elsewhere (another host name, another port) takes the crawl
// with it: its links count as the site's, the start row is known by where it led (a link back
// to it is no second row), and relative links are stored from its folder.
TEST_F(HttpCrawl, StartPageRedirectMovesTheStart) {
    test::FixtureServer other{test::FixtureServer::Options{8, 0}};
    ASSERT_TRUE(other.running());
    const QString hostMoved = QStringLiteral("http://localhost:%1").arg(server.port());
    const struct {
        QString start, finalBase;
    } starts[] = {
        {server.url(QStringLiteral("/elsewhere/relocated/")), hostMoved},
        {server.url(QStringLiteral("/go-to?u=")) + other.url(QStringLiteral("/relocated/")), other.url(QString())},
    };
    for (const auto &s : starts) {
        for (CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::ThisFolderAndBelow}) {
            SCOPED_TRACE(s.start.toStdString() + " scope " + std::to_string(int(scope)));
            SetUp();
            g().wizard.scope = scope;
            g().wizard.useRelativeLinks = true;
            g().wizard.startAddress = s.start;
            IndexAdmin().Prepare();
            IndexAdmin().StartIndexing();

            QList<QStringList> got;
            for (const auto &r : IndexAdmin().queue().rows()) got.append({QString(r.address).remove(s.finalBase), r.status()});
            QList<QStringList> expected = {
                {"/relocated/", "Indexed"},
                {"/relocated/page.html", "Indexed"},
                {"/relocated/deeper/leaf.html", "Indexed"},
            };
            QStringList expectedLinks = {"./", "page.html", "deeper/leaf.html"};
            if (scope == CrawlScope::ThisDomain) {
                expected.append(QStringList{"/redir-leaf.html", "Indexed"});
                expectedLinks.append("../redir-leaf.html");
            }
            EXPECT_EQ(shown(got), shown(expected));
            QStringList links;
            for (const auto &p : g().index.pages) links.append(p[IndexTable::Url]);
            EXPECT_EQ(links, expectedLinks);
        }
    }
}

// Any later redirect is held to the scope as a link would be: a page that led outside it is
// not indexed and says where it led; inside it the page is indexed as before, and one that
// another site served keeps its address where relative links are stored.
TEST_F(HttpCrawl, LaterRedirectsAreHeldToTheScope) {
    const QString foreign = QStringLiteral("http://localhost:%1/redir/inside.html").arg(server.port());
    const QString outside = QStringLiteral("Error Opening Page (redirected outside the pages to index: %1)");
    for (CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::ThisFolderAndBelow, CrawlScope::AllPages}) {
        SCOPED_TRACE(int(scope));
        SetUp();
        g().wizard.scope = scope;
        g().wizard.startAddress = server.url(QStringLiteral("/redir/start.html"));
        g().wizard.useRelativeLinks = true;
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();

        const bool all = scope == CrawlScope::AllPages, folder = scope == CrawlScope::ThisFolderAndBelow;
        QList<QStringList> expected = {
            {"/redir/start.html", "Indexed"},
            {"/redir/elsewhere/redir/inside.html", all ? "Indexed" : outside.arg(foreign)},
            {"/redir/to-root/redir-leaf.html", folder ? outside.arg(server.url("/redir-leaf.html")) : "Indexed"},
        };
        if (!folder) expected += QList<QStringList>{{"/go/target", "Indexed"}, {"/moved/sibling.html", "Indexed"}};
        EXPECT_EQ(shown(rows()), shown(expected));
        QStringList links;
        for (const auto &p : g().index.pages) links.append(p[IndexTable::Url]);
        if (all) {
            EXPECT_EQ(links, (QStringList{"start.html", foreign, "../redir-leaf.html", "../moved/target.html",
                                          "../moved/sibling.html"}));
        }
        EXPECT_EQ(g().index.count(), all ? 5 : folder ? 1 : 4);
    }
}

// A page reached through a redirect is indexed once: a redirect to a page listed already (in
// its own row, or as where an earlier redirect led) says where it led, and a link to where an
// earlier redirect led adds no row. Where a redirect leads is taken in the form a link to it
// has, its fragment dropped and its characters escaped ("Location: /with space.html#top" leads
// where the link "with%20space.html" does). Fetched one page at a time or ahead, each page has one
// record.
TEST_F(HttpCrawl, APageReachedThroughRedirectsIsIndexedOnce) {
    const QString same = QStringLiteral("Skipped - Same Page (redirected to %1)");
    const struct {
        const char *start;
        QList<QStringList> rows;
        QStringList links;
    } starts[] = {
        {"/twice/index.html",
         {
             {"/twice/", "Indexed"},
             {"/go/target", "Indexed"},
             {"/twice/later.html", "Indexed"},
             {"/go-to?u=/moved/sibling.html", same.arg(server.url("/moved/sibling.html"))},
             {"/moved/sibling.html", "Indexed"},
             {"/go-to?u=/moved/target.html", same.arg(server.url("/moved/target.html"))},
         },
         {"/twice/", "/moved/target.html", "/twice/later.html", "/moved/sibling.html"}},
        // The next page links to where each redirect led, with and without the fragment.
        {"/spellings/index.html",
         {
             {"/spellings/", "Indexed"},
             {"/go-to?u=/spellings/fragtarget.html%23sec", "Indexed"},
             {"/go-to?u=/spellings/with%20space.html", "Indexed"},
             {"/spellings/next.html", "Indexed"},
         },
         {"/spellings/", "/spellings/fragtarget.html", "/spellings/with%20space.html", "/spellings/next.html"}},
    };
    for (const auto &s : starts) {
      for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string(s.start) + ", connections per host: " + connections);
        SetUp();
        setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        g().wizard.startAddress = server.url(QString::fromLatin1(s.start));
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();

        EXPECT_EQ(shown(rows()), shown(s.rows));
        QStringList links;
        for (const auto &p : g().index.pages) links.append(QString(p[IndexTable::Url]).remove(server.url(QString())));
        EXPECT_EQ(links, s.links);
      }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Links resolve as a browser resolves them: ".." never climbs over the host, however many there
// are, and a link beginning with "//" (or "\\") names a host and takes the page's scheme. The
// scope then decides as for any other address: the same server under another host name is
// another site.
TEST_F(HttpCrawl, LinksNeverClimbOverTheHost) {
    const QString otherHost = QStringLiteral("http://localhost:%1/redir-leaf.html").arg(server.port());
    for (CrawlScope scope : {CrawlScope::ThisDomain, CrawlScope::AllPages}) {
        SCOPED_TRACE(int(scope));
        SetUp();
        g().wizard.scope = scope;
        g().wizard.startAddress = server.url(QStringLiteral("/climb/a/b/p.html"));
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();

        QList<QStringList> expected = {
            {"/climb/a/b/p.html", "Indexed"},
            {"/localhost/secret.html", "Indexed"},
            {"/relocated/page.html", "Indexed"},
            {"/moved/sibling.html", "Indexed"},
            {"/after-404.html", "Indexed"},
        };
        if (scope == CrawlScope::AllPages) expected.append(QStringList{otherHost, "Indexed"});
        EXPECT_EQ(shown(rows()), shown(expected));
    }
}

// A web server tells paths apart by their letter case: a stub "FAQ.html" that links the real
// "faq.html" is one page and the FAQ another, each indexed, with one connection or four; a
// third spelling that no file has is a 404 of its own.
TEST_F(HttpCrawl, PathsThatDifferOnlyInLetterCaseAreTwoPages) {
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        const CrawlRun run = crawl(server, QStringLiteral("/case/index.html"), connections);
        const QList<QStringList> expected = {
            {"/case/", "Indexed", ""},
            {"/case/FAQ.html", "Indexed", ""},
            {"/case/faq.html", "Indexed", ""},
            {"/case/Faq.html", "404 Not Found", ""},
        };
        EXPECT_EQ(shown(run.rows), shown(expected));
        QStringList titles;
        for (const auto &p : g().index.pages) titles << p[IndexTable::Title].toString();
        EXPECT_EQ(titles, QStringList({"Manual", "FAQ stub", "FAQ"}));
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A page's links are read as a browser reads them, so every page a browser opens from a link is
// fetched, whatever the number of connections: character references decoded before a link is
// compared with the page's others (each "&#38;" link its own), an attribute found by its whole
// name with blanks around its "=", a refresh target in quotes, tabs and line breaks of an
// address removed and blanks at its ends trimmed, and a BASE HREF that is no whole address
// resolved against the page's address.
TEST_F(HttpCrawl, EveryPageABrowserOpensFromALink) {
    const QList<QStringList> expected = {
        {"/browser/", "Indexed", ""},
        {"/browser/refq.html", "Indexed", ""},
        {"/browser/art.html?view=article&id=5", "Indexed", ""},
        {"/browser/art.html?view=article&id=6", "Indexed", ""},
        {"/browser/art.html?view=article&id=7", "Indexed", ""},
        {"/browser/a-b.html", "Indexed", ""},
        {"/browser/a-c.html", "Indexed", ""},
        {"/browser/a-e.html", "Indexed", ""},
        {"/browser/sub/one.html", "Indexed", ""},
        {"/browser/sub/two.html", "Indexed", ""},
        {"/browser/spaced.html", "Indexed", ""},
        {"/browser/real.html", "Indexed", ""},
        {"/browser/longline.html", "Indexed", ""},
        {"/browser/ab.html", "Indexed", ""},
        {"/browser/ends.html", "Indexed", ""},
        {"/browser/base-root.html", "Indexed", ""},
        {"/browser/base-sub.html", "Indexed", ""},
        {"/browser/base-deep.html", "Indexed", ""},
        {"/browser/base-host.html", "Indexed", ""},
        {"/browser/deep/from-root.html", "Indexed", ""},
        {"/browser/sub/three.html", "Indexed", ""},
        {"/browser/deep/leaf/leaf.html", "Indexed", ""},
        {"/browser/other/page.html", "Indexed", ""},
    };
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        const test::FixtureServer site;
        ASSERT_TRUE(site.running());
        const CrawlRun run = crawl(site, QStringLiteral("/browser/index.html"), connections);
        EXPECT_EQ(shown(run.rows), shown(expected));
        EXPECT_FALSE(run.asked.contains(QStringLiteral("/browser/decoy.html")));
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// Every web address comes to one form before it is compared, stored or shown: characters past
// ASCII and a "%" that begins no escape escaped (upper-case hex), the host in its ASCII form, no
// port that is the scheme's own, no empty segment in the path. Whatever spellings the links and
// redirects use, each page is one row and asked for once, with one connection as with four. The
// site is reached through the fixture server as a proxy, under an international host name.
TEST_F(HttpCrawl, OnePageInEverySpellingIsOneRow) {
    // The proxy is the fixture server; no_proxy is set aside for the test.
    struct Environment {
        QByteArray noProxy = qgetenv("no_proxy"), upperNoProxy = qgetenv("NO_PROXY");
        bool hadNoProxy = qEnvironmentVariableIsSet("no_proxy"), hadUpperNoProxy = qEnvironmentVariableIsSet("NO_PROXY");
        explicit Environment(int port) {
            qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(port));
            qunsetenv("no_proxy");
            qunsetenv("NO_PROXY");
        }
        ~Environment() {
            qunsetenv("http_proxy");
            if (hadNoProxy) qputenv("no_proxy", noProxy);
            if (hadUpperNoProxy) qputenv("NO_PROXY", upperNoProxy);
            setOption(QStringLiteral("ConnectionsPerHost"), {});
        }
    } environment(server.port());

    const QString host = QStringLiteral("http://xn--bcher-kva.test");
    const QString same = QStringLiteral("Skipped - Same Page (redirected to %1)");
    const QList<QStringList> expectedRows = {
        {"/forms/", "Indexed"},
        {"/forms/caf%C3%A9.html", "Indexed"},
        {"/forms/na%C3%AFve.html", "Indexed"},
        {"/forms/100%25.html", "Indexed"},
        {"/go-to?u=/forms/caf%25C3%25A9.html", same.arg(host + "/forms/caf%C3%A9.html")},
        {"/forms/plain.html", "Indexed"},
        {"/forms/port.html", "Indexed"},
        {"/go-to?u=http://xn--bcher-kva.test:80/forms/port.html", same.arg(host + "/forms/port.html")},
        {"/forms/P/y/z.html", "Indexed"},
        {"/forms/z3.html", "Indexed"},
    };
    const QStringList expectedLinks = {"/forms/",           "/forms/caf%C3%A9.html", "/forms/na%C3%AFve.html",
                                       "/forms/100%25.html", "/forms/plain.html",     "/forms/port.html",
                                       "/forms/P/y/z.html",  "/forms/z3.html"};
    // Each row's address asked for, in that spelling and no other.
    QStringList expectedAsked;
    for (const QStringList &r : expectedRows) expectedAsked.append(r[0]);
    expectedAsked.sort();
    const auto path = [&](const QString &address) { return address.startsWith(host) ? address.mid(host.size()) : address; };
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        SetUp();
        setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        const qsizetype earlier = server.requests().size();
        g().wizard.startAddress = QStringLiteral("http://bücher.test/forms/index.html");
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();

        QList<QStringList> rows;
        for (const auto &r : IndexAdmin().queue().rows()) rows.append({path(r.address), r.status()});
        EXPECT_EQ(shown(rows), shown(expectedRows));
        QStringList links;
        for (const auto &p : g().index.pages) links.append(path(p[IndexTable::Url]));
        EXPECT_EQ(links, expectedLinks);
        QSet<QString> asked;
        for (const QStringList &r : server.requests().mid(earlier)) asked.insert(path(r.value(0)));
        QStringList askedList(asked.begin(), asked.end());
        askedList.sort();
        EXPECT_EQ(askedList, expectedAsked);
    }
}

// A shop on a servlet container: its first answer to a new visitor sets the session cookie and
// writes every link with ";jsessionid=" (any case), as does a redirect's Location. The session
// is no part of a page's address: every page is listed, fetched and linked once without it,
// whether the start address answers or redirects, with one connection as with four; a page's
// other ";" parameters stay as written.
TEST_F(HttpCrawl, ASessionInTheLinksIsNoPartOfThePage) {
    const QList<QStringList> expectedRows = {
        {"/shop/index.jsp", "Indexed", ""},
        {"/shop/products.jsp", "Indexed", ""},
        {"/shop/cart.jsp", "Indexed", ""},
        {"/shop/about.jsp", "Indexed", ""},
        {"/shop/item.jsp?id=1", "Indexed", ""},
        {"/shop/go.jsp", "Indexed", ""},
        {"/shop/catalog.jsp;view=all", "Indexed", ""},
        {"/shop/help.jsp", "Indexed", ""},
        {"/shop/item.jsp?id=2", "Indexed", ""},
    };
    const QStringList expectedLinks = {"/shop/index.jsp",           "/shop/products.jsp", "/shop/cart.jsp",
                                       "/shop/about.jsp",           "/shop/item.jsp?id=1", "/shop/landing.jsp",
                                       "/shop/catalog.jsp;view=all", "/shop/help.jsp",     "/shop/item.jsp?id=2"};
    for (const char *start : {"/shop/index.jsp", "/shop/"}) {
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string(start) + ", connections per host: " + connections);
            const test::FixtureServer site;
            ASSERT_TRUE(site.running());
            const CrawlRun run = [&] {
                // crawl() sets the file types afresh: the shop's pages are JSP ones.
                SetUp();
                g().fileTypes.htmlExtensions = QStringLiteral("html jsp");
                setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
                g().wizard.startAddress = site.url(QString::fromLatin1(start));
                IndexAdmin().Prepare();
                IndexAdmin().StartIndexing();
                CrawlRun r;
                const CrawlQueue &queue = IndexAdmin().queue();
                for (int n = 1; n <= queue.count(); ++n)
                    r.rows.append({QString(queue.row(n).address).remove(site.url(QString())), queue.row(n).status(),
                                   queue.reason(n)});
                for (const QStringList &q : site.requests()) ++r.asked[q.value(0)];
                return r;
            }();
            EXPECT_EQ(shown(run.rows), shown(expectedRows));
            QStringList links;
            for (const auto &p : g().index.pages) links.append(QString(p[IndexTable::Url]).remove(site.url(QString())));
            EXPECT_EQ(links.join(u' ').toStdString(), expectedLinks.join(u' ').toStdString());
            // Each page asked for once; a session only where a redirect's Location wrote one, which
            // is followed as written.
            QMap<QString, int> pages;
            for (auto a = run.asked.cbegin(); a != run.asked.cend(); ++a) {
                const qsizetype session = a.key().indexOf(QLatin1String(";jsessionid="), 0, Qt::CaseInsensitive);
                if (session >= 0)
                    EXPECT_TRUE(a.key().startsWith("/shop/landing.jsp;") || a.key().startsWith("/shop/index.jsp;"))
                        << a.key().toStdString();
                pages[session < 0 ? a.key() : a.key().left(session)] += a.value();
            }
            for (const QStringList &r : expectedRows) EXPECT_EQ(pages.value(r[0]), 1) << r[0].toStdString();
            EXPECT_EQ(pages.value(QStringLiteral("/shop/landing.jsp")), 1);
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A search page this program wrote, served by the site beside its pages, is never indexed.
TEST_F(HttpCrawl, TheSitesOwnSearchPageIsNotIndexed) {
    g().wizard.startAddress = server.url(QStringLiteral("/own/index.html"));
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    const QList<QStringList> expected = {
        {"/own/", "Indexed"},
        {"/own/search.html", "search page written by Quillmaze, not indexed"},
    };
    EXPECT_EQ(shown(rows()), shown(expected));
    EXPECT_EQ(g().index.count(), 1);
}

// A crawl whose list fills (a calendar whose days never run out) says so: the notice names the
// list's size and how many addresses it found in scope but could not list, each counted once.
// The per-user limit is the list's own at most.
TEST_F(HttpCrawl, FullListSaysHowManyAddressesWereLeftWaiting) {
    const struct {
        QVariant stored;
        int limit;
    } limits[] = {{{}, 32767}, {50000, 32767}, {QStringLiteral("many"), 32767}, {0, 32767}, {12, 12}};
    for (const auto &l : limits) {
        setOption(QStringLiteral("MaxPages"), l.stored);
        EXPECT_EQ(userSettings::MaxPages(), l.limit) << l.stored.toString().toStdString();
    }

    g().wizard.startAddress = server.url(QStringLiteral("/calendar/0.html"));
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    setOption(QStringLiteral("MaxPages"), {});

    const auto &rows = IndexAdmin().queue().rows();
    ASSERT_EQ(rows.size(), 12);
    QSet<int> listed, found;
    for (const auto &r : rows) {
        EXPECT_EQ(r.status(), QStringLiteral("Indexed")) << r.address.toStdString();
        const QString day = QString(r.address).remove(server.url(QStringLiteral("/calendar/"))).remove(QStringLiteral(".html"));
        listed.insert(day.toInt());
    }
    for (int day : listed)
        for (int step : {-1, 1, 30, 365}) found.insert(day + step);
    const int waiting = int((found - listed).size());
    EXPECT_GT(waiting, 12);
    EXPECT_EQ(IndexAdmin().AddressesLeftWaiting(), waiting);
    EXPECT_EQ(IndexAdmin().IndexFullNotice(), QStringLiteral("Index full: 12 pages; %1 addresses left waiting").arg(waiting));
    EXPECT_EQ(g().index.count(), 12);

    // A crawl that ends with room in its list says nothing of it.
    g().wizard.startAddress = server.url(QStringLiteral("/redir/start.html"));
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    EXPECT_EQ(IndexAdmin().AddressesLeftWaiting(), 0);
    EXPECT_EQ(IndexAdmin().IndexFullNotice(), QString());
}

// Stop or Back while the crawl waits for a page fetched ahead of it, after the user skipped
// another page on its way: the skipped page's fetch is cancelled at once, the wait ends at once,
// the rows end as they do when every page is fetched in its turn, and nothing fetched ahead is
// left running.
TEST_F(HttpCrawl, StopOrBackWhileWaitingForAPageFetchedAhead) {
    const struct {
        const char *name;
        std::function<void()> act;
        const char *slowStatus;
        IndexState indexState;
    } cases[] = {
        {"stop", [] { IndexAdmin().StopNow(); }, "Skipped", IndexState::Indexing},
        {"back",
         [] { g().flags.indexState = IndexState::Cancelling; httpControl().cancel(); },
         "Retrieving ...", IndexState::Cancelling},
    };
    for (const auto &c : cases) {
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string(c.name) + ", connections per host: " + connections);
            SetUp();
            setOption(QStringLiteral("TransferTimeout"), 30);
            setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
            g().wizard.startAddress = server.url(QStringLiteral("/ahead.html"));
            IndexAdmin().Prepare();
            const QString again = server.url(QStringLiteral("/slow?again"));
            bool heldBeforeSkip = false, heldAfterSkip = true;
            int waitedFor = 0;
            // Skip once About is read and the crawl waits for the slow page, with the second
            // slow page started ahead of it when there are connections for it; then Stop or
            // Back while the crawl still waits. The slow page answers only after seconds.
            const bool oneConnection = std::string(connections) == "1";
            int step = 0;
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                const CrawlQueue &queue = IndexAdmin().queue();
                if (step == 0) {
                    const bool waiting = queue.count() >= 4 && queue.row(2).status() == QLatin1String("Indexed") &&
                                         queue.row(3).status() == QLatin1String("Retrieving ...");
                    if (!waiting || !(oneConnection || IndexAdmin().fetchedAhead().holds(4, again))) return;
                    waitedFor = queue.currentRow;
                    heldBeforeSkip = IndexAdmin().fetchedAhead().holds(4, again);
                    EXPECT_TRUE(IndexAdmin().SkipRow(4));
                    heldAfterSkip = IndexAdmin().fetchedAhead().holds(4, again);
                    step = 1;
                } else if (step == 1) {
                    c.act();
                    step = 2;
                    poll.stop();
                }
            });
            poll.start();
            QElapsedTimer clock;
            clock.start();
            IndexAdmin().StartIndexing();
            EXPECT_LT(clock.elapsed(), 6000);
            const QList<QStringList> expected = {
                {"/ahead.html", "Indexed"},
                {"/about.html", "Indexed"},
                {"/slow", c.slowStatus},
                {"/slow?again", "Skipped"},
                {"/", "To Be Indexed"},
            };
            EXPECT_EQ(step, 2);
            EXPECT_EQ(shown(rows()), shown(expected));
            EXPECT_EQ(waitedFor, 3);
            EXPECT_EQ(heldBeforeSkip, std::string(connections) != "1");
            EXPECT_FALSE(heldAfterSkip);
            EXPECT_EQ(g().index.count(), 2);
            EXPECT_EQ(g().flags.indexState, c.indexState);
            EXPECT_EQ(IndexAdmin().fetchedAhead().outstanding(), 0);
            EXPECT_EQ(IndexAdmin().fetchedAhead().clients(), 0);
            EXPECT_FALSE(httpControl().stillExecuting());
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

// A generated site whose every answer takes a while: with pages fetched ahead the server never
// has more connections open, or requests to answer, than the user's number, and has more than
// one at a time when that allows; rows and records are those of one page at a time.
TEST_F(HttpCrawl, ConnectionsToOneServerStayWithinTheSetting) {
    QList<QStringList> firstRows, firstRecords;
    for (int connections : {1, 2, 4}) {
        SCOPED_TRACE("connections per host: " + std::to_string(connections));
        test::FixtureServer site{test::FixtureServer::Options{8, 40, false, 0.05}};
        ASSERT_TRUE(site.running());
        SetUp();
        setOption(QStringLiteral("ConnectionsPerHost"), connections);
        g().wizard.startAddress = site.url(QStringLiteral("/gen/0.html"));
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();

        QList<QStringList> rowsSeen, records;
        for (const auto &r : IndexAdmin().queue().rows())
            rowsSeen.append({QString(r.address).remove(site.url(QString())), r.status()});
        for (const auto &p : g().index.pages)
            records.append({QString(p[IndexTable::Url]).remove(site.url(QString())), p[IndexTable::Title],
                            p[IndexTable::Description], p[IndexTable::Content]});
        EXPECT_EQ(rowsSeen.size(), 40);
        EXPECT_EQ(records.size(), 40);
        if (firstRows.isEmpty()) {
            firstRows = rowsSeen;
            firstRecords = records;
        } else {
            EXPECT_EQ(shown(rowsSeen), shown(firstRows));
            EXPECT_EQ(records, firstRecords);
        }
        const auto peaks = site.peaks();
        EXPECT_GE(peaks.connections, 1);
        EXPECT_LE(peaks.connections, connections);
        EXPECT_LE(peaks.requests, connections);
        if (connections > 1) {
            EXPECT_GE(peaks.requests, 2);
        }
        EXPECT_EQ(site.requests().size(), 40);
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

namespace {

// A client whose every request fails at once, in the way its case says: for its deadline, for a
// silent server, on its connection, or for a reason another try cannot change. It notes the
// addresses it was asked for.
struct Failure {
    const char *name;
    const char *failure;  // the client's own reason (errorText)
    const char *reason;   // no answer from the server (connectionError)
    bool lost = false;
    bool forGood = false;
};

class FailingPort : public QObject, public HttpPort {
public:
    FailingPort(const Failure &failure, QStringList *asked) : failure_(failure), asked_(asked) {}
    void execute(const QString &address, const QString &) override {
        asked_->append(address);
        running_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!running_) return;
            running_ = false;
            notify(RequestError);
        });
    }
    bool stillExecuting() const override { return running_; }
    void cancel() override { running_ = false; }
    void setTransferTimeout(int) override {}
    void setLimits(qint64, int) override {}
    int statusCode() const override { return 0; }
    QString headerText() const override { return {}; }
    QByteArray header(const QByteArray &) const override { return {}; }
    QString finalAddress() const override { return {}; }
    QString errorText() const override { return QString::fromLatin1(failure_.failure); }
    QByteArray getChunk(qint64) override { return {}; }
    QString connectionError() const override { return QString::fromLatin1(failure_.reason); }
    bool connectionLost() const override { return failure_.lost; }
    bool refusedForGood() const override { return failure_.forGood; }

private:
    Failure failure_;
    QStringList *asked_;
    bool running_ = false;
};

}  // namespace

// A page whose fetch ahead broke off on its connection is fetched once more in its turn: the rows
// are those of one page at a time, never the failure of a fetch that ran early. One whose fetch
// ahead failed otherwise (its deadline, a silent server, the host not found, a certificate
// refused) ends with that reason, as its only request in its turn would, and is not asked for
// again.
TEST_F(HttpCrawl, PagesWhoseFetchAheadBrokeOffAreFetchedInTheirTurn) {
    setOption(QStringLiteral("ConnectionsPerHost"), 1);
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    const auto oneAtATime = rows();
    const auto requestsOneAtATime = server.requests();
    // The paths the server was asked for, one a line, in order.
    const auto asText = [](const QList<QStringList> &requests) {
        QString text;
        for (const QStringList &r : requests) text += r.value(0) + u'\n';
        return text.toStdString();
    };

    const Failure cases[] = {
        {"deadline", "no complete answer within 8 s", ""},
        {"silent", "", "no answer within the time-out"},
        {"connection", "", "the connection closed before the answer was whole", true},
        {"host", "", "Host not found", false, true},
        {"certificate", "", "the server's certificate is self-signed", false, true},
    };
    for (const Failure &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        setOption(QStringLiteral("ConnectionsPerHost"), 4);
        QStringList asked;
        IndexAdmin().fetchedAhead().setClientMaker([&] { return std::make_shared<FailingPort>(c, &asked); });
        const qsizetype earlier = server.requests().size();
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();
        IndexAdmin().fetchedAhead().setClientMaker(nullptr);
        EXPECT_FALSE(asked.isEmpty());
        const QList<QStringList> seen = server.requests().mid(earlier);
        if (c.lost) {
            EXPECT_EQ(shown(rows()), shown(oneAtATime));
            // Only the crawl's own fetches reached the server, in the same order.
            EXPECT_EQ(asText(seen), asText(requestsOneAtATime));
            continue;
        }
        // Every page fetched ahead ends with the reason of its fetch ahead; the server never sees it.
        const CrawlQueue &queue = IndexAdmin().queue();
        for (int n = 1; n <= queue.count(); ++n) {
            if (!asked.contains(queue.row(n).address)) continue;
            SCOPED_TRACE(queue.row(n).address.toStdString());
            EXPECT_EQ(queue.row(n).status().toStdString(),
                      *c.failure ? std::string("Error Opening Page (") + c.failure + ")" : "Error Opening Page");
            EXPECT_EQ(queue.reason(n).toStdString(), c.reason);
            const QString path = QString(queue.row(n).address).remove(server.url(QString()));
            for (const QStringList &r : seen) EXPECT_NE(r.value(0), path);
        }
    }
    setOption(QStringLiteral("ConnectionsPerHost"), {});
}

namespace {

// Lets events run as the crawl's own pump does, and each time looks at this process's
// connections to one server: the most open at once, and any that a started program would
// inherit.
class ConnectionWatch : public QtEventPump {
public:
    explicit ConnectionWatch(int port) : port_(port) {}
    void pump() override {
        QtEventPump::pump();
        int open = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            const int fd = name.toInt();
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0) continue;
            if (peer.ss_family != AF_INET || ntohs(reinterpret_cast<sockaddr_in &>(peer).sin_port) != port_)
                continue;
            ++open;
            if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) inheritable.insert(fd);
        }
        most = std::max(most, open);
    }
    int most = 0;
    QSet<int> inheritable;

private:
    int port_;
};

}  // namespace

// The converters a web crawl starts (pdftotext and pdfinfo) while its connections are open get
// standard input, output and error and the document they are handed, nothing else: the crawl's
// connections are close-on-exec from their start, and whatever else this process holds (libcurl's
// own socket pair, say) is let go before the converter runs.
TEST_F(HttpCrawl, ConvertersInheritOnlyTheirDocument) {
    // Every answer takes a while, so pages are fetched side by side.
    test::FixtureServer site{test::FixtureServer::Options{8, 0, false, 0.05}};
    ASSERT_TRUE(site.running());
    QTemporaryDir tools;
    const QString textReport = tools.filePath(QStringLiteral("pdftotext.txt"));
    const QString infoReport = tools.filePath(QStringLiteral("pdfinfo.txt"));
    test::writeDescriptorLister(tools.filePath(QStringLiteral("pdftotext")), textReport, "Listed descriptors");
    test::writeDescriptorLister(tools.filePath(QStringLiteral("pdfinfo")), infoReport, "Title: Listed\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path);
    setOption(QStringLiteral("ConnectionsPerHost"), 4);
    g().wizard.startAddress = site.url(QStringLiteral("/descriptors.html"));
    auto watch = std::make_shared<ConnectionWatch>(site.port());
    g().ports.events = watch;
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    qputenv("PATH", path);
    setOption(QStringLiteral("ConnectionsPerHost"), {});

    const auto &queue = IndexAdmin().queue();
    ASSERT_EQ(queue.count(), 6);
    EXPECT_EQ(queue.row(6).address, site.url(QStringLiteral("/report.pdf?x=2")));
    EXPECT_EQ(queue.row(6).status(), QStringLiteral("Indexed"));
    EXPECT_GE(watch->most, 2) << "the crawl had connections open side by side";
    EXPECT_TRUE(watch->inheritable.isEmpty()) << watch->inheritable.size() << " connections without close-on-exec";
    for (const QString &report : {textReport, infoReport}) {
        SCOPED_TRACE(report.toStdString());
        const test::StartedWith got = test::readStartedWith(report, 0);
        // The document is named by its descriptor, "/proc/self/fd/N", after "-enc UTF-8".
        ASSERT_GE(got.arguments.size(), 3) << got.arguments.join(u' ').toStdString();
        const QString document = got.arguments[2];
        ASSERT_TRUE(document.startsWith(QStringLiteral("/proc/self/fd/"))) << document.toStdString();
        const int fd = document.mid(14).toInt();
        EXPECT_EQ(got.descriptors.keys(), (QList<int>{0, 1, 2, fd})) << got.above2().toStdString();
        EXPECT_TRUE(got.descriptors.value(fd).startsWith(os::WorkFolder())) << got.above2().toStdString();
    }
}

namespace {

// What a whole-site crawl of a site nginx serves left: its rows as {address, status} and its
// records' links.
struct ServedCrawl {
    QList<QStringList> rows;
    QStringList links;
};

// Crawls the site from `start` with that many connections, its links relative to the start
// folder, folders standing for `defaultFile`; `base` is cut off the rows' addresses.
ServedCrawl crawlServedSite(const QString &start, const QString &base, const char *connections,
                            const QString &defaultFile = QStringLiteral("index.html")) {
    resetGlobals();
    installHttpPort();
    setOption(QStringLiteral("TransferTimeout"), 5);
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    FileTypeSettings &ft = g().fileTypes;
    ft.htmlExtensions = QStringLiteral("html");
    ft.indexHtmlFiles = true;
    WizardSettings &w = g().wizard;
    w.method = IndexMethod::WholeSite;
    w.scope = CrawlScope::ThisDomain;
    w.startAddress = start;
    w.useRelativeLinks = true;
    w.defaultFile = defaultFile;
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    setOption(QStringLiteral("TransferTimeout"), {});
    setOption(QStringLiteral("ConnectionsPerHost"), {});
    ServedCrawl run;
    for (const auto &r : IndexAdmin().queue().rows()) run.rows.append({QString(r.address).remove(base), r.status()});
    for (const auto &p : g().index.pages) run.links.append(p[IndexTable::Url]);
    return run;
}

QByteArray servedPage(const QByteArray &title, const QByteArray &links) {
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p>" + links + "</body></html>";
}

std::string shownRows(const QList<QStringList> &rows) {
    QString text;
    for (const QStringList &r : rows) text += r.join(QStringLiteral(" | ")) + u'\n';
    return text.toStdString();
}

}  // namespace

// A site moved to https and to its "www." name, its pages still linking the old forms of their
// addresses (http://, the bare host): each such page is fetched and led home by its redirect,
// indexed once, and linked as its own page is; a page it leads to that is listed already is that
// page. Other sites and other ports of the host stay out, with no row.
TEST(HttpCrawlServedSite, OldFormsOfAMovedSiteAreFollowedHome) {
    test::NginxServer site{test::NginxServer::MovedSite{}};
    if (!site.whyNot().isEmpty()) GTEST_SKIP() << site.whyNot().toStdString();
    ASSERT_TRUE(site.running());
    const QByteArray host = test::MovedSiteHost;
    ASSERT_TRUE(site.put(QStringLiteral("index.html"),
                         servedPage("Home", "<a href=\"about.html\">a</a>"
                                            "<a href=\"http://" + host + "/contact.html\">c</a>"
                                            "<a href=\"http://www." + host + "/news.html\">n</a>"
                                            "<a href=\"https://" + host + "/team.html\">t</a>"
                                            "<a href=\"http://" + host + "/about.html\">a again</a>"
                                            "<a href=\"https://other-site.test/away.html\">away</a>"
                                            "<a href=\"http://" + host + ":8080/port.html\">port</a>")));
    for (const char *name : {"about", "contact", "news", "team"})
        ASSERT_TRUE(site.put(QString::fromLatin1(name) + QStringLiteral(".html"), servedPage(name, {})));
    setHttpCaFile(site.caFile());
    const QString home = site.url(QString());  // https://www.moved-site.test
    const QList<QStringList> expected = {
        {"/", "Indexed"},
        {"/about.html", "Indexed"},
        {"http://" + host + "/contact.html", "Indexed"},
        {"http://www." + host + "/news.html", "Indexed"},
        {"https://" + host + "/team.html", "Indexed"},
        {"http://" + host + "/about.html", "Skipped - Same Page (redirected to " + home + "/about.html)"},
    };
    // The start as the site's old address: its redirect moves the start home too.
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        const ServedCrawl run = crawlServedSite(QStringLiteral("http://") + host + u'/', home, connections);
        EXPECT_EQ(shownRows(run.rows), shownRows(expected));
        EXPECT_EQ(run.links.join(u' '), QStringLiteral("./ about.html contact.html news.html team.html"));
    }
    setHttpCaFile({});
    QStringList asked;
    for (const QStringList &r : site.requests()) asked.append(r.value(3) + u' ' + r.value(0));
    EXPECT_TRUE(asked.contains("http://" + host + " GET /contact.html HTTP/1.1")) << asked.join(u'\n').toStdString();
    for (const QString &r : asked) EXPECT_FALSE(r.contains(QStringLiteral("port.html")) || r.contains(QStringLiteral("away.html")));
}

// A site behind a front controller has no file by the default name: its home page, crawled from
// the site's top folder, is linked as that folder ("./"), as every folder's page is by its folder,
// and a link to the default file is still that page, not a page of its own.
TEST(HttpCrawlServedSite, TheHomePageIsLinkedAsItsFolder) {
    test::NginxServer site{test::NginxServer::Tls::None,
                           QStringLiteral("location = /index.html { return 404; } "
                                          "location = / { try_files /front.html =404; }")};
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(site.put(QStringLiteral("front.html"),
                         servedPage("Front", "<a href=\"about/\">about</a><a href=\"2024/05/hello/\">hello</a>"
                                             "<a href=\"index.html\">home</a><a href=\"/\">home</a>")));
    ASSERT_TRUE(site.put(QStringLiteral("about/index.html"), servedPage("About", {})));
    ASSERT_TRUE(site.put(QStringLiteral("2024/05/hello/index.html"), servedPage("Hello", {})));
    const QString base = site.url(QString());
    const struct {
        const char *defaultFile;
        QList<QStringList> rows;
    } cases[] = {
        {"index.html", {{"/", "Indexed"}, {"/about/", "Indexed"}, {"/2024/05/hello/", "Indexed"}}},
        // No default file: a link to "index.html" names that file, which this site has not.
        {"", {{"/", "Indexed"}, {"/about/", "Indexed"}, {"/2024/05/hello/", "Indexed"}, {"/index.html", "404 Not Found"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("default file: ") + c.defaultFile);
        for (const char *connections : {"1", "4"}) {
            SCOPED_TRACE(std::string("connections per host: ") + connections);
            const ServedCrawl run = crawlServedSite(base + u'/', base, connections, QString::fromLatin1(c.defaultFile));
            EXPECT_EQ(shownRows(run.rows), shownRows(c.rows));
            EXPECT_EQ(run.links.join(u' '), QStringLiteral("./ about/ 2024/05/hello/"));
        }
    }
}

// A start address that answers with a redirect into a folder ("/" to "/en/", as multilingual sites
// do) moves the folder the results' links are written for; the run says so, and where the search
// page belongs. A start whose page answers where it was asked says nothing.
TEST(HttpCrawlServedSite, AStartRedirectedIntoAFolderSaysWhereThePageBelongs) {
    test::NginxServer site{test::NginxServer::Tls::None, QStringLiteral("location = / { return 302 /en/; }")};
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(site.put(QStringLiteral("en/index.html"),
                         servedPage("English", "<a href=\"docs/\">docs</a><a href=\"../fr/\">fr</a>")));
    ASSERT_TRUE(site.put(QStringLiteral("en/docs/index.html"), servedPage("Docs", {})));
    ASSERT_TRUE(site.put(QStringLiteral("fr/index.html"), servedPage("French", "<a href=\"../en/\">en</a>")));
    const QString base = site.url(QString());
    const ServedCrawl run = crawlServedSite(base + u'/', base, "4");
    EXPECT_EQ(shownRows(run.rows), shownRows({{"/en/", "Indexed"}, {"/en/docs/", "Indexed"}, {"/fr/", "Indexed"}}));
    EXPECT_EQ(run.links.join(u' '), QStringLiteral("./ docs/ ../fr/"));
    EXPECT_EQ(IndexAdmin().LinkFolderNotice(),
              QStringLiteral("Result links are relative to %1/en/: place the search page there").arg(base));

    // Links converted to absolute ones open from anywhere; stored absolute, they never were relative.
    for (auto &p : g().index.pages) p[IndexTable::Url] = base + QStringLiteral("/en/") + QString(p[IndexTable::Url]);
    EXPECT_EQ(IndexAdmin().LinkFolderNotice(), QString());
    EXPECT_EQ(crawlServedSite(base + QStringLiteral("/fr/"), base, "1").links.join(u' '), QStringLiteral("./ ../en/ ../en/docs/"));
    EXPECT_EQ(IndexAdmin().LinkFolderNotice(), QString());
}

namespace {

// A whole-site crawl of a site nginx serves, from its top folder, with the file types
// "html htm", "txt" and "pdf": its rows as {path, status}.
QList<QStringList> crawlTypedSite(const test::NginxServer &site, const char *connections) {
    resetGlobals();
    installHttpPort();
    setOption(QStringLiteral("TransferTimeout"), 5);
    setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
    FileTypeSettings &ft = g().fileTypes;
    ft.htmlExtensions = QStringLiteral("html htm");
    ft.textExtensions = QStringLiteral("txt");
    ft.officeExtensions = QStringLiteral("pdf");
    ft.indexHtmlFiles = ft.indexTextFiles = ft.indexOfficeFiles = true;
    WizardSettings &w = g().wizard;
    w.method = IndexMethod::WholeSite;
    w.scope = CrawlScope::ThisDomain;
    w.startAddress = site.url(QStringLiteral("/"));
    w.defaultFile = QStringLiteral("index.html");
    IndexAdmin().Prepare();
    IndexAdmin().StartIndexing();
    setOption(QStringLiteral("TransferTimeout"), {});
    setOption(QStringLiteral("ConnectionsPerHost"), {});
    QList<QStringList> rows;
    for (const auto &r : IndexAdmin().queue().rows()) rows.append({QString(r.address).remove(site.url(QString())), r.status()});
    return rows;
}

// A directory listing as Apache writes it: each column's header links the listing sorted by it.
QByteArray apacheListing(const QByteArray &path, const QByteArray &entries, const QByteArray &options = {}) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<html>\n <head>\n  <title>Index of " + path +
           "</title>\n </head>\n <body>\n<h1>Index of " + path + "</h1>\n<pre><img src=\"/icons/blank.gif\" alt=\"Icon \"> "
           "<a href=\"?C=N;O=D" + options + "\">Name</a>                    <a href=\"?C=M;O=A" + options +
           "\">Last modified</a>      <a href=\"?C=S;O=A" + options + "\">Size</a>  <a href=\"?C=D;O=A" + options +
           "\">Description</a><hr>" + entries + "<hr></pre>\n</body></html>\n";
}

}  // namespace

// Sites made on Windows link "INDEX.HTM" and "SCAN0001.PDF": the file-type lists are matched in
// their letter case, so such a link is not fetched, but it has its row, which says why. A type no
// list holds in any case is passed over as before.
TEST(HttpCrawlServedSite, ALinkWhoseTypeIsListedInAnotherCaseGetsItsRow) {
    test::NginxServer site;
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(site.put(QStringLiteral("index.html"),
                         servedPage("Home", "<a href=\"INDEX.HTM\">1</a><a href=\"Mixed.Htm\">2</a><a href=\"README.TXT\">3</a>"
                                            "<a href=\"SCAN0001.PDF\">4</a><a href=\"FOO.XYZ\">5</a><a href=\"page.htm\">6</a>")));
    for (const char *name : {"INDEX.HTM", "Mixed.Htm", "README.TXT", "SCAN0001.PDF", "FOO.XYZ", "page.htm"})
        ASSERT_TRUE(site.put(QString::fromLatin1(name), servedPage(name, {})));
    const QString why = QStringLiteral(" is not indexed; file types are matched in their case)");
    const QList<QStringList> expected = {
        {"/", "Indexed"},
        {"/INDEX.HTM", "Error Opening Page (the file type .HTM" + why},
        {"/Mixed.Htm", "Error Opening Page (the file type .Htm" + why},
        {"/README.TXT", "Error Opening Page (the file type .TXT" + why},
        {"/SCAN0001.PDF", "Error Opening Page (the file type .PDF" + why},
        {"/page.htm", "Indexed"},
    };
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        EXPECT_EQ(shownRows(crawlTypedSite(site, connections)), shownRows(expected));
    }
    // Such a link is never asked for.
    QStringList asked;
    for (const QStringList &r : site.requests()) asked.append(r.value(0));
    EXPECT_EQ(asked.filter(QRegularExpression(QStringLiteral("INDEX|Mixed|README|SCAN|FOO"))), QStringList()) << asked.join(u'\n').toStdString();
}

// A server's directory listing is one page: the links of its column headers ("?C=N;O=D" and the
// others, as Apache writes them) only sort it, and are not followed. A query of a page that is
// no listing is followed as before, and so is a listing's other query (its pagination).
TEST(HttpCrawlServedSite, ADirectoryListingIsOnePageWhateverItsSortOrder) {
    test::NginxServer site;
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(site.put(QStringLiteral("index.html"),
                         apacheListing("/", "<a href=\"docs/\">docs/</a>\n<a href=\"news.html\">news.html</a>\n"
                                            "<a href=\"?page=2\">more</a>\n")));
    ASSERT_TRUE(site.put(QStringLiteral("docs/index.html"),
                         apacheListing("/docs", "<a href=\"/\">Parent Directory</a>\n<a href=\"guide.html\">guide.html</a>\n",
                                       ";F=1")));
    ASSERT_TRUE(site.put(QStringLiteral("docs/guide.html"), servedPage("Guide", {})));
    ASSERT_TRUE(site.put(QStringLiteral("news.html"), servedPage("News", "<a href=\"?page=2\">2</a><a href=\"?C=M;O=A\">sorted</a>")));
    const QList<QStringList> expected = {
        {"/", "Indexed"},
        {"/docs/", "Indexed"},
        {"/news.html", "Indexed"},
        {"/?page=2", "Indexed"},
        {"/docs/guide.html", "Indexed"},
        {"/news.html?page=2", "Indexed"},
        {"/news.html?C=M;O=A", "Indexed"},
    };
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        EXPECT_EQ(shownRows(crawlTypedSite(site, connections)), shownRows(expected));
    }
}
