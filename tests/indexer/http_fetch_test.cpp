// The HTTP control, its state-change handler and the two web fetches, against a real server.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "indexer/AnswerHead.h"
#include "indexer/CurlHttpClient.h"
#include "indexer/HttpControl.h"
#include "indexer/PageDecoding.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace quill;

namespace {

using test::setOption;

class HttpFetch : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        installHttpPort();
        g().flags.indexState = IndexState::Indexing;
        setOption(QStringLiteral("TransferTimeout"), 1);
        setOption(QStringLiteral("UserAgent"), {});
        ASSERT_TRUE(server.running());
    }
    void TearDown() override { setOption(QStringLiteral("TransferTimeout"), {}); }
    test::FixtureServer server{test::FixtureServer::Options{8, 0}};
};

}  // namespace

TEST_F(HttpFetch, PagesAndTheirOutcomes) {
    struct Case {
        const char *path;
        bool fetched;
        const char *textPart;  // in the answer's text when fetched
        bool f403, f404, f500;
        const char *finalPath;
    };
    const Case cases[] = {
        {"/index.html", true, "Welcome to the fixture site", false, false, false, "/index.html"},
        // 403, 404 and 500 pages keep their body (for their links) and set their flag.
        {"/status/403", true, "Error page 403", true, false, false, "/status/403"},
        {"/status/404", true, "Error page 404", false, true, false, "/status/404"},
        {"/status/500", true, "Error page 500", false, false, true, "/status/500"},
        // The status code decides, not words in the headers or the reason phrase.
        {"/words", true, "Misleading words", false, false, false, "/words"},
        {"/reason/404/Gone%20Away", true, "Own reason phrase", false, true, false, "/reason/404/Gone%20Away"},
        {"/reason/200/Not%20Found", true, "Own reason phrase", false, false, false, "/reason/200/Not%20Found"},
        // Any other error answer gives no text at all, whatever its body says.
        {"/status/401", false, "", false, false, false, "/status/401"},
        {"/status/503", false, "", false, false, false, "/status/503"},
        {"/status/302", false, "", false, false, false, "/status/302"},
        {"/go/target", true, "The page behind the redirect", false, false, false, "/moved/target.html"},
        {"/loop", false, "", false, false, false, nullptr},
        {"/empty", false, "", false, false, false, "/empty"},
        {"/slow", false, "", false, false, false, nullptr},   // beyond the transfer time-out
        {"/stall", false, "", false, false, false, nullptr},  // stops sending half-way
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        QElapsedTimer clock;
        clock.start();
        const WebAnswer pf = fetchWebPage(server.url(QString::fromLatin1(c.path)));
        EXPECT_EQ(pf.fetched(), c.fetched);
        EXPECT_LT(clock.elapsed(), 6000);  // never waits for the slow server's answer
        if (c.fetched) {
            EXPECT_TRUE(pf.text.contains(QString::fromUtf8(c.textPart)));
        } else {
            EXPECT_TRUE(pf.text.isEmpty());
        }
        EXPECT_EQ(pf.http403, c.f403);
        EXPECT_EQ(pf.http404, c.f404);
        EXPECT_EQ(pf.http500, c.f500);
        EXPECT_FALSE(httpControl().awaitingAnswer());
        if (c.finalPath) {
            EXPECT_EQ(pf.finalAddress, server.url(QString::fromLatin1(c.finalPath)));
        }
    }
}

