#include "indexer/CurlHttpClient.h"

#include "indexer/EarnedConnections.h"
#include "indexer/NameChecks.h"

#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <curl/curl.h>
#include <netdb.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace quill {

namespace {

// What a refused redirect's target is called in its reason, at most this long.
constexpr qsizetype ShownTargetLength = 200;

// How long the resolver is asked again about a name libcurl could not resolve; past this the
// failure is taken for one of the moment.
constexpr int NameCheckMs = 10000;
// How often a request waiting for the resolver looks whether it has answered.
constexpr int NameCheckPollMs = 10;
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString &scheme) {
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isSecure(const QUrl &url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

bool sameServer(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(isSecure(a) ? 443 : 80) == b.port(isSecure(b) ? 443 : 80);
}

// Whether an answer's head says its connection closes after it: "Connection: close", or HTTP/1.0
// without keep-alive.
bool closesConnection(const AnswerHead &head) {
    const QList<QByteArray> tokens = head.header("Connection").toLower().split(',');
    const auto says = [&](QByteArrayView token) {
        return std::any_of(tokens.cbegin(), tokens.cend(), [&](const QByteArray &t) { return t.trimmed() == token; });
    };
    return says("close") || (head.version() == "HTTP/1.0" && !says("keep-alive"));
}

// A server as one text, equal for addresses sameServer finds the same.
QString serverKey(const QUrl &url) {
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(isSecure(url) ? 443 : 80));
}

// Where a redirect leads, when it may be followed: to the web only, and never from https down
// to http, which would leak what the secure page asked for.
bool mayFollow(const QUrl &target, const QUrl &from) {
    if (!target.isValid() || !isWebScheme(target.scheme()) || target.host().isEmpty()) return false;
    return !isSecure(from) || isSecure(target);
}

// A redirect's target as a reason shows it: encoded, so no control character reaches the text,
// and cut short when long.
QString shownTarget(const QUrl &target, const QByteArray &location) {
    QString shown = target.isValid() ? target.toString(QUrl::FullyEncoded)
                                     : QString::fromLatin1(location.toPercentEncoding("/:?#[]@!$&'()*+,;=%"));
    if (shown.size() > ShownTargetLength) shown = shown.left(ShownTargetLength) + QStringLiteral("...");
    return shown;
}

// The extra header lines of a request, "name:value" each, CR LF or LF apart.
QList<QPair<QByteArray, QByteArray>> headerPairs(const QString &headerLines) {
    QList<QPair<QByteArray, QByteArray>> pairs;
    const QStringList lines = QString(headerLines).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0 || line.contains(QLatin1Char('\r'))) continue;
        pairs.append({line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    return pairs;
}

// Why a certificate was not trusted, in words, from OpenSSL's verify result and libcurl's message.
QString certificateReason(long verifyResult, const QString &message) {
    switch (verifyResult) {
    case 18:  // depth zero self-signed
    case 19:  // self-signed in the chain
        return QStringLiteral("the server's certificate is self-signed");
    case 2:   // issuer's certificate not found
    case 20:  // issuer not found locally
    case 21:  // the leaf alone, its issuer unknown
        return QStringLiteral("the server's certificate is from an unknown authority");
    case 10: return QStringLiteral("the server's certificate has expired");
    case 9: return QStringLiteral("the server's certificate is not valid yet");
    case 62: return QStringLiteral("the server's certificate is for another name");
    default: break;
    }
    // libcurl checks the name itself, after OpenSSL found the chain good.
    if (message.contains(QLatin1String("subject name")) || message.contains(QLatin1String("does not match")))
        return QStringLiteral("the server's certificate is for another name");
    if (message.contains(QLatin1String("self-signed")) || message.contains(QLatin1String("self signed")))
        return QStringLiteral("the server's certificate is self-signed");
    return QStringLiteral("the server's certificate cannot be verified");
}

// A server as a reason names it: host:port, an IPv6 address in brackets.
QString hostAndPort(const QString &host, long port) {
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + QString::number(port);
}

// The name a request to url looks up; empty for an address written as one, which is not looked up.
QString lookupName(const QUrl &url) {
    const QString host = url.host().toLower();
    return QHostAddress(host).isNull() ? host : QString();
}

// The proxy libcurl took from the environment, from the value its debug text quotes: curl reads
// a value without a scheme as an http proxy's.
QUrl proxyUrl(const QString &value) {
    return QUrl(value.contains(QLatin1String("://")) ? value : QStringLiteral("http://") + value);
}

// That proxy as a reason names it (host:port); curl's own default port when the value names none.
QString shownProxy(const QUrl &proxy) {
    if (!proxy.isValid() || proxy.host().isEmpty()) return {};
    const bool secure = proxy.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return hostAndPort(proxy.host(QUrl::FullyEncoded).remove(QLatin1Char('[')).remove(QLatin1Char(']')),
                       proxy.port(secure ? 443 : 1080));
}

// Cookies as libcurl lists them (CURLINFO_COOKIELIST), one a line: "domain TAB subdomains-too
// TAB path TAB secure TAB expiry TAB name TAB value", the domain written "#HttpOnly_domain" for a
// cookie scripts may not read.
using CookieLines = QList<QByteArray>;

// The cookies a handle holds; one past its expiry is gone, as libcurl would never send it.
CookieLines cookieLinesOf(CURL *easy) {
    CookieLines lines;
    curl_slist *all = nullptr;
    if (!easy || curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &all) != CURLE_OK) return lines;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const curl_slist *l = all; l; l = l->next) {
        const QByteArray line(l->data);
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 7) continue;
        const qint64 expiry = f[4].toLongLong();
        if (expiry != 0 && expiry <= now) continue;
        lines.append(line);
    }
    curl_slist_free_all(all);
    return lines;
}

// Gives a handle the cookies of lines, beside those it holds (the same cookie replaced).
void loadCookies(CURL *easy, const CookieLines &lines) {
    for (const QByteArray &line : lines) curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.constData());
}

