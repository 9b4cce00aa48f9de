// What the HTTP client on libcurl is set up to do, against a real nginx (plain, and over TLS with
// a CA made for the test) and the fixture server: one cookie jar for every connection of a
// crawl, credentials in the address, the request target of an address without a path, header
// lists on several lines, proxies from the environment (one that refuses, cannot be found or
// stays silent named in the reason), requests that cannot start, HTTP/2 over TLS, certificates
// checked with the reason in words, framing faults each ending the page with its reason, one
// deadline per page retries included, host names looked up once (a failure of the moment asked
// again), a crawl's end that waits for no lookup, and the second try of a document whose
// connection broke.
#include <gtest/gtest.h>

#include "FixtureServer.h"
#include "LoopbackServer.h"
#include "NginxServer.h"
#include "indexer/Crawler.h"
#include "indexer/CurlHttpClient.h"
#include "indexer/HttpControl.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <optional>
#include <netdb.h>
#include <set>
#include <string>
#include <string_view>
#include <thread>

// The system's resolver, with one kind of name of the tests' own in front of it: a name under
// FlakyDomain fails its first lookup for the moment (EAI_AGAIN, as when the resolver timed out)
// and is 127.0.0.1 from then on. Defined in the test program, it stands for the C library's in
// libcurl's resolver thread as everywhere else.
// A name under SlowGoneDomain does not exist: its first lookup (libcurl's) says so at once, any
// later one (the resolver asked again) after a second; those under way are counted.
// A name under StallDomain stands for a resolver that does not answer: a lookup of it takes
// StallSeconds and fails for the moment. Under "check-" only the lookups after the first stall
// (the resolver asked again), under "curl-" every one (libcurl's own as well); those stalling are
// counted.
// The names of a MovedSite (NginxServer.h) are the loopback address it is served on, while it runs.
namespace {
constexpr std::string_view FlakyDomain = ".lookup-fails-once.test";
constexpr std::string_view SlowGoneDomain = ".lookup-slow.test";
constexpr std::string_view StallDomain = ".lookup-stalls.test";
constexpr int StallSeconds = 4;
std::mutex slowChecksGuard;
int slowChecksRunning = 0;
int slowChecksPeak = 0;
std::atomic<int> stallsRunning = 0;
}