// A success with nothing in it, typed or not, says why it is not a page.
TEST_F(HttpFetch, AnEmptyAnswerSaysSo) {
    for (const char *path : {"/empty", "/empty-untyped"}) {
        SCOPED_TRACE(path);
        const WebAnswer answer = fetchWebPage(server.url(QString::fromLatin1(path)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_FALSE(answer.fetched());
        EXPECT_EQ(answer.reason.toStdString(), "the page is empty");
    }
}

// A chain of redirects past the limit says so, instead of giving the last redirect as the answer.
TEST_F(HttpFetch, ARedirectChainPastTheLimitSaysSo) {
    const WebAnswer answer = fetchWebPage(server.url(QStringLiteral("/loop")));
    EXPECT_FALSE(answer.fetched());
    EXPECT_EQ(answer.failure, QStringLiteral("too many redirects"));
    EXPECT_TRUE(answer.reason.isEmpty());
    // Six requests: the first and the five redirects followed, asked once only.
    EXPECT_EQ(server.requests().size(), 6);
}

// A connection is kept for the next request while the server keeps it; one the server ended
// without a word is no failure of the next page, which is asked once. (A page's one more try
// asks on a connection of its own.)
TEST_F(HttpFetch, AConnectionIsKeptWhileTheServerKeepsIt) {
    for (const char *path : {"/index.html", "/about.html", "/then-close", "/then-close", "/index.html", "/then-close"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fetchWebPage(server.url(QString::fromLatin1(path))).fetched());
    }
    EXPECT_EQ(server.requests().size(), 6);
    EXPECT_EQ(server.peaks().connections, 1);
}

TEST_F(HttpFetch, RefusedConnectionIsNotFetched) {
    int freePort;
    {
        test::FixtureServer other;
        freePort = other.port();
    }
    EXPECT_FALSE(fetchWebPage(QStringLiteral("http://127.0.0.1:%1/index.html").arg(freePort)).fetched());
    EXPECT_FALSE(fetchWebPage(QStringLiteral("http:///nohost")).fetched());
    EXPECT_FALSE(httpControl().awaitingAnswer());
}

TEST_F(HttpFetch, UserAgentIsReadAfreshForEveryRequest) {
    ASSERT_TRUE(fetchWebPage(server.url(QStringLiteral("/about.html"))).fetched());
    setOption(QStringLiteral("UserAgent"), QStringLiteral("QuillTest/1.0 (fixture)"));
    ASSERT_TRUE(fetchWebPage(server.url(QStringLiteral("/index.html"))).fetched());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], (QStringList{"/about.html", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)"}));
    EXPECT_EQ(seen[1], (QStringList{"/index.html", "QuillTest/1.0 (fixture)"}));
}

TEST_F(HttpFetch, PagesAreDecodedByTheirCharset) {
    const struct {
        const char *path;
        const char *text;
    } cases[] = {
        {"/charset/header/iso-8859-1.html", "Café crème à la façon"},
        {"/charset/header/shift_jis.html", "日本語のページ"},
        {"/charset/meta/koi8-r.html", "Привет, мир"},
        {"/charset/meta/shift_jis.html", "日本語のページ"},
        {"/charset/none/utf-8.html", "Grüße aus Köln, 日本語"},
        {"/charset/none/windows-1252.html", "“Smart” quotes cost 5 € – naïve"},
        {"/charset/none/iso-8859-1.html", "Café crème à la façon"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const WebAnswer answer = fetchWebPage(server.url(QString::fromLatin1(c.path)));
        ASSERT_TRUE(answer.fetched());
        EXPECT_TRUE(answer.text.contains(QString::fromUtf8(c.text))) << answer.text.toStdString();
    }
}

TEST(PageDecoding, MarkThenHeaderThenDeclarationThenUtf8ThenWindows1252) {
    const QByteArray latin = "<meta charset=\"koi8-r\"><p>caf\xe9</p>";
    const struct {
        QByteArray body, contentType;
        QString text;
    } cases[] = {
        // A byte-order mark wins over the header and the declaration.
        {"\xEF\xBB\xBF<meta charset=\"iso-8859-1\">caf\xc3\xa9", "text/html; charset=iso-8859-1",
         QStringLiteral("<meta charset=\"iso-8859-1\">café")},
        {QByteArray("\xff\xfe" "h\0i\0", 6), "text/html; charset=utf-8", QStringLiteral("hi")},
        // A declared UTF-16 is UTF-8, from the web as from disk.
        {"<meta charset=\"utf-16\">caf\xc3\xa9", "text/html", QStringLiteral("<meta charset=\"utf-16\">café")},
        // The header wins over the page's declaration.
        {latin, "text/html; charset=ISO-8859-1", QStringLiteral("<meta charset=\"koi8-r\"><p>café</p>")},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">\xf0\xd2", "text/html",
         QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">Пр")},
        // The declaration in any case, after a META tag without one; only the page's first
        // 4096 bytes are looked at, so a tag that begins there but ends later declares nothing.
        {"<META name=x><Meta Charset='KOI8-R'>\xf0\xd2", "text/html",
         QStringLiteral("<META name=x><Meta Charset='KOI8-R'>Пр")},
        {QByteArray(4090, ' ') + "<meta charset=koi8-r>\xf0\xd2", "text/html",
         QString(4090, u' ') + QStringLiteral("<meta charset=koi8-r>ðÒ")},
        // An unknown charset in the header falls through to the next rule.
        {"caf\xc3\xa9", "text/html; charset=no-such-thing", QStringLiteral("café")},
        {"\x93quoted\x94 \x80", "text/html", QStringLiteral("“quoted” €")},
        {QByteArray("\xff\xfe" "h\0i\0", 6), "text/html", QStringLiteral("hi")},
        {"", "text/html", QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decodePageText(c.body, c.contentType), c.text) << c.body.toStdString();
        // Without a header, a page from the web reads as the same file from disk.
        EXPECT_EQ(decodePageText(c.body, "text/html"), DecodePageBytes(c.body, true)) << c.body.toStdString();
    }
}

TEST_F(HttpFetch, DocumentIsStreamedToATemporaryFileAndRemoved) {
    QFile fixture(QStringLiteral(QUILL_TEST_DIR "/http_site/report.pdf"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray expected = fixture.readAll();

    QString seenPath;
    QByteArray seenBytes;
    const WebAnswer answer = fetchWebDocument(server.url(QStringLiteral("/report.pdf?x=1")), [&](const QString &path, const WebAnswer &) {
        seenPath = path;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) seenBytes = f.readAll();
        return QStringLiteral("converted");
    });
    EXPECT_TRUE(answer.fetched());
    EXPECT_EQ(answer.text, QStringLiteral("converted"));
    // The type comes from the address without its query.
    EXPECT_TRUE(seenPath.endsWith(QStringLiteral(".pdf"))) << seenPath.toStdString();
    EXPECT_TRUE(seenPath.startsWith(os::WorkFolder())) << seenPath.toStdString();
    EXPECT_EQ(seenBytes, expected);
    EXPECT_FALSE(QFileInfo::exists(seenPath));
    EXPECT_EQ(answer.downloadFile, seenPath);
    EXPECT_FALSE(httpControl().awaitingAnswer());
}

TEST_F(HttpFetch, FailedDocumentsAreNeitherConvertedNorLeftBehind) {
    for (const char *path : {"/status/403", "/status/404", "/status/500", "/status/401", "/status/503",
                             "/missing.pdf", "/slow", "/stall"}) {
        SCOPED_TRACE(path);
        bool converted = false;
        const WebAnswer answer = fetchWebDocument(server.url(QString::fromLatin1(path)), [&](const QString &, const WebAnswer &) {
            converted = true;
            return QString();
        });
        EXPECT_FALSE(answer.fetched());
        EXPECT_FALSE(converted);
        EXPECT_FALSE(answer.downloadFile.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(answer.downloadFile));
        EXPECT_FALSE(httpControl().awaitingAnswer());
    }
    // A conversion that gives no text fails, and its file goes too.
    const WebAnswer empty = fetchWebDocument(server.url(QStringLiteral("/report.pdf")), [](const QString &, const WebAnswer &) { return QString(); });
    EXPECT_FALSE(empty.fetched());
    EXPECT_FALSE(QFileInfo::exists(empty.downloadFile));
}

TEST_F(HttpFetch, UnwritableDownloadFileIsAnError) {
    EXPECT_FALSE(fetchToDownloadFile(server.url(QStringLiteral("/report.pdf")), QStringLiteral("/nonexistent-folder/VBN0001.pdf")).succeeded());
    EXPECT_TRUE(g().flags.errorOccurred);
    EXPECT_FALSE(httpControl().awaitingAnswer());
    EXPECT_FALSE(httpControl().stillExecuting());
}

TEST(DocumentExtension, FromTheAddressWithoutQuery) {
    const struct {
        const char *address, *ext;
    } cases[] = {
        {"http://h/report.pdf?x=1", ".pdf"}, {"http://h/a.b/Deck.PPTX#p2", ".PPTX"},
        {"http://h/dir/", ""},                {"http://h/x.p%2Fdf", ""},
        {"http://h/noext?y=a.pdf", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(documentExtension(QString::fromLatin1(c.address)), QString::fromLatin1(c.ext)) << c.address;
}

// The bytes of an answer that names no type, as the crawl reads them: documents by their reader's
// extension, text and pages as the address says, anything else no text, named by what it is.
TEST(AnswerSniffing, BytesOfAnUntypedAnswer) {
    const auto fixture = [](const char *name) {
        QFile f(QStringLiteral(QUILL_TEST_DIR "/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray xls = fixture("fixtures/docs/legacy.xls");
    using Reading = AnswerType::Reading;
    const struct {
        const char *what;
        QByteArray bytes;
        Reading reading;
        const char *type, *extension;
    } cases[] = {
        {"pdf", fixture("http_site/report.pdf"), Reading::Document, "application/pdf", "pdf"},
        {"docx", fixture("fixtures/docs/report.docx"), Reading::Document, "application/zip", "docx"},
        {"xlsx", fixture("fixtures/docs/budget.xlsx"), Reading::Document, "application/zip", "xlsx"},
        {"pptx", fixture("fixtures/docs/slides.pptx"), Reading::Document, "application/zip", "pptx"},
        {"odt", fixture("fixtures/docs/notes.odt"), Reading::Document, "application/zip", "odt"},
        {"ods", fixture("fixtures/docs/table.ods"), Reading::Document, "application/zip", "ods"},
        {"odp", fixture("fixtures/docs/deck.odp"), Reading::Document, "application/zip", "odp"},
        {"xls", xls, Reading::Document, "application/x-ole-storage", "xls"},
        {"rtf", fixture("fixtures/docs/letter.rtf"), Reading::Document, "text/rtf", "rtf"},
        // An OLE file cut short, a zip of no document: no text, named by their container.
        {"xls cut short", xls.left(600), Reading::NoText, "application/x-ole-storage", ""},
        {"zip", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10) + QByteArray(40, '\0'), Reading::NoText, "application/zip", ""},
        {"png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), Reading::NoText, "image/png", ""},
        {"gif", QByteArray("GIF89a\x01\0\x01\0\x80\0\0", 13), Reading::NoText, "image/gif", ""},
        {"jpeg", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), Reading::NoText, "image/jpeg", ""},
        {"gzip", QByteArray("\x1F\x8B\x08\0\0\0\0\0", 8), Reading::NoText, "application/x-gzip", ""},
        {"program", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0", 10), Reading::NoText, "application/octet-stream", ""},
        {"postscript", "%!PS-Adobe-3.0\n%%Title: x\n", Reading::NoText, "application/postscript", ""},
        // Pages and text: read as the address says, whatever letters they begin with.
        {"html", " \r\n<!doctype html><html><body>x</body></html>", Reading::Page, "", ""},
        {"xml", "<?xml version=\"1.0\"?><rss/>", Reading::Page, "", ""},
        {"text", "BMW and ID3 tags are words here\n", Reading::Page, "", ""},
        {"utf-16", QByteArray("\xFF\xFEh\0i\0", 6), Reading::Page, "", ""},
        {"empty", "", Reading::Page, "", ""},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty() && QByteArrayView(c.what) != "empty") << c.what;
        for (const char *named : {"", "*/*", "application/unknown", "unknown/unknown", "not a type"}) {
            const AnswerType type = typeOfAnswer(named, c.bytes);
            EXPECT_EQ(type.reading, c.reading) << c.what << " named " << named;
            EXPECT_EQ(type.mediaType, QLatin1String(c.type)) << c.what;
            EXPECT_EQ(type.extension, QLatin1String(c.extension)) << c.what;
            EXPECT_EQ(type.sniffed, c.reading != Reading::Page) << c.what;
        }
    }
    // A type named is the type: its bytes are not sniffed into a document.
    EXPECT_EQ(typeOfAnswer("application/octet-stream", fixture("http_site/report.pdf")).reading, Reading::NoText);
    EXPECT_EQ(typeOfAnswer("text/plain", fixture("http_site/report.pdf")).reading, Reading::Page);
}

// The file name an answer gives itself: the extended form over the plain one where it can be
// read, never a path.
TEST(AnswerSniffing, FileNameOfAnAttachment) {
    const struct {
        const char *value, *name;
    } cases[] = {
        {"attachment; filename=\"manual.pdf\"", "manual.pdf"},
        {"attachment;filename=manual.pdf", "manual.pdf"},
        {"ATTACHMENT; FileName = \"Upper.PDF\" ", "Upper.PDF"},
        {"inline; filename=\"notes.txt\"", "notes.txt"},
        {"attachment; filename=\"a\\\"b.pdf\"", "a\"b.pdf"},
        {"attachment; filename=\"fallback.bin\"; filename*=UTF-8''r%C3%A9sum%C3%A9.docx", "r\xC3\xA9sum\xC3\xA9.docx"},
        {"attachment; filename*=utf-8''r%C3%A9sum%C3%A9.docx; filename=\"fallback.bin\"", "r\xC3\xA9sum\xC3\xA9.docx"},
        {"attachment; filename*=iso-8859-1'en'%A3%20rates.txt", "\xC2\xA3 rates.txt"},
        // An empty parameter is skipped: a ";" at the end, as download scripts write the header.
        {"attachment; filename=\"manual.pdf\";", "manual.pdf"},
        {"attachment; filename=manual.pdf;", "manual.pdf"},
        {"attachment;filename=\"manual.pdf\"; ", "manual.pdf"},
        {"attachment; ; filename=\"a.pdf\";; filename*=UTF-8''b.pdf ;", "b.pdf"},
        {"attachment;", ""},
        // An extended name that cannot be read leaves the plain one.
        {"attachment; filename*=UTF-8''bad%ZZ.pdf; filename=\"good.pdf\"", "good.pdf"},
        {"attachment; filename*=UTF-8''bad%FF.pdf; filename=\"good.pdf\"", "good.pdf"},
        {"attachment; filename*=KOI8-R''x.pdf; filename=\"good.pdf\"", "good.pdf"},
        {"attachment; filename*=\"UTF-8''quoted.pdf\"; filename=\"good.pdf\"", "good.pdf"},
        // A name, never a path, and no control character.
        {"attachment; filename=\"../../etc/places.csv\"", "places.csv"},
        {"attachment; filename=C:\\temp\\x.pdf", "x.pdf"},
        {"attachment; filename*=UTF-8''..%2F..%2Fx.csv", "x.csv"},
        {"attachment; filename=\"a\tb\x01.pdf\"", "ab.pdf"},
        {"attachment; filename=\"..\"", ""},
        // No name.
        {"attachment", ""},
        {"", ""},
        {"attachment; filename=\"unended.pdf", ""},
        {"attachment; filename=\"x.pdf\" junk", ""},
        {"attachment; size=12", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(attachmentName(c.value), QString::fromUtf8(c.name)) << c.value;
    EXPECT_EQ(attachmentName("attachment; filename=\"" + QByteArray(400, 'a') + ".pdf\"").size(), 255);
    // The cut at 255 leaves no blank at the end and no half of a character; C1 controls go too.
    EXPECT_EQ(attachmentName("attachment; filename=\"" + QByteArray(254, 'a') + " b.pdf\""), QString(254, u'a'));
    const QString cutPair = attachmentName("attachment; filename=\"" + QByteArray(254, 'a') + "\xF0\x9F\x98\x80.pdf\"");
    EXPECT_EQ(cutPair, QString(254, u'a'));
    EXPECT_EQ(attachmentName("attachment; filename=\"a\xC2\x85" "b\xC2\x9F.pdf\""), QStringLiteral("ab.pdf"));
}

// Stop, Back and the window closing reach a waiting fetch through events, as a click would.
TEST_F(HttpFetch, StopBackAndClosingEndTheWait) {
    setOption(QStringLiteral("TransferTimeout"), 30);
    const struct {
        const char *name;
        std::function<void()> act;
    } interruptions[] = {
        {"stop", [] { g().flags.stopIndexing = true; httpControl().cancel(); }},
        {"back", [] { g().flags.indexState = IndexState::Cancelling; httpControl().cancel(); }},
        {"closing", [] { g().flags.closing = true; }},
        // The waits also end on the flags alone.
        {"back flag", [] { g().flags.indexState = IndexState::Cancelling; }},
        {"error elsewhere", [] { g().flags.errorOccurred = true; }},
    };
    for (bool document : {false, true}) {
        for (const auto &i : interruptions) {
            SCOPED_TRACE(std::string(i.name) + (document ? " document" : " page"));
            resetGlobals();
            g().flags.indexState = IndexState::Indexing;
            QTimer::singleShot(200, i.act);
            QElapsedTimer clock;
            clock.start();
            bool converted = false;
            const WebAnswer answer = document
                ? fetchWebDocument(server.url(QStringLiteral("/stall")), [&](const QString &, const WebAnswer &) {
                      converted = true;
                      return QString();
                  })
                : fetchWebPage(server.url(QStringLiteral("/slow")));
            EXPECT_FALSE(answer.fetched());
            EXPECT_FALSE(converted);
            EXPECT_LT(clock.elapsed(), 6000);
            if (document) {
                EXPECT_FALSE(QFileInfo::exists(answer.downloadFile));
            }
        }
    }
    // The control is usable at once afterwards.
    resetGlobals();
    g().flags.indexState = IndexState::Indexing;
    EXPECT_TRUE(fetchWebPage(server.url(QStringLiteral("/about.html"))).fetched());
}

// The certificate is checked: a server whose certificate nothing trusts gives no page and says
// why, the same server trusted gives it.
TEST(HttpsFetch, CertificatesAreVerified) {
    resetGlobals();
    installHttpPort();
    g().flags.indexState = IndexState::Indexing;
    test::FixtureServer server{test::FixtureServer::Options{8, 0, true}};
    ASSERT_TRUE(server.running());
    const WebAnswer untrusted = fetchWebPage(server.url(QStringLiteral("/index.html")));
    EXPECT_FALSE(untrusted.fetched());
    EXPECT_TRUE(untrusted.text.isEmpty());
    EXPECT_EQ(untrusted.reason, QStringLiteral("the server's certificate is self-signed"));

    setHttpCaFile(QStringLiteral(QUILL_TEST_DIR "/tls/fixture-cert.pem"));
    const WebAnswer trusted = fetchWebPage(server.url(QStringLiteral("/index.html")));
    EXPECT_TRUE(trusted.fetched());
    EXPECT_TRUE(trusted.text.contains(QStringLiteral("Welcome")));

    // Redirects are followed from https to https, never down to plain http.
    const WebAnswer moved = fetchWebPage(server.url(QStringLiteral("/go/target")));
    EXPECT_TRUE(moved.fetched());
    EXPECT_EQ(moved.finalAddress, server.url(QStringLiteral("/moved/target.html")));
    test::FixtureServer plain;
    ASSERT_TRUE(plain.running());
    const QString down = plain.url(QStringLiteral("/index.html"));
    EXPECT_TRUE(fetchWebPage(plain.url(QStringLiteral("/go-to?u=")) + server.url(QStringLiteral("/about.html"))).fetched());
    const WebAnswer refused = fetchWebPage(server.url(QStringLiteral("/go-to?u=")) + down);
    EXPECT_FALSE(refused.fetched());
    EXPECT_TRUE(refused.text.isEmpty());
    EXPECT_EQ(refused.failure, QStringLiteral("redirect to %1 refused").arg(down));
    for (const QStringList &r : plain.requests()) EXPECT_NE(r.value(0), QStringLiteral("/index.html"));
    setHttpCaFile({});
}

// Hostile answers end within the fetch's bounds, each with its reason, and the control is
// usable at once afterwards.
TEST_F(HttpFetch, BodiesAreBoundedInSizeAndTime) {
    setOption(QStringLiteral("MaxPageSize"), 1);
    setOption(QStringLiteral("TransferTimeout"), 30);  // only the deadline ends the trickle
    // A size failure depends only on the bytes, so those cases get a deadline that a busy machine
    // cannot reach first; the trickle, which only the deadline ends, gets a short one.
    const struct {
        const char *path;
        int deadline;
        const char *reason;
    } cases[] = {
        {"/endless", 120, "larger than 1 MB"},          // chunked, never ends
        {"/huge", 120, "larger than 1 MB"},             // announced as 2 GB
        {"/coded/bomb-64", 120, "larger than 1 MB"},    // 64 kB of gzip, 64 MB inflated
        {"/trickle", 8, "no complete answer within 8 s"},  // never silent long enough to time out
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        setOption(QStringLiteral("FetchDeadline"), c.deadline);
        QElapsedTimer clock;
        clock.start();
        const WebAnswer bounded = fetchWebPage(server.url(QString::fromLatin1(c.path)));
        EXPECT_FALSE(bounded.fetched());
        if (c.deadline == 8) {
            EXPECT_LT(clock.elapsed(), 20000);
        }
        EXPECT_TRUE(bounded.text.isEmpty());
        EXPECT_EQ(bounded.failure.toStdString(), c.reason);
        EXPECT_FALSE(httpControl().awaitingAnswer());
        const WebAnswer next = fetchWebPage(server.url(QStringLiteral("/about.html")));
        EXPECT_TRUE(next.fetched());
        EXPECT_TRUE(next.failure.isEmpty());
    }

    // Documents have their own, larger limit: 2 MB of zeros pass as a document, not as a page.
    setOption(QStringLiteral("MaxDocumentSize"), 3);
    qint64 downloaded = -1;
    EXPECT_TRUE(fetchWebDocument(server.url(QStringLiteral("/coded/bomb-2")), [&](const QString &path, const WebAnswer &) {
        downloaded = QFileInfo(path).size();
        return QStringLiteral("converted");
    }).fetched());
    EXPECT_EQ(downloaded, 2 * 1024 * 1024);
    bool converted = false;
    const WebAnswer endless = fetchWebDocument(server.url(QStringLiteral("/endless")), [&](const QString &, const WebAnswer &) {
        converted = true;
        return QString();
    });
    EXPECT_FALSE(endless.fetched());
    EXPECT_FALSE(converted);
    EXPECT_EQ(endless.failure.toStdString(), "larger than 3 MB");
    EXPECT_FALSE(QFileInfo::exists(endless.downloadFile));
    for (const char *key : {"MaxPageSize", "MaxDocumentSize", "FetchDeadline"}) setOption(QString::fromLatin1(key), {});
}

// A compressed body is decoded, or is an error: never page text as it came. Five codings
// stacked are undone; more are refused before any is undone.
TEST_F(HttpFetch, CompressedBodiesAreDecodedOrRefused) {
    const struct {
        const char *kind;
        const char *reason;  // empty: decoded
    } cases[] = {
        {"gzip", ""},
        {"deflate", ""},
        {"raw-deflate", ""},
        {"gzip-twice", ""},
        {"gzip-times-5", ""},
        {"gzip-times-6", "too many content encodings"},
        {"gzip-times-2000", "too many content encodings"},
        {"bad-gzip", "compressed body is damaged"},
        {"cut-gzip", "compressed body is cut short"},
        {"br", "content encoding \"br\" is not supported"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const bool decodable = !*c.reason;
        const WebAnswer answer = fetchWebPage(server.url(QStringLiteral("/coded/") + QString::fromLatin1(c.kind)));
        EXPECT_EQ(answer.fetched(), decodable);
        EXPECT_EQ(answer.failure.toStdString(), c.reason);
        EXPECT_EQ(answer.text.contains(QStringLiteral("Decoded text of the %1 page").arg(c.kind)),
                  decodable);
    }
    // A document is written decoded.
    QByteArray written;
    EXPECT_TRUE(fetchWebDocument(server.url(QStringLiteral("/coded/gzip")), [&](const QString &path, const WebAnswer &) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) written = f.readAll();
        return QStringLiteral("converted");
    }).fetched());
    EXPECT_TRUE(written.startsWith("<html><head><title>Coded gzip</title>")) << written.left(40).toStdString();
}