// The domain of a cookie line's first field, lower case, without the mark of a cookie scripts
// may not read.
QByteArray cookieDomain(const QByteArray &field) {
    QByteArray domain = field.toLower();
    if (domain.startsWith("#httponly_")) domain.remove(0, 10);
    return domain;
}

// A cookie's identity, its domain, path and name: one set again with the same replaces it.
QByteArray cookieKey(const QByteArray &line) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() < 7) return line;
    return cookieDomain(f[0]) + '\t' + f[2] + '\t' + f[5];
}

// The cookies of lines as they are sent, their expiry left out, sorted: two of them differ when a
// cookie was set, changed or removed between.
QList<QByteArray> cookiesAsSent(const CookieLines &all) {
    QList<QByteArray> lines;
    for (const QByteArray &line : all) {
        QList<QByteArray> f = line.split('\t');
        if (f.size() >= 7) f.removeAt(4);
        lines.append(f.join('\t'));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The cookies of lines that a request to host would carry, one a line, sorted, their expiry left
// out: two of them differ when one of the host's cookies was set, changed or removed between.
QByteArray cookiesFor(const CookieLines &all, const QString &host) {
    const QByteArray name = host.toLower().toUtf8();
    CookieLines sent;
    for (const QByteArray &line : all) {
        const QList<QByteArray> f = line.split('\t');
        if (f.size() < 7) continue;
        QByteArray domain = cookieDomain(f[0]);
        if (domain.startsWith('.')) domain.remove(0, 1);
        if (domain == name || (f[1] == "TRUE" && name.endsWith('.' + domain))) sent.append(line);
    }
    return cookiesAsSent(sent).join('\n');
}

QString &caFileSlot() {
    static QString file;
    return file;
}

HttpStartFault &startFaultSlot() {
    static HttpStartFault fault = HttpStartFault::None;
    return fault;
}

// The proxy a connection that failed was meant for, from libcurl's message ("Failed to connect
// to HOST port N ..."), which names the proxy when one was used and else the page's server;
// empty when it is the page's server.
QString proxyOfFailedConnection(const QString &message, const QUrl &url) {
    static const QRegularExpression said(QStringLiteral("^Failed to connect to (\\S+) port (\\d+)"));
    const QRegularExpressionMatch m = said.match(message);
    if (!m.hasMatch()) return {};
    const QString host = m.captured(1);
    const long port = m.captured(2).toLong();
    QString server = url.host(QUrl::FullyEncoded);
    if (server.startsWith(QLatin1Char('['))) server = server.mid(1, server.size() - 2);
    if (server.endsWith(QLatin1Char('.'))) server.chop(1);
    if (host.compare(server, Qt::CaseInsensitive) == 0 && port == url.port(isSecure(url) ? 443 : 80)) return {};
    return hostAndPort(host, port);
}

}  // namespace

// One crawl's HTTP state: the multi handle every client's transfers run on (driven from the
// event loop), the share handle of their DNS answers and TLS sessions, and the crawl's cookies.
// All on the thread of the event loop, so the share needs no locks.
class HttpSession : public QObject, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession() {
        static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        (void)initialised;
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        // The crawl's cookies: a handle that never runs. Each transfer is given them as it starts
        // and hands back what its answer did to them (takeTransferCookies), so that a page
        // fetched ahead keeps its own until its turn.
        jar_ = curl_easy_init();
        if (jar_) curl_easy_setopt(jar_, CURLOPT_COOKIEFILE, "");
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &HttpSession::socketCallback);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &HttpSession::timerCallback);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~HttpSession() override {
        for (auto it = clients_.begin(); it != clients_.end(); ++it) curl_multi_remove_handle(multi_, it.key());
        // The connections libcurl keeps close with the multi handle, each through closeSocket.
        clients_.clear();
        curl_multi_cleanup(multi_);
        if (jar_) curl_easy_cleanup(jar_);
        curl_share_cleanup(share_);
        for (const Watch &w : std::as_const(watches_)) {
            delete w.read;
            delete w.write;
        }
    }

    CURLSH *share() const { return share_; }

    // The crawl's cookies, as lines.
    CookieLines cookies() const { return cookieLinesOf(jar_); }
    // What a request did to the cookies it was given (before) with its answers (after) becomes
    // the crawl's: those it set or changed replace the crawl's of the same name, domain and path,
    // and those it removed are gone; the others stay as they are.
    void applyCookies(const CookieLines &before, const CookieLines &after) {
        if (!jar_ || before == after) return;
        QHash<QByteArray, QByteArray> was, now;
        for (const QByteArray &line : before) was.insert(cookieKey(line), line);
        for (const QByteArray &line : after) now.insert(cookieKey(line), line);
        QHash<QByteArray, QByteArray> changed;  // by key: the new line, or empty when removed
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (was.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
        for (auto it = was.cbegin(); it != was.cend(); ++it)
            if (!now.contains(it.key())) changed.insert(it.key(), QByteArray());
        if (changed.isEmpty()) return;
        CookieLines lines;
        for (const QByteArray &line : cookies()) {
            const QByteArray key = cookieKey(line);
            if (!changed.contains(key)) lines.append(line);
        }
        for (const QByteArray &line : std::as_const(changed))
            if (!line.isEmpty()) lines.append(line);
        curl_easy_setopt(jar_, CURLOPT_COOKIELIST, "ALL");
        loadCookies(jar_, lines);
    }

    // libcurl starts looking a host name up.
    static int lookupStarted(void *, void *, void *self) {
        ++static_cast<HttpSession *>(self)->lookups_;
        return 0;
    }
    int lookups() const { return lookups_; }

    // Host names as this crawl found them. The first request to a name not yet reached looks it
    // up alone; those that come meanwhile wait until it has reached its server or ended, so a
    // name is looked up once however many connections ask for it. A name the resolver said does
    // not exist is not looked up again in this crawl: requests to it end at once. One whose
    // lookup failed for the moment (a resolver that timed out) is asked for again by the next.
    enum class Lookup {
        Known,       // reached before, or an address: the request goes on
        LookUp,      // the request goes on, and looks the name up for the others
        Wait,        // another request looks it up: this one waits (lookupOver)
        Unresolved,  // known not to exist
    };
    Lookup lookUp(const QString &host, CurlHttpClient *client, quint64 request) {
        if (unresolved_.contains(host)) return Lookup::Unresolved;
        if (host.isEmpty() || reached_.contains(host)) return Lookup::Known;
        const auto it = lookingUp_.find(host);
        if (it != lookingUp_.end()) {
            it->append({client, request});
            return Lookup::Wait;
        }
        lookingUp_.insert(host, {});
        return Lookup::LookUp;
    }
    void noteUnresolved(const QString &host) {
        if (!host.isEmpty()) unresolved_.insert(host);
    }
    // The request that looked host up has reached its server (reached) or ended: the requests
    // waiting for it go on. Safe within libcurl's callbacks: they go on later.
    void lookupOver(const QString &host, bool reached) {
        if (reached) reached_.insert(host);
        const QList<Waiting> waiting = lookingUp_.take(host);
        if (waiting.isEmpty()) return;
        QMetaObject::invokeMethod(
            this,
            [waiting] {
                for (const Waiting &w : waiting)
                    if (w.client) w.client->lookupOver(w.request);
            },
            Qt::QueuedConnection);
    }

    // How many connections the crawl holds to each server, as its answers earned them.
    EarnedConnections &earned() { return earned_; }
    // The crawl waits for transfer now: what keeps it waiting behind is seen to at once.
    void awaited(quint64 transfer) {
        earned_.awaited(transfer);
        earned_.review();
    }
    // A number for a transfer about to begin, unique within the session.
    quint64 nextTransfer() { return ++transfers_; }
    // The answer to a transfer says its connection closes after it.
    void closing(const CURL *easy) {
        const curl_socket_t s = socketOf(easy);
        if (s != CURL_SOCKET_BAD) earned_.closing(s);
    }
    // The connection a transfer uses, while it waits on it; CURL_SOCKET_BAD when none.
    curl_socket_t socketOf(const CURL *easy) const {
        for (auto it = watches_.cbegin(); it != watches_.cend(); ++it)
            if (it->easy == easy) return it.key();
        return CURL_SOCKET_BAD;
    }
    // libcurl closes a connection it opened, whichever transfer it was last used by. A request
    // given up before the server's end has taken it in (a connection past the server's listen
    // queue, whose handshake it has not finished) is withdrawn: the connection is reset, where a
    // close would still deliver the request, and the server answer it, once the queue had room.
    static int closeSocket(void *self, curl_socket_t s) {
        static_cast<HttpSession *>(self)->earned_.closed(s);
        if (!EarnedConnections::acknowledged(s)) {
            const linger reset{1, 0};
            ::setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        return ::close(s);
    }

    // What libcurl said to the transfer's add: anything but CURLM_OK and it never runs.
    CURLMcode add(CURL *easy, CurlHttpClient *client, quint64 transfer, const QUrl &server) {
        clients_.insert(easy, client);
        earned_.begin(transfer, serverKey(server));
        // A fault made for tests asks a multi handle that is none.
        const CURLMcode added = curl_multi_add_handle(startFaultSlot() == HttpStartFault::Add ? nullptr : multi_, easy);
        if (added != CURLM_OK) {
            clients_.remove(easy);
            earned_.end(transfer);
        }
        return added;
    }
    void remove(CURL *easy, quint64 transfer) {
        clients_.remove(easy);
        earned_.end(transfer);
        curl_multi_remove_handle(multi_, easy);
    }

    static std::shared_ptr<HttpSession> &current() {
        static std::shared_ptr<HttpSession> session;
        static bool cleanupRegistered = false;
        if (!cleanupRegistered && QCoreApplication::instance()) {
            // Notifiers and timers must go before the application object does.
            qAddPostRoutine([] {
                current().reset();
                endNameChecks();
            });
            cleanupRegistered = true;
        }
        return session;
    }

private:
    struct Waiting {
        QPointer<CurlHttpClient> client;
        quint64 request;
    };
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        CURL *easy = nullptr;  // the transfer it is watched for
    };
    static void retire(QSocketNotifier *&n) {
        if (!n) return;
        // It may be the one whose signal is being handled: it goes once that is over.
        n->setEnabled(false);
        n->deleteLater();
        n = nullptr;
    }

    QSocketNotifier *notifier(curl_socket_t s, QSocketNotifier::Type type) {
        auto *n = new QSocketNotifier(qintptr(s), type, this);
        connect(n, &QSocketNotifier::activated, this,
                [this, s, type] { act(s, type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT); });
        return n;
    }

    static int socketCallback(CURL *easy, curl_socket_t s, int what, void *self, void *) {
        auto *session = static_cast<HttpSession *>(self);
        Watch &w = session->watches_[s];
        w.easy = easy;
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (what == CURL_POLL_REMOVE) {
            retire(w.read);
            retire(w.write);
            session->watches_.remove(s);
            return 0;
        }
        if (wantRead && !w.read) w.read = session->notifier(s, QSocketNotifier::Read);
        if (!wantRead) retire(w.read);
        if (wantWrite && !w.write) w.write = session->notifier(s, QSocketNotifier::Write);
        if (!wantWrite) retire(w.write);
        return 0;
    }

    static int timerCallback(CURLM *, long ms, void *self) {
        auto *session = static_cast<HttpSession *>(self);
        if (ms < 0)
            session->timer_.stop();
        else
            session->timer_.start(int(qMin<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    // Lets libcurl act on a socket (or on its timer), then hands out what came of it: body
    // bytes to their clients, then every transfer that ended. Out of libcurl's callbacks, so a
    // client told of its answer may cancel or start requests.
    void act(curl_socket_t s, int events) {
        // A client told of its end may let go of the last hold on this session.
        const std::shared_ptr<HttpSession> keep = shared_from_this();
        int running = 0;
        curl_multi_socket_action(multi_, s, events, &running);
        const QList<QPointer<CurlHttpClient>> clients = [this] {
            QList<QPointer<CurlHttpClient>> list;
            for (CurlHttpClient *c : std::as_const(clients_)) list.append(c);
            return list;
        }();
        // What a server sends one request of the crawl is heard by the crawl's others to it: one
        // that answers a request at a time, and not in the order they came (the newest first,
        // any behind a lock), keeps a page waiting while it answers the pages fetched after it,
        // and that wait is not the page's silence. Once it answers none of them, the page's
        // silence counts again.
        QList<QUrl> heardFrom;
        for (const QPointer<CurlHttpClient> &c : clients)
            if (c && c->tookBytes()) heardFrom.append(c->server());
        if (!heardFrom.isEmpty())
            for (const QPointer<CurlHttpClient> &c : clients)
                if (c && std::any_of(heardFrom.cbegin(), heardFrom.cend(),
                                     [&](const QUrl &server) { return sameServer(c->server(), server); }))
                    c->serverHeard();
        for (const QPointer<CurlHttpClient> &c : clients)
            if (c) c->tellNewBody();
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL *easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            const auto it = clients_.constFind(easy);
            if (it == clients_.constEnd() || !*it) continue;
            (*it)->transferDone(int(code));
        }
        earned_.review();
    }

    CURLM *multi_ = nullptr;
    CURLSH *share_ = nullptr;
    CURL *jar_ = nullptr;
    QHash<curl_socket_t, Watch> watches_;
    QHash<CURL *, QPointer<CurlHttpClient>> clients_;
    EarnedConnections earned_;
    quint64 transfers_ = 0;
    QTimer timer_;
    int lookups_ = 0;
    QSet<QString> unresolved_;
    QSet<QString> reached_;
    QHash<QString, QList<Waiting>> lookingUp_;  // by name: the requests waiting for its lookup
};

void startHttpSession() { HttpSession::current() = std::make_shared<HttpSession>(); }

void setHttpCaFile(const QString &caFile) { caFileSlot() = caFile; }

void setHttpStartFault(HttpStartFault fault) { startFaultSlot() = fault; }
int nameLookupsOfSession() {
    const std::shared_ptr<HttpSession> &session = HttpSession::current();
    return session ? session->lookups() : 0;
}

namespace {

size_t headerCallback(char *data, size_t size, size_t count, void *self) {
    return static_cast<CurlHttpClient *>(self)->takeHeaderLine(data, size * count);
}

size_t writeCallback(char *data, size_t size, size_t count, void *self) {
    return static_cast<CurlHttpClient *>(self)->takeBody(data, size * count);
}

// Whether a variable libcurl takes a proxy from is set (curl reads http_proxy in lower case only).
bool proxyInEnvironment() {
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

// libcurl's debug text: the one line that tells which proxy the environment gave the request,
// so that a proxy which cannot be found or stays silent is named in the reason.
int debugCallback(CURL *, curl_infotype type, char *data, size_t size, void *self) {
    static constexpr QByteArrayView said("Uses proxy env variable ");
    if (type != CURLINFO_TEXT) return 0;
    const QByteArrayView text(data, qsizetype(size));
    if (!text.startsWith(said)) return 0;
    const qsizetype open = text.indexOf('\'');
    const qsizetype close = text.lastIndexOf('\'');
    if (open >= 0 && close > open)
        static_cast<CurlHttpClient *>(self)->takeProxy(QString::fromUtf8(text.sliced(open + 1, close - open - 1)));
    return 0;
}

// A connection is close-on-exec from its start: no program started meanwhile (a converter, the
// browser) inherits it.
curl_socket_t openSocketCallback(void *, curlsocktype, curl_sockaddr *address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The request is about to go out, once for each time libcurl sends it, from the local port of
// its connection (libcurl tells no socket here).
int aboutToSend(void *self, char *, char *, int, int localPort) {
    static_cast<CurlHttpClient *>(self)->sending(localPort);
    return CURL_PREREQFUNC_OK;
}

// A socket is opened for a connection: the host's name, if one was looked up, resolved.
int socketOpened(void *self, curl_socket_t s, curlsocktype) {
    auto *client = static_cast<CurlHttpClient *>(self);
    client->reachedServer();
    client->openedConnection(s);
    return CURL_SOCKOPT_OK;
}

}  // namespace

CurlHttpClient::CurlHttpClient(QObject *parent)
    : QObject(parent),
      maxBodyBytes_(qint64(userSettings::defaults::MaxPageSizeMB) * 1024 * 1024),
      deadlineSeconds_(userSettings::defaults::FetchDeadline) {
    deadline_.setSingleShot(true);
    // Never early: a second try asks for what is left of the deadline once it has passed.
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (running_) outOfTime();
    });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (running_) endSilent();
    });
}