extern "C" int getaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **found) {
    using Resolver = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    static const auto system = reinterpret_cast<Resolver>(dlsym(RTLD_NEXT, "getaddrinfo"));
    const std::string_view name = node ? node : "";
    if (const quint32 moved = quill::test::movedSiteAddress.load();
        moved && (name == quill::test::MovedSiteHost || name == std::string("www.") + quill::test::MovedSiteHost)) {
        std::string at;
        for (int shift = 24; shift >= 0; shift -= 8) at += std::to_string((moved >> shift) & 255) + (shift ? "." : "");
        return system(at.c_str(), service, hints, found);
    }
    if (name.size() > SlowGoneDomain.size() && name.ends_with(SlowGoneDomain)) {
        static std::set<std::string, std::less<>> asked;
        {
            const std::lock_guard lock(slowChecksGuard);
            if (asked.emplace(name).second) return EAI_NONAME;
            slowChecksPeak = std::max(slowChecksPeak, ++slowChecksRunning);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::lock_guard lock(slowChecksGuard);
        --slowChecksRunning;
        return EAI_NONAME;
    }
    if (name.size() > StallDomain.size() && name.ends_with(StallDomain)) {
        // Left running past the end of a test, it must outlive nothing it uses: no static with a
        // destructor.
        static auto *guard = new std::mutex;
        static auto *asked = new std::set<std::string, std::less<>>;
        {
            const std::lock_guard lock(*guard);
            if (asked->emplace(name).second && name.starts_with("check-")) return EAI_NONAME;
        }
        ++stallsRunning;
        std::this_thread::sleep_for(std::chrono::seconds(StallSeconds));
        --stallsRunning;
        return EAI_AGAIN;
    }
    if (name.size() <= FlakyDomain.size() || !name.ends_with(FlakyDomain)) return system(node, service, hints, found);
    static std::mutex guard;
    static std::set<std::string, std::less<>> asked;
    const std::lock_guard lock(guard);
    if (asked.emplace(name).second) return EAI_AGAIN;
    return system("127.0.0.1", service, hints, found);
}

using namespace quill;

namespace {

using test::setOption;

void startFresh() {
    resetGlobals();
    installHttpPort();
    startHttpSession();
    g().flags.indexState = IndexState::Indexing;
}

// The paths the fixture server was asked for.
QStringList askedPaths(const test::FixtureServer &server) {
    QStringList paths;
    for (const QStringList &r : server.requests()) paths << r.value(0);
    return paths;
}

QByteArray page(const QByteArray &title, const QByteArray &body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Readies a crawl of the whole site from `start`, its .html pages indexed, in `scope` when one is
// given; StartIndexing runs it.
void prepareWholeSite(const QString &start, std::optional<CrawlScope> scope = {}) {
    FileTypeSettings &ft = g().fileTypes;
    ft.htmlExtensions = QStringLiteral("html");
    ft.indexHtmlFiles = true;
    g().wizard.method = IndexMethod::WholeSite;
    if (scope) g().wizard.scope = *scope;
    g().wizard.startAddress = start;
    IndexAdmin().Prepare();
}

class HttpClient : public ::testing::Test {
protected:
    void SetUp() override {
        startFresh();
        setOption(QStringLiteral("TransferTimeout"), 5);
    }
    void TearDown() override {
        for (const char *key : {"TransferTimeout", "FetchDeadline", "ConnectionsPerHost"}) setOption(QString::fromLatin1(key), {});
        setHttpCaFile({});
    }
    // The fixture server, started for the tests that ask for it: the others (pages on disk, a
    // server of their own) run without its process.
    test::FixtureServer &fixture() {
        if (!fixture_) fixture_.emplace(test::FixtureServer::Options{8, 0});
        EXPECT_TRUE(fixture_->running());
        return *fixture_;
    }

private:
    std::optional<test::FixtureServer> fixture_;
};

}  // namespace

// A page that sets a session cookie and links 8 pages that need it: every one of them gets the
// cookie, whichever of the 4 connections fetches it.
TEST_F(HttpClient, OneCookieJarForEveryConnectionOfTheCrawl) {
    test::NginxServer nginx;
    ASSERT_TRUE(nginx.running());
    QByteArray links;
    for (int n = 1; n <= 8; ++n) {
        links += QByteArray("<a href=\"members/%1.html\">member page</a> ").replace("%1", QByteArray::number(n));
        ASSERT_TRUE(nginx.put(QStringLiteral("members/%1.html").arg(n), page("Member " + QByteArray::number(n), "for members only")));
    }
    ASSERT_TRUE(nginx.put(QStringLiteral("login.html"), page("Login", links)));
    setOption(QStringLiteral("ConnectionsPerHost"), 4);
    prepareWholeSite(nginx.url(QStringLiteral("/login.html")));
    IndexAdmin().StartIndexing();
    QStringList statuses;
    for (const auto &r : IndexAdmin().queue().rows()) statuses << r.status();
    EXPECT_EQ(statuses, QStringList(9, QStringLiteral("Indexed")));
    EXPECT_EQ(g().index.count(), 9);
    int withCookie = 0;
    for (const QStringList &r : nginx.requests())
        if (r.value(0).startsWith(QStringLiteral("GET /members/"))) withCookie += r.value(2) == QStringLiteral("session=s3cret");
    EXPECT_EQ(withCookie, 8);
}

// Addresses and answers a crawler must get right: credentials answering Basic (nginx) and
// Digest (the fixture), the target of an address without a path, one header's list said on
// several lines, and the reasons of what fails.
TEST_F(HttpClient, AddressesAndAnswersOfEveryKind) {
    test::NginxServer nginx;
    ASSERT_TRUE(nginx.running());
    ASSERT_TRUE(nginx.put(QStringLiteral("index.html"), page("Home", "nginx home page")));
    ASSERT_TRUE(nginx.put(QStringLiteral("private/page.html"), page("Private", "behind a password")));
    const QString nginxAt = QStringLiteral("127.0.0.1:%1").arg(nginx.port());
    const QString fixtureAt = QStringLiteral("127.0.0.1:%1").arg(fixture().port());
    const struct {
        QString address;
        const char *text;     // in the page; empty: not fetched
        const char *reason;   // beside the row when not fetched
    } cases[] = {
        {QStringLiteral("http://me:secret@%1/private/page.html").arg(nginxAt), "behind a password", ""},
        {QStringLiteral("http://me:wrong@%1/private/page.html").arg(nginxAt), "", "401 Unauthorized"},
        {QStringLiteral("http://%1/private/page.html").arg(nginxAt), "", "401 Unauthorized"},
        {QStringLiteral("http://me:secret@%1/digest/about.html").arg(fixtureAt), "About the fixture", ""},
        {QStringLiteral("http://me:nope@%1/digest/about.html").arg(fixtureAt), "", "401 Unauthorized"},
        {QStringLiteral("http://%1?lang=en").arg(nginxAt), "nginx home page", ""},
        {QStringLiteral("http://%1/split-coding").arg(fixtureAt), "One list on two lines", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const WebAnswer answer = fetchWebPage(c.address);
        EXPECT_EQ(answer.fetched(), *c.text != 0);
        if (*c.text) {
            EXPECT_TRUE(answer.text.contains(QString::fromLatin1(c.text))) << answer.text.toStdString();
            EXPECT_FALSE(answer.text.contains(QStringLiteral("\r\n")));  // no chunk sizes
        }
        EXPECT_EQ(answer.reason.toStdString(), c.reason);
    }
    QStringList lines;
    for (const QStringList &r : nginx.requests()) lines << r.value(0);
    EXPECT_TRUE(lines.contains(QStringLiteral("GET /?lang=en HTTP/1.1"))) << lines.join(u'\n').toStdString();
}

// Proxies come from the environment as curl takes them: http_proxy for http, and no_proxy names
// the servers reached directly. The fixture server answers a proxy's requests as its own, and
// refuses to open tunnels (CONNECT, for https). A proxy that refuses, cannot be found or stays
// silent (a socket that is listened on and never read) is named in the reason.
TEST_F(HttpClient, ProxiesFromTheEnvironment) {
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(fixture().port());
    int deadPort;
    {
        test::FixtureServer gone;
        deadPort = gone.port();
    }
    const QByteArray deadProxy = "http://127.0.0.1:" + QByteArray::number(deadPort);
    qputenv("http_proxy", proxy);
    // Never looked up: the proxy is asked for it.
    const WebAnswer proxied = fetchWebPage(QStringLiteral("http://quill-proxy-test.invalid/about.html"));
    EXPECT_TRUE(proxied.fetched());
    EXPECT_TRUE(proxied.text.contains(QStringLiteral("About the fixture")));
    EXPECT_TRUE(askedPaths(fixture()).contains(QStringLiteral("http://quill-proxy-test.invalid/about.html")));

    qputenv("http_proxy", deadProxy);
    qputenv("no_proxy", "127.0.0.1");
    EXPECT_TRUE(fetchWebPage(fixture().url(QStringLiteral("/index.html"))).fetched());
    EXPECT_TRUE(askedPaths(fixture()).contains(QStringLiteral("/index.html")));
    qunsetenv("no_proxy");
    qunsetenv("http_proxy");

    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    setOption(QStringLiteral("TransferTimeout"), 1);
    const struct {
        const char *variable;  // the proxy for the address's scheme; empty: none
        QByteArray proxy;
        QString address;
        QString reason;
    } cases[] = {
        {"http_proxy", deadProxy, fixture().url(QStringLiteral("/index.html")),
         QStringLiteral("the proxy 127.0.0.1:%1 refused the connection").arg(deadPort)},
        {"https_proxy", proxy, QStringLiteral("https://quill-proxy-test.invalid/index.html"),
         QStringLiteral("the proxy 127.0.0.1:%1 answered 403 Forbidden to CONNECT").arg(fixture().port())},
        {"http_proxy", "http://quill-no-such-proxy.invalid:3128", fixture().url(QStringLiteral("/index.html")),
         QStringLiteral("the proxy quill-no-such-proxy.invalid:3128 was not found")},
        // A SOCKS proxy whose name does not resolve is named, not the page's own host.
        {"all_proxy", "socks5://quill-no-such-proxy.invalid:1080", fixture().url(QStringLiteral("/index.html")),
         QStringLiteral("the proxy quill-no-such-proxy.invalid:1080 was not found")},
        {"http_proxy", "127.0.0.1:" + QByteArray::number(silent.serverPort()), fixture().url(QStringLiteral("/index.html")),
         QStringLiteral("the proxy 127.0.0.1:%1 sent no answer within the time-out").arg(silent.serverPort())},
        // No proxy: the server itself refused.
        {"", {}, QStringLiteral("http://127.0.0.1:%1/index.html").arg(deadPort), QStringLiteral("Connection refused")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        if (*c.variable) qputenv(c.variable, c.proxy);
        const WebAnswer refused = fetchWebPage(c.address);
        if (*c.variable) qunsetenv(c.variable);
        EXPECT_FALSE(refused.fetched());
        EXPECT_EQ(refused.reason.toStdString(), c.reason.toStdString());
    }
    EXPECT_TRUE(askedPaths(fixture()).contains(QStringLiteral("quill-proxy-test.invalid:443")));
}

// A request libcurl cannot start (no handle for the transfer, or the session does not take it)
// ends at once with the reason, not when the transfer time-out runs out; the next one starts.
TEST_F(HttpClient, ARequestThatCannotStartEndsAtOnce) {
    setOption(QStringLiteral("TransferTimeout"), 30);
    const struct {
        HttpStartFault fault;
        const char *reason;
    } cases[] = {
        {HttpStartFault::EasyHandle, "the request cannot be started"},
        {HttpStartFault::Add, "the request cannot be started (Invalid multi handle)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        setHttpStartFault(c.fault);
        QElapsedTimer clock;
        clock.start();
        const WebAnswer failed = fetchWebPage(fixture().url(QStringLiteral("/about.html")));
        setHttpStartFault(HttpStartFault::None);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_FALSE(failed.fetched());
        EXPECT_EQ(failed.reason.toStdString(), c.reason);
        EXPECT_FALSE(httpControl().awaitingAnswer());
        EXPECT_TRUE(fetchWebPage(fixture().url(QStringLiteral("/about.html"))).fetched());
    }
    EXPECT_EQ(askedPaths(fixture()).count(QStringLiteral("/about.html")), 2);
}

// Over TLS: HTTP/2 where the server offers it, and a certificate not trusted says why.
TEST_F(HttpClient, Http2OverTlsAndCertificatesWithTheirReasons) {
    test::NginxServer trusted(test::NginxServer::Tls::Trusted);
    test::NginxServer mismatch(test::NginxServer::Tls::Mismatch);
    ASSERT_TRUE(trusted.running());
    ASSERT_TRUE(mismatch.running());
    for (const test::NginxServer *s : {&trusted, &mismatch}) ASSERT_TRUE(s->put(QStringLiteral("index.html"), page("Secure", "over TLS")));

    const WebAnswer unknown = fetchWebPage(trusted.url(QStringLiteral("/index.html")));
    EXPECT_FALSE(unknown.fetched());
    EXPECT_EQ(unknown.reason, QStringLiteral("the server's certificate is from an unknown authority"));

    setHttpCaFile(trusted.caFile());
    const WebAnswer secure = fetchWebPage(trusted.url(QStringLiteral("/index.html")));
    EXPECT_TRUE(secure.fetched());
    EXPECT_TRUE(secure.text.contains(QStringLiteral("over TLS")));
    ASSERT_FALSE(trusted.requests().isEmpty());
    EXPECT_EQ(trusted.requests().last().value(1), QStringLiteral("HTTP/2.0"));

    setHttpCaFile(mismatch.caFile());
    const WebAnswer other = fetchWebPage(mismatch.url(QStringLiteral("/index.html")));
    EXPECT_FALSE(other.fetched());
    EXPECT_EQ(other.reason, QStringLiteral("the server's certificate is for another name"));
}

// Answers framed wrongly never pass for whole pages: each ends the fetch with its reason, for
// what the bytes hold (failure) or for the connection (the reason beside the row).
TEST_F(HttpClient, FramingFaultsEndThePageWithTheirReason) {
    const struct {
        const char *path;
        const char *failure;
        const char *reason;
    } cases[] = {
        {"/raw/chunk-longer", "the chunked body is damaged", ""},
        {"/raw/chunk-line-endless", "the chunked body is damaged", ""},
        {"/bad-chunk/size", "the chunked body is damaged", ""},
        {"/bad-chunk/cut", "", "the connection closed before the last chunk"},
        {"/bad-chunk/no-end", "", "the connection closed before the last chunk"},
        {"/raw/cut-length", "", "the connection closed before the answer was whole"},
        {"/raw/cut-head", "", "the connection closed before the answer was whole"},
        {"/raw/not-http", "not an HTTP answer", ""},
        {"/raw/bad-status", "not an HTTP answer", ""},
        {"/raw/nameless-header", "a header line of the answer cannot be read", ""},
        {"/raw/head-too-long", "the answer's header is too long", ""},
        {"/raw/interim-endless", "too many interim answers", ""},
        {"/broken/two-lengths", "the answer's length cannot be read", ""},
        {"/broken/negative-length", "the answer's length cannot be read", ""},
        {"/go-to?u=ftp://127.0.0.1/file.html", "redirect to ftp://127.0.0.1/file.html refused", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const WebAnswer answer = fetchWebPage(fixture().url(QString::fromLatin1(c.path)));
        EXPECT_FALSE(answer.fetched());
        EXPECT_TRUE(answer.text.isEmpty());
        EXPECT_EQ(answer.failure.toStdString(), c.failure);
        EXPECT_EQ(answer.reason.toStdString(), c.reason);
    }
}

// One deadline per page: a page that trickles, fetched ahead and out of time, is not asked for
// again from zero in its turn; the transfer time-out is bounded like the deadline.
TEST_F(HttpClient, OneDeadlinePerPageRetriesIncluded) {
    setOption(QStringLiteral("ConnectionsPerHost"), 4);
    setOption(QStringLiteral("FetchDeadline"), 3);
    setOption(QStringLiteral("TransferTimeout"), 30);
    prepareWholeSite(fixture().url(QStringLiteral("/trickle-links.html")), CrawlScope::AllPages);
    QElapsedTimer clock;
    clock.start();
    IndexAdmin().StartIndexing();
    EXPECT_LT(clock.elapsed(), 20000);
    const auto &rows = IndexAdmin().queue().rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].status(), QStringLiteral("Error Opening Page (no complete answer within 3 s)"));
    EXPECT_EQ(askedPaths(fixture()).count(QStringLiteral("/trickle")), 1);

    setOption(QStringLiteral("TransferTimeout"), 3000000);
    EXPECT_EQ(transferTimeoutSetting(), 24 * 3600);
}

// Bytes a server sends one request of the crawl are heard by the crawl's other requests to that
// server, which it may keep waiting while it answers that one. A request silent for the time-out
// while nothing else of the crawl's hears from its server (alone, the others done or on another
// server) ends for the time-out.
TEST_F(HttpClient, BytesForOneRequestAreHeardByTheOthersToItsServer) {
    test::FixtureServer site{test::FixtureServer::Options{2.5, 0}};  // /slow answers after 2.5 s
    test::FixtureServer elsewhere;
    ASSERT_TRUE(site.running());
    ASSERT_TRUE(elsewhere.running());
    setOption(QStringLiteral("TransferTimeout"), 1);
    const struct {
        QString other;  // what another request of the crawl asks meanwhile; empty: none
        bool answered;  // /slow is answered, not given up for its silence
    } cases[] = {
        {site.url(QStringLiteral("/trickle")), true},        // a byte every 0.2 s from its server
        {elsewhere.url(QStringLiteral("/trickle")), false},  // from another server
        {site.url(QStringLiteral("/about.html")), false},    // answered at once, then nothing
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other.toStdString());
        CurlHttpClient other;
        other.setTransferTimeout(30);
        if (!c.other.isEmpty()) other.execute(c.other, requestHeaderLine());
        const WebAnswer slow = fetchWebPage(site.url(QStringLiteral("/slow")));
        if (c.answered)
            EXPECT_TRUE(slow.text.contains(QStringLiteral("late"))) << slow.reason.toStdString();
        else
            EXPECT_EQ(slow.reason.toStdString(), "no answer within the time-out");
    }
}

// Pages on disk, each linking pages on a host whose name does not resolve, every linked page in
// scope: the name is looked up once in the crawl, with one connection as with four, and every
// page on it ends "Host not found".
TEST_F(HttpClient, AHostThatDoesNotResolveIsLookedUpOnce) {
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(site.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    constexpr int Pages = 12;
    QByteArray links;
    for (int n = 1; n <= Pages; ++n) {
        const QByteArray number = QByteArray::number(n);
        links += "<a href=\"p" + number + ".html\">page</a> ";
        ASSERT_TRUE(write(QStringLiteral("p%1.html").arg(n),
                          page("Page " + number, "<a href=\"http://quill-no-such-host.invalid/" + number + ".html\">gone</a>")));
    }
    ASSERT_TRUE(write(QStringLiteral("index.html"), page("Home", links)));
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        startFresh();
        setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        prepareWholeSite(site.filePath(QStringLiteral("index.html")), CrawlScope::AllPages);
        IndexAdmin().StartIndexing();
        const CrawlQueue &queue = IndexAdmin().queue();
        int unresolved = 0;
        for (int n = 1; n <= queue.count(); ++n) {
            if (!queue.row(n).address.startsWith(QStringLiteral("http://"))) continue;
            SCOPED_TRACE(queue.row(n).address.toStdString());
            EXPECT_EQ(queue.row(n).status(), QStringLiteral("Error Opening Page"));
            EXPECT_EQ(queue.reason(n), QStringLiteral("Host not found"));
            ++unresolved;
        }
        EXPECT_EQ(unresolved, Pages);
        EXPECT_EQ(g().index.count(), Pages + 1);
        EXPECT_EQ(nameLookupsOfSession(), 1);
    }
}

// Twelve hosts whose names do not exist, the resolver slow to say so when asked again, in three
// crawls one after the other, each stopped while the resolver is being asked: it is asked about a
// few names at a time, those still running from an earlier crawl counted, and the lookups left
// running end on their own once the crawls' objects are gone.
TEST_F(HttpClient, LookupsAskedAgainAreBoundedAcrossCrawls) {
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    for (int crawl = 1; crawl <= 3; ++crawl) {
        SCOPED_TRACE(crawl);
        QByteArray links;
        for (int n = 1; n <= 12; ++n)
            links += "<a href=\"http://c" + QByteArray::number(crawl) + "-h" + QByteArray::number(n) +
                     QByteArray(SlowGoneDomain.data(), SlowGoneDomain.size()) + "/p.html\">gone</a> ";
        QFile index(site.filePath(QStringLiteral("index%1.html").arg(crawl)));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly) && index.write(page("Home", links)) > 0);
        index.close();
        startFresh();
        setOption(QStringLiteral("ConnectionsPerHost"), 4);
        prepareWholeSite(index.fileName(), CrawlScope::AllPages);
        QTimer::singleShot(300, [] { g().flags.stopIndexing = true; });
        IndexAdmin().StartIndexing();
    }
    startHttpSession();
    installHttpPort();
    QElapsedTimer waited;
    waited.start();
    const auto running = [] {
        const std::lock_guard lock(slowChecksGuard);
        return slowChecksRunning;
    };
    while (running() > 0 && waited.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::lock_guard lock(slowChecksGuard);
    EXPECT_EQ(slowChecksRunning, 0);
    EXPECT_GE(slowChecksPeak, 1);
    EXPECT_LE(slowChecksPeak, 4);
}

// A crawl of one page whose name lookup does not answer ends when its row does, not when the
// lookup does: libcurl's own lookup outlasting the transfer time-out, the resolver asked again
// outlasting the page's deadline, and Stop and Back during libcurl's lookup. The lookups left
// running end on their own after the crawl's objects are gone.
TEST_F(HttpClient, TheCrawlEndsWithItsRowNotWithALookup) {
    const struct {
        const char *host;  // under StallDomain
        int transferTimeout;
        int deadline;
        std::function<void()> act;  // when given, at rowEndsMs
        int rowEndsMs;
        const char *status;
    } cases[] = {
        {"curl-timeout", 1, 60, nullptr, 1000, "Error Opening Page"},
        {"check-deadline", 30, 1, nullptr, 1000, "Error Opening Page (no complete answer within 1 s)"},
        {"curl-stop", 30, 60, [] { IndexAdmin().StopNow(); }, 300, "Skipped"},
        {"curl-back", 30, 60, [] { g().flags.indexState = IndexState::Cancelling; httpControl().cancel(); }, 300,
         "Retrieving ..."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        startFresh();
        setOption(QStringLiteral("TransferTimeout"), c.transferTimeout);
        setOption(QStringLiteral("FetchDeadline"), c.deadline);
        FileTypeSettings &ft = g().fileTypes;
        ft.htmlExtensions = QStringLiteral("html");
        ft.indexHtmlFiles = true;
        g().wizard.method = IndexMethod::IndividualPages;
        g().flags.individualPages = true;
        g().wizard.pageList = {QStringLiteral("http://%1%2/page.html")
                                   .arg(QString::fromLatin1(c.host), QString::fromLatin1(StallDomain.data(), StallDomain.size()))};
        IndexAdmin().Prepare();
        if (c.act) QTimer::singleShot(c.rowEndsMs, c.act);
        QElapsedTimer clock;
        clock.start();
        IndexAdmin().StartIndexing();
        EXPECT_LT(clock.elapsed(), c.rowEndsMs + 1500);
        EXPECT_EQ(IndexAdmin().queue().row(1).status().toStdString(), c.status);
        EXPECT_GT(stallsRunning, 0);
        startHttpSession();
        installHttpPort();
        QElapsedTimer waited;
        waited.start();
        while (stallsRunning > 0 && waited.elapsed() < (StallSeconds + 5) * 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(stallsRunning, 0);
    }
}

// Three listed pages on a host whose first lookup fails for the moment: that page ends saying so,
// and the name is not taken for one that does not exist: the next page asks again and is
// fetched, with one connection as with four (where the others wait for the first lookup). The
// pages are served from within the test program, so that ThreadSanitizer sees every lock the
// resolver's checks and the crawl take.
TEST_F(HttpClient, ALookupThatFailedForTheMomentIsAskedAgain) {
    test::LoopbackServer server;
    ASSERT_TRUE(server.running());
    for (const char *connections : {"1", "4"}) {
        SCOPED_TRACE(std::string("connections per host: ") + connections);
        startFresh();
        setOption(QStringLiteral("ConnectionsPerHost"), QString::fromLatin1(connections));
        const QString site = QStringLiteral("http://c%1%2:%3/").arg(QString::fromLatin1(connections),
            QString::fromLatin1(FlakyDomain.data(), FlakyDomain.size()), QString::number(server.port()));
        FileTypeSettings &ft = g().fileTypes;
        ft.htmlExtensions = QStringLiteral("html");
        ft.indexHtmlFiles = true;
        g().wizard.method = IndexMethod::IndividualPages;
        g().flags.individualPages = true;
        g().wizard.pageList = {site + QStringLiteral("about.html"), site + QStringLiteral("index.html"),
                               site + QStringLiteral("redir-leaf.html")};
        IndexAdmin().Prepare();
        IndexAdmin().StartIndexing();
        const CrawlQueue &queue = IndexAdmin().queue();
        ASSERT_EQ(queue.count(), 3);
        int indexed = 0;
        for (int n = 1; n <= queue.count(); ++n) {
            SCOPED_TRACE(queue.row(n).address.toStdString());
            if (queue.row(n).status() == QStringLiteral("Indexed")) {
                ++indexed;
                continue;
            }
            EXPECT_EQ(queue.row(n).status(), QStringLiteral("Error Opening Page"));
            EXPECT_EQ(queue.reason(n), QStringLiteral("the host's name could not be looked up for the moment"));
        }
        // One page at a time: the first is the one whose lookup failed.
        if (QLatin1String(connections) == QLatin1String("1")) {
            EXPECT_NE(queue.row(1).status(), QStringLiteral("Indexed"));
        }
        EXPECT_GE(indexed, 2);
        EXPECT_EQ(nameLookupsOfSession(), 2);
    }
}

// A document whose connection broke gets the one more try a page gets.
TEST_F(HttpClient, ADocumentWhoseConnectionBrokeIsFetchedOnceMore) {
    QFile fixtureFile(QStringLiteral(QUILL_TEST_DIR "/http_site/report.pdf"));
    ASSERT_TRUE(fixtureFile.open(QIODevice::ReadOnly));
    QByteArray written;
    EXPECT_TRUE(fetchWebDocument(fixture().url(QStringLiteral("/flaky-doc/report.pdf")), [&](const QString &path, const WebAnswer &) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) written = f.readAll();
        return QStringLiteral("converted");
    }).fetched());
    EXPECT_EQ(written, fixtureFile.readAll());
    EXPECT_EQ(askedPaths(fixture()).count(QStringLiteral("/flaky-doc/report.pdf")), 2);
}

// A server whose one thread serves one kept-alive connection at a time: a page is answered on a
// connection, the next request goes out on that same connection (kept, used again) and gets its
// head and half its body, then the rest a second later, while the request whose turn has come
// waits on a new connection the server has not taken. The connection carrying the answer is not
// shut for the waiting request (its answer would be cut short, and asked again): it is shut once
// that answer is whole, so the server takes the waiting one. Both are answered whole, each asked
// once.
TEST_F(HttpClient, AConnectionCarryingAnAnswerIsNotShutForARequestWaitingBehind) {
    test::FixtureServer::Options options;
    options.oneConnection = true;
    options.slowSeconds = 1;  // between the halves of /stall's body
    test::FixtureServer site{options};
    ASSERT_TRUE(site.running());
    EXPECT_TRUE(fetchWebPage(site.url(QStringLiteral("/about.html"))).fetched());

    CurlHttpClient stalled;
    stalled.setTransferTimeout(5);
    stalled.setAhead();
    stalled.execute(site.url(QStringLiteral("/stall")), requestHeaderLine());
    // Its head has come on the kept connection; the rest is a second away.
    ASSERT_TRUE(waitForFetch([&] { return stalled.statusCode() != 0 || !stalled.stillExecuting(); }));
    CurlHttpClient waiting;
    waiting.setTransferTimeout(5);
    waiting.execute(site.url(QStringLiteral("/index.html")), requestHeaderLine());
    QByteArray stalledBody, waitingBody;
    ASSERT_TRUE(waitForFetch([&] {
        stalledBody += stalled.getChunk(1 << 20);
        waitingBody += waiting.getChunk(1 << 20);
        return !stalled.stillExecuting() && !waiting.stillExecuting();
    }));
    stalledBody += stalled.getChunk(1 << 20);
    waitingBody += waiting.getChunk(1 << 20);
    EXPECT_EQ(stalled.connectionError().toStdString(), "");
    EXPECT_EQ(stalled.statusCode(), 200);
    EXPECT_EQ(stalledBody.count('x'), 2000);
    EXPECT_EQ(waiting.connectionError().toStdString(), "");
    EXPECT_EQ(waiting.statusCode(), 200);
    EXPECT_FALSE(waitingBody.isEmpty());
    EXPECT_EQ(askedPaths(site), (QStringList{QStringLiteral("/about.html"), QStringLiteral("/stall"), QStringLiteral("/index.html")}));
}