CurlHttpClient::~CurlHttpClient() { cancel(); }

void CurlHttpClient::setLimits(qint64 maxBodyBytes, int deadlineSeconds) {
    maxBodyBytes_ = maxBodyBytes > 0 ? maxBodyBytes : 0;
    deadlineSeconds_ = qBound(1, deadlineSeconds, 24 * 3600);
}

void CurlHttpClient::execute(const QString &address, const QString &headerLines) {
    cancel();
    status_ = 0;
    headerText_.clear();
    connectionError_.clear();
    errorText_.clear();
    bodyRefused_ = false;
    connectionLost_ = false;
    refusedForGood_ = false;
    body_.clear();
    head_ = AnswerHead();
    headerLines_ = headerLines;
    redirectsLeft_ = MaxRedirects;
    if (!HttpSession::current()) startHttpSession();
    session_ = HttpSession::current();
    running_ = true;

    retriedOnItsOwn_ = false;
    sent_ = false;
    reachedWhenSent_ = false;
    changedCookies_ = false;
    lastTry_ = std::exchange(nextLastTry_, false);
    cookiesHeld_ = clockHeld_ = std::exchange(nextAhead_, false);
    // Fetched ahead, the page's deadline counts from its turn.
    end_ = clockHeld_ ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(deadlineSeconds_) * 1000);
    if (!carriedEnd_.isForever() && carriedEnd_ < end_) end_ = carriedEnd_;
    carriedEnd_ = QDeadlineTimer(QDeadlineTimer::Forever);
    firstUrl_ = QUrl(address, QUrl::TolerantMode);
    finalUrl_ = firstUrl_;
    hostsAsked_.clear();
    cookiesAsked_ = cookiesHeld_ ? session_->cookies() : CookieLines();
    cookiesCarried_ = cookiesAsked_;
    if (end_.hasExpired()) {
        // A second try whose first spent the whole deadline: nothing is asked, and the page
        // ends for its deadline.
        const quint64 request = ++requestNumber_;
        QTimer::singleShot(0, this, [this, request] {
            if (running_ && requestNumber_ == request) outOfTime();
        });
        return;
    }
    if (!end_.isForever()) deadline_.start(int(qMax<qint64>(1, end_.remainingTime())));
    start(firstUrl_);
}

void CurlHttpClient::turnCame() {
    if (!clockHeld_) return;
    clockHeld_ = false;
    if (!running_) return;
    end_ = QDeadlineTimer(qint64(deadlineSeconds_) * 1000);
    deadline_.start(int(qMax<qint64>(1, end_.remainingTime())));
    if (easy_) session_->awaited(transferId_);
    // The resolver asked again about the name is bounded by its own time.
    if (!nameCheck_) heard();
}

void CurlHttpClient::start(const QUrl &url) {
    finalUrl_ = url;
    status_ = 0;
    headerText_.clear();
    head_ = AnswerHead();
    headTaken_ = false;
    pendingFailure_.clear();
    decoder_.reset();
    body_.clear();
    newBody_ = false;
    answerBegan_ = false;
    proxy_.clear();
    proxyHost_.clear();
    socksProxy_ = false;
    tunnelCode_ = 0;
    const quint64 request = ++requestNumber_;
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty()) {
        endBeforeAsking(QStringLiteral("not a web address with a server"));
        return;
    }
    const QString host = lookupName(url);
    switch (session_->lookUp(host, this, request)) {
    case HttpSession::Lookup::Unresolved:
        QTimer::singleShot(0, this, [this, request] {
            if (running_ && requestNumber_ == request) hostNotFound();
        });
        return;
    case HttpSession::Lookup::Wait:
        // Silent meanwhile, as while connecting.
        waitingUrl_ = url;
        heard();
        return;
    case HttpSession::Lookup::LookUp: lookupHost_ = host; break;
    case HttpSession::Lookup::Known: break;
    }
    QUrl asked = url;
    // Credentials of the address go with its redirects to the same server only.
    if (asked.userInfo().isEmpty() && !firstUrl_.userInfo().isEmpty() && sameServer(asked, firstUrl_))
        asked.setUserInfo(firstUrl_.userInfo(QUrl::FullyEncoded), QUrl::StrictMode);

    easy_ = startFaultSlot() == HttpStartFault::EasyHandle ? nullptr : curl_easy_init();
    if (!easy_) {
        endBeforeAsking(QStringLiteral("the request cannot be started"));
        return;
    }
    errorBuffer_[0] = 0;
    curl_easy_setopt(easy_, CURLOPT_URL, asked.toEncoded(QUrl::RemoveFragment).constData());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // A transfer given up while libcurl's resolver thread still waits for an answer (the page's
    // time ran out, Stop) leaves that thread to end on its own, freeing what is its own: else
    // libcurl waits for it, and the event loop with it, as long as the resolver takes.
    curl_easy_setopt(easy_, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &openSocketCallback);
    // Closed through the session, whichever transfer the connection served last.
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &HttpSession::closeSocket);
    curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, session_.get());
    curl_easy_setopt(easy_, CURLOPT_SHARE, session_->share());
    curl_easy_setopt(easy_, CURLOPT_RESOLVER_START_FUNCTION, &HttpSession::lookupStarted);
    curl_easy_setopt(easy_, CURLOPT_RESOLVER_START_DATA, session_.get());
    curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, &socketOpened);
    curl_easy_setopt(easy_, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");  // the cookie engine on, nothing read
    // The crawl's cookies, or a request fetched ahead its own.
    transferCookies_ = cookiesHeld_ ? cookiesCarried_ : session_->cookies();
    loadCookies(easy_, transferCookies_);
    if (!hostsAsked_.contains(url.host().toLower())) hostsAsked_.append(url.host().toLower());
    sends_ = 0;
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &aboutToSend);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
    // A page's one more try on a connection of its own: one used again that turned out closed
    // would make libcurl ask a third time.
    if (lastTry_) curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // The proxy's own answer to CONNECT is not the page's head.
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The body comes as the server coded it, and is decoded here within the limit.
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_slist *list = nullptr;
    for (const auto &[name, value] : headerPairs(headerLines_))
        list = curl_slist_append(list, QByteArray(name + ": " + value).constData());
    list = curl_slist_append(list, "Accept-Encoding: gzip, deflate");
    headerList_ = list;
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &headerCallback);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &writeCallback);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // libcurl's debug text, which names the proxy it took, only where the environment names one:
    // a crawl without a proxy has no text made for every header and piece of body.
    if (proxyInEnvironment()) {
        curl_easy_setopt(easy_, CURLOPT_DEBUGFUNCTION, &debugCallback);
        curl_easy_setopt(easy_, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy_, CURLOPT_VERBOSE, 1L);
    }
    // Silent this long, connecting or later: given up. libcurl's own low-speed check averages
    // over several seconds, so the silence is timed here, from the last bytes that came.
    if (timeoutSeconds_ > 0 && !clockHeld_) curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutSeconds_) * 1000);
    heard();
    if (!caFileSlot().isEmpty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, caFileSlot().toLocal8Bit().constData());
    transferId_ = session_->nextTransfer();
    const CURLMcode added = session_->add(easy_, this, transferId_, url);
    if (added != CURLM_OK) {
        releaseTransfer();
        endBeforeAsking(QStringLiteral("the request cannot be started (%1)").arg(QString::fromUtf8(curl_multi_strerror(added))));
        return;
    }
    // Its page's turn has come, unless it is fetched ahead.
    if (!clockHeld_) session_->awaited(transferId_);
}

void CurlHttpClient::openedConnection(int socket) { session_->earned().opened(socket, transferId_, forwarded()); }

void CurlHttpClient::sending(int localPort) {
    ++sends_;
    sent_ = true;
    // Over TLS the server finished the handshake, so it serves the connection; a proxy that
    // forwards the request may read it before it acknowledges it.
    reachedWhenSent_ = forwarded() || isSecure(finalUrl_);
    session_->earned().sending(transferId_, localPort, reachedWhenSent_);
}

bool CurlHttpClient::forwarded() const {
    // libcurl asks an http proxy for a plain http page itself, and tunnels https through it.
    return !proxy_.isEmpty() && !socksProxy_ && !isSecure(finalUrl_);
}

bool CurlHttpClient::withdrawable() const {
    return running_ && easy_ && session_->earned().behind(transferId_) && !requestSent();
}

bool roomForRequest(const QString &address) {
    if (!HttpSession::current()) startHttpSession();
    const QUrl url(address, QUrl::TolerantMode);
    const EarnedConnections &earned = HttpSession::current()->earned();
    const QString server = serverKey(url);
    return earned.running(server) < earned.allowance(server);
}

bool CurlHttpClient::requestSent() const {
    // A redirect followed: the server has had a request.
    if (!running_ || redirectsLeft_ < MaxRedirects) return true;
    if (!sent_) return false;
    if (reachedWhenSent_) return true;
    // Sent, but not yet acknowledged by the server's end: the connection may not have been taken
    // in (past a listen queue that was full), and a cancel withdraws the request (closeSocket).
    const curl_socket_t socket = easy_ ? session_->socketOf(easy_) : CURL_SOCKET_BAD;
    return socket == CURL_SOCKET_BAD || EarnedConnections::acknowledged(socket);
}

void CurlHttpClient::takeAnswerBytes() {
    if (std::exchange(answerBegan_, true)) return;
    session_->earned().answerBegan(transferId_);
}

void CurlHttpClient::endBeforeAsking(const QString &reason) {
    // Said once the caller waits, as any other end of a request is.
    const quint64 request = requestNumber_;
    QTimer::singleShot(0, this, [this, request, reason] {
        if (running_ && requestNumber_ == request) endWithoutAnswer(reason, false);
    });
}

void CurlHttpClient::takeProxy(const QString &value) {
    const QUrl proxy = proxyUrl(value);
    proxy_ = shownProxy(proxy);
    proxyHost_ = proxy.host();
    socksProxy_ = proxy.scheme().startsWith(QLatin1String("socks"), Qt::CaseInsensitive);
}

void CurlHttpClient::lookupOver(quint64 request) {
    if (running_ && requestNumber_ == request && !easy_) start(waitingUrl_);
}

void CurlHttpClient::leaveLookup(bool reached) {
    if (lookupHost_.isEmpty()) return;
    session_->lookupOver(std::exchange(lookupHost_, QString()), reached);
}

void CurlHttpClient::releaseTransfer(bool keepLookup) {
    if (!keepLookup) leaveLookup(false);
    if (easy_) {
        // Cookies of the answer's head count whether the rest of the answer came or not.
        takeTransferCookies();
        session_->remove(easy_, transferId_);
        curl_easy_cleanup(easy_);
        easy_ = nullptr;
    }
    if (headerList_) {
        curl_slist_free_all(static_cast<curl_slist *>(headerList_));
        headerList_ = nullptr;
    }
}

void CurlHttpClient::cancel() {
    deadline_.stop();
    idle_.stop();
    dropNameCheck();
    releaseTransfer();
    decoder_.reset();
    running_ = false;
    ++requestNumber_;  // a failure said later belongs to no request
}

QByteArray CurlHttpClient::getChunk(qint64 maxSize) {
    if (maxSize <= 0 || body_.isEmpty()) return {};
    if (maxSize >= body_.size()) return std::exchange(body_, QByteArray());
    QByteArray chunk = body_.left(maxSize);
    body_.remove(0, chunk.size());
    return chunk;
}

void CurlHttpClient::heard() {
    if (timeoutSeconds_ > 0 && !clockHeld_) idle_.start(int(qMin<qint64>(qint64(timeoutSeconds_) * 1000, qint64(24) * 3600 * 1000)));
}

size_t CurlHttpClient::takeHeaderLine(const char *data, size_t size) {
    heard();
    tookBytes_ = true;
    takeAnswerBytes();
    reachedServer();
    const QByteArrayView line(data, qsizetype(size));
    if (line.startsWith("HTTP/") && head_.state() == AnswerHead::State::Done) {
        // Another head: what came after the last one (the body of a 401 libcurl answers with
        // credentials) is not the page's.
        headTaken_ = false;
        decoder_.reset();
        body_.clear();
        status_ = 0;
    }
    head_.take(line);
    if (head_.state() == AnswerHead::State::Done && !head_.interim() && closesConnection(head_)) session_->closing(easy_);
    if (head_.state() == AnswerHead::State::Failed) {
        pendingFailure_ = head_.error();
        pendingByBody_ = true;
        return 0;
    }
    if (head_.state() != AnswerHead::State::Done || head_.interim() || headTaken_) return size;
    headTaken_ = true;
    status_ = head_.status();
    headerText_ = head_.text();
    const QByteArray location = head_.header("Location");
    if (isRedirectStatus(status_) && !location.isEmpty()) {
        const QUrl next = finalUrl_.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        if (!mayFollow(next, finalUrl_)) {
            pendingFailure_ = QStringLiteral("redirect to %1 refused").arg(shownTarget(next, location));
            pendingByBody_ = true;
            return 0;
        }
        return size;
    }
    // A declared length past the limit is refused before a byte of it is read.
    if (head_.declaredLength() > maxBodyBytes_ && status_ != 401 && status_ != 407) {
        pendingFailure_ = QStringLiteral("larger than %1").arg(userSettings::SizeLimitText(maxBodyBytes_));
        pendingByBody_ = true;
        return 0;
    }
    return size;
}

size_t CurlHttpClient::takeBody(const char *data, size_t size) {
    heard();
    tookBytes_ = true;
    takeAnswerBytes();
    if (!headTaken_) return size;
    if (isRedirectStatus(status_) && !head_.header("Location").isEmpty()) return size;  // never used
    if (!decoder_) decoder_ = std::make_unique<ContentDecoder>(head_.header("Content-Encoding"), maxBodyBytes_);
    if (!decoder_->feed(QByteArray::fromRawData(data, qsizetype(size)), &body_)) {
        pendingFailure_ = decoder_->error();
        pendingByBody_ = true;
        return 0;
    }
    newBody_ = true;
    return size;
}

void CurlHttpClient::tellNewBody() {
    if (!running_ || !newBody_) return;
    newBody_ = false;
    if (!body_.isEmpty()) notify(ReceivingResponse);
}

void CurlHttpClient::transferDone(int curlCode) {
    const CURLcode code = CURLcode(curlCode);
    long osErrno = 0;
    long verifyResult = 0;
    long connectCode = 0;  // the proxy's answer to CONNECT
    char *primaryIp = nullptr;
    long primaryPort = 0;
    curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &osErrno);
    curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    curl_easy_getinfo(easy_, CURLINFO_PRIMARY_IP, &primaryIp);
    curl_easy_getinfo(easy_, CURLINFO_PRIMARY_PORT, &primaryPort);
    const QString connectedTo = hostAndPort(QString::fromLatin1(primaryIp ? primaryIp : ""), primaryPort);
    const QString message = QString::fromUtf8(errorBuffer_).trimmed();
    long requestBytes = 0;
    curl_easy_getinfo(easy_, CURLINFO_REQUEST_SIZE, &requestBytes);
    tunnelCode_ = connectCode;
    if (sends_ > 1) retriedOnItsOwn_ = true;
    // A SOCKS proxy whose name did not resolve is said as the page's host would be.
    if (code == CURLE_COULDNT_RESOLVE_HOST && socksProxy_ && !proxyHost_.isEmpty() &&
        message.contains(proxyHost_, Qt::CaseInsensitive)) {
        releaseTransfer();
        if (running_) endWithoutAnswer(QStringLiteral("the proxy %1 was not found").arg(proxy_), false);
        return;
    }
    // A name that did not resolve: those waiting for this lookup wait on until the resolver has
    // said whether the name exists.
    const QString unresolvedName = code == CURLE_COULDNT_RESOLVE_HOST ? lookupName(finalUrl_) : QString();
    releaseTransfer(!unresolvedName.isEmpty());
    if (!running_) {
        leaveLookup(false);
        return;
    }
    if (!unresolvedName.isEmpty()) {
        checkName(unresolvedName);
        return;
    }

    if (code == CURLE_OK) {
        const QByteArray location = head_.header("Location");
        if (!headTaken_) {
            // A status line came, the rest of the head did not: the connection ended it.
            if (head_.status() != 0)
                endWithoutAnswer(QStringLiteral("the connection closed before the answer was whole"), true);
            else
                failRequest(QStringLiteral("not an HTTP answer"), true);
            return;
        }
        if (isRedirectStatus(status_) && !location.isEmpty()) {
            if (redirectsLeft_ <= 0) {
                // A chain of redirects past the limit ends the same way whenever it is asked.
                failRequest(QStringLiteral("too many redirects"), true);
                return;
            }
            --redirectsLeft_;
            start(finalUrl_.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode)));
            return;
        }
        finishAnswer();
        return;
    }
    if (!pendingFailure_.isEmpty()) {
        failRequest(pendingFailure_, pendingByBody_);
        return;
    }
    if (connectCode != 0 && (connectCode < 200 || connectCode > 299)) {
        // The proxy would not open a tunnel to the server: its answer, never the page's.
        const QByteArray phrase = usualReason(int(connectCode));
        endWithoutAnswer(QStringLiteral("the proxy %1 answered %2 to CONNECT")
                             .arg(connectedTo, QString::number(connectCode) +
                                                   (phrase.isEmpty() ? QString() : QLatin1Char(' ') + QString::fromLatin1(phrase))),
                         false);
        return;
    }
    // A body cut off by the connection, named by how it was framed.
    const QString cutShort = headTaken_ && head_.header("Transfer-Encoding").toLower().contains("chunked")
                                 ? QStringLiteral("the connection closed before the last chunk")
                                 : QStringLiteral("the connection closed before the answer was whole");
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        if (end_.hasExpired())
            outOfTime();
        else
            endSilent();
        return;
    case CURLE_PARTIAL_FILE:
        endWithoutAnswer(cutShort, true);
        return;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        endWithoutAnswer(QStringLiteral("the connection closed before the answer was whole"), true);
        return;
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        if (message.contains(QLatin1String("Content-Length"), Qt::CaseInsensitive)) {
            failRequest(QStringLiteral("the answer's length cannot be read"), true);
        } else if (message.contains(QLatin1String("chunk"), Qt::CaseInsensitive)) {
            failRequest(QStringLiteral("the chunked body is damaged"), true);
        } else if (code == CURLE_WEIRD_SERVER_REPLY) {
            failRequest(QStringLiteral("not an HTTP answer"), true);
        } else {
            endWithoutAnswer(cutShort, true);
        }
        return;
    case CURLE_OUT_OF_MEMORY:
        // Within a head, libcurl's own bound on one header line (100 KB), said in no message.
        failRequest(!headTaken_ ? QStringLiteral("the answer's header is too long") : QStringLiteral("out of memory"), true);
        return;
    case CURLE_COULDNT_CONNECT: {
        const QString proxy = proxyOfFailedConnection(message, finalUrl_);
        if (!proxy.isEmpty())
            endWithoutAnswer(osErrno == ECONNREFUSED ? QStringLiteral("the proxy %1 refused the connection").arg(proxy)
                                                     : QStringLiteral("the proxy %1 cannot be reached").arg(proxy),
                             true);
        else
            endWithoutAnswer(osErrno == ECONNREFUSED ? QStringLiteral("Connection refused")
                                                     : QStringLiteral("the server cannot be reached"),
                             true);
        return;
    }
    case CURLE_COULDNT_RESOLVE_HOST: hostNotFound(); return;
    case CURLE_COULDNT_RESOLVE_PROXY:
        endWithoutAnswer(proxy_.isEmpty() ? QStringLiteral("the proxy's host was not found")
                                          : QStringLiteral("the proxy %1 was not found").arg(proxy_),
                         false);
        return;
    case CURLE_PEER_FAILED_VERIFICATION:
        refusedForGood_ = true;
        endWithoutAnswer(certificateReason(verifyResult, message), false);
        return;
    case CURLE_SSL_CONNECT_ERROR:
        endWithoutAnswer(QStringLiteral("the secure connection failed"), false);
        return;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Said after the request went out, it is of the answer: no status line (taken for
        // HTTP/0.9, which is refused) or one whose code is no number.
        if (requestBytes > 0) {
            failRequest(QStringLiteral("not an HTTP answer"), true);
            return;
        }
        [[fallthrough]];
    case CURLE_URL_MALFORMAT:
        endWithoutAnswer(QStringLiteral("not a web address with a server"), false);
        return;
    case CURLE_BAD_CONTENT_ENCODING: failRequest(QStringLiteral("compressed body is damaged"), true); return;
    default:
        endWithoutAnswer(message.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : message, false);
        return;
    }
}

void CurlHttpClient::finishAnswer() {
    if (decoder_ && !decoder_->finish()) {
        failRequest(decoder_->error(), true);
        return;
    }
    deadline_.stop();
    idle_.stop();
    decoder_.reset();
    running_ = false;
    notify(ResponseCompleted);
}

void CurlHttpClient::failRequest(const QString &reason, bool byBody) {
    errorText_ = reason;
    bodyRefused_ = byBody;
    body_.clear();
    cancel();
    notify(RequestError);
}

void CurlHttpClient::outOfTime() {
    failRequest(QStringLiteral("no complete answer within %1 s").arg(deadlineSeconds_), false);
}

void CurlHttpClient::takeTransferCookies() {
    if (!easy_ || !session_) return;
    const CookieLines after = cookieLinesOf(easy_);
    if (after != transferCookies_ && cookiesAsSent(after) != cookiesAsSent(transferCookies_)) changedCookies_ = true;
    if (cookiesHeld_)
        cookiesCarried_ = after;
    else
        session_->applyCookies(transferCookies_, after);
}

bool CurlHttpClient::cookiesAsAsked() const {
    if (!cookiesHeld_ || !session_) return true;
    const CookieLines now = session_->cookies();
    for (const QString &host : hostsAsked_)
        if (cookiesFor(now, host) != cookiesFor(cookiesAsked_, host)) return false;
    return true;
}

void CurlHttpClient::keepCookies() {
    if (!cookiesHeld_ || !session_) return;
    cookiesHeld_ = false;
    session_->applyCookies(cookiesAsked_, cookiesCarried_);
}

void CurlHttpClient::endSilent() {
    // Nothing came through a proxy, nor did it open a tunnel: the proxy is what kept silent.
    long tunnel = tunnelCode_;
    if (easy_) curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &tunnel);
    if (!proxy_.isEmpty() && head_.status() == 0 && tunnel == 0)
        endWithoutAnswer(QStringLiteral("the proxy %1 sent no answer within the time-out").arg(proxy_), false);
    else
        endWithoutAnswer(QStringLiteral("no answer within the time-out"), false);
}

void CurlHttpClient::checkName(const QString &host) {
    const quint64 request = requestNumber_;
    // The resolver is waited for, not the server: bounded by the check's own time and the
    // page's deadline.
    idle_.stop();
    auto *watcher = new QTimer(this);
    nameCheck_ = watcher;
    const auto answered = [this, watcher, request, host](int code) {
        if (nameCheck_.data() != watcher || !running_ || requestNumber_ != request) return;
        dropNameCheck();
        const bool gone = code == EAI_NONAME || code == EAI_NODATA;
        // Noted before those waiting for this lookup go on.
        if (gone) session_->noteUnresolved(host);
        leaveLookup(false);
        if (gone)
            hostNotFound();
        else
            endWithoutAnswer(QStringLiteral("the host's name could not be looked up for the moment"), false);
    };
    const std::shared_ptr<NameCheck> check = askResolverAgain(host);
    if (!check) {
        QTimer::singleShot(0, watcher, [answered] { answered(EAI_AGAIN); });
        return;
    }
    // Looked at now and then until answered; the resolver's thread never calls back.
    connect(watcher, &QTimer::timeout, this, [check, answered] {
        if (const std::optional<int> code = check->answer()) answered(*code);
    });
    watcher->start(NameCheckPollMs);
    QTimer::singleShot(NameCheckMs, watcher, [answered] { answered(EAI_AGAIN); });
}

void CurlHttpClient::dropNameCheck() {
    if (!nameCheck_) return;
    // It may be the one whose signal is being handled: it goes once that is over.
    QObject::disconnect(nameCheck_, nullptr, this, nullptr);
    nameCheck_->deleteLater();
    nameCheck_ = nullptr;
}

void CurlHttpClient::hostNotFound() {
    refusedForGood_ = true;
    endWithoutAnswer(QStringLiteral("Host not found"), false);
}

void CurlHttpClient::endWithoutAnswer(const QString &reason, bool lost) {
    connectionError_ = reason;
    connectionLost_ = lost;
    body_.clear();
    cancel();
    notify(RequestError);
}

}  // namespace quill
