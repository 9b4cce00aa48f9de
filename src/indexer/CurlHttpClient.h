// The HTTP client on libcurl, driven from the program's event loop (curl_multi_socket_action,
// with a socket notifier per connection and a timer): nothing blocks, so the window stays
// responsive and a fetch's wait lets events run as before.
//
// Every client of one crawl shares one session (HttpSession): one multi handle, so connections
// are kept and used again across clients, as many to a server as its answers have earned
// (EarnedConnections), one share handle, so the DNS cache and TLS sessions are
// the crawl's, not a connection's, and one cookie jar, which each transfer is given as it starts
// and hands back what its answer did to (a page fetched ahead only once its turn has come). A
// host name is looked up once in a session, however many clients ask for it at once. libcurl says the same for a name that does not exist
// and for a lookup that failed for the moment, so the resolver is asked once more (NameChecks.h),
// off the event loop's thread and for a bounded time: a name that does not exist is not looked up again (later
// requests to it end "Host not found" at once), while after a failure of the moment the next
// request asks again. A new crawl starts a new session.
//
// What libcurl is set up to do: only http and https, on redirects as well; HTTP/2 over TLS when
// the server offers it; certificates verified against the system's store; credentials in the
// address answer Basic and Digest; proxies from the environment as curl takes them (a reason
// names the proxy that refused, could not be found or stayed silent). Redirects
// are followed here, not by libcurl, so that each is checked before it is asked (never from
// https down to http, at most 5) and the address that answered is known. The body is decoded
// here (ContentDecoder), within the size limit, so that a small compressed body cannot inflate
// without end and one that cannot be decoded is an error. The head's lines pass through
// AnswerHead, which names the faults libcurl lets pass.
#pragma once

#include "indexer/AnswerHead.h"
#include "indexer/ContentDecoder.h"
#include "indexer/HttpPort.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <utility>

typedef void CURL;

namespace quill {

class HttpSession;

class CurlHttpClient : public QObject, public HttpPort {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 5;

    explicit CurlHttpClient(QObject *parent = nullptr);
    ~CurlHttpClient() override;

    void execute(const QString &address, const QString &headerLines) override;
    bool stillExecuting() const override { return running_; }
    void cancel() override;
    void setTransferTimeout(int seconds) override { timeoutSeconds_ = qMax(0, seconds); }
    void setLimits(qint64 maxBodyBytes, int deadlineSeconds) override;
    void setDeadlineEnd(const QDeadlineTimer &end) override { carriedEnd_ = end; }
    QDeadlineTimer deadlineEnd() const override { return end_; }

    int statusCode() const override { return status_; }
    QString headerText() const override { return headerText_; }
    QByteArray header(const QByteArray &name) const override { return head_.header(name); }
    QString finalAddress() const override { return finalUrl_.toString(QUrl::FullyEncoded); }
    QString errorText() const override { return errorText_; }
    QByteArray getChunk(qint64 maxSize) override;
    QString connectionError() const override { return connectionError_; }
    bool bodyRefused() const override { return bodyRefused_; }
    bool connectionLost() const override { return connectionLost_; }
    bool refusedForGood() const override { return refusedForGood_; }
    bool retriedOnItsOwn() const override { return retriedOnItsOwn_; }
    bool withdrawable() const override;
    bool requestSent() const override;
    void setLastTry() override { nextLastTry_ = true; }
    void setAhead() override { nextAhead_ = true; }
    void turnCame() override;
    bool cookiesAsAsked() const override;
    bool changedCookies() const override { return changedCookies_; }
    void keepCookies() override;

    // libcurl's callbacks, through the session.
    size_t takeHeaderLine(const char *data, size_t size);
    size_t takeBody(const char *data, size_t size);
    void transferDone(int curlCode);
    // Tells the caller of body bytes that came during the last round of the session.
    void tellNewBody();
    // A connection is being opened, or an answer comes: the host's name is past its lookup.
    void reachedServer() { leaveLookup(true); }
    // The lookup of the host name this request waited for is over: the request goes on.
    void lookupOver(quint64 request);
    // libcurl opened a connection for the running request.
    void openedConnection(int socket);
    // The proxy libcurl took from the environment for this request, as curl's setting gives it.
    void takeProxy(const QString &value);
    // libcurl is about to send the request, on a connection it opened or used again, from
    // localPort.
    void sending(int localPort);
    // Whether bytes came for the running request since this was last asked.
    bool tookBytes() { return std::exchange(tookBytes_, false) && running_; }
    // The server the request's transfer talks to (its address, redirects followed).
    const QUrl &server() const { return finalUrl_; }
    // Bytes came from the request's server for another request of the crawl: the server is busy
    // with the crawl's requests, not silent to this one.
    void serverHeard() {
        if (running_ && easy_) heard();
    }

private:
    // Asks for url: the first request or a redirect's.
    void start(const QUrl &url);
    // Lets go of the transfer and, unless keepLookup, of the lookup it makes for the session.
    void releaseTransfer(bool keepLookup = false);
    // Bytes came: the transfer time-out starts again.
    void heard();
    // Ends the request as failed for what the answer holds (byBody) or for its time.
    void failRequest(const QString &reason, bool byBody);
    // Ends the request as having had no usable answer from the server.
    void endWithoutAnswer(const QString &reason, bool lost);
    // Whether the request goes to a proxy that asks the server for it, not through a tunnel.
    bool forwarded() const;
    // Ends a request that could not be started, with reason, once the caller waits.
    void endBeforeAsking(const QString &reason);
    // Ends the request with the reason a libcurl error code and its message give.
    void failForCurl(int curlCode);
    // Ends the request for its time: past its deadline.
    void outOfTime();
    // Ends the request as given up on for the transfer time-out.
    void endSilent();
    // Ends the request for a host name that does not exist.
    void hostNotFound();
    // libcurl could not resolve host: asks the resolver whether the name exists, and ends the
    // request once it has said (or not within its time), the lookup held for the session meanwhile.
    void checkName(const QString &host);
    void dropNameCheck();
    // Lets go of the lookup of the host name this request makes for the session, if it makes one.
    void leaveLookup(bool reached);
    void finishAnswer();
    // Bytes of an answer came: the first of the current transfer are told to the session.
    void takeAnswerBytes();
    // The transfer has ended: the cookies it was answered with go to the crawl, or, fetched ahead,
    // stay with the request.
    void takeTransferCookies();

    std::shared_ptr<HttpSession> session_;
    CURL *easy_ = nullptr;
    void *headerList_ = nullptr;  // curl_slist of the extra header lines
    char errorBuffer_[256] = {};
    bool running_ = false;
    quint64 requestNumber_ = 0;
    quint64 transferId_ = 0;  // the session's number of the current transfer
    QString headerLines_;
    QUrl firstUrl_;  // as asked, credentials and all
    QUrl finalUrl_;
    int redirectsLeft_ = 0;

    AnswerHead head_;
    bool headTaken_ = false;        // the final head of the current request is in
    QString pendingFailure_;        // why a callback stopped the transfer
    bool pendingByBody_ = true;
    std::unique_ptr<ContentDecoder> decoder_;
    QByteArray body_;               // decoded body bytes not yet taken by getChunk
    bool newBody_ = false;
    bool tookBytes_ = false;  // bytes came since tookBytes() was last asked
    bool answerBegan_ = false;  // bytes of an answer came for the current transfer

    int timeoutSeconds_ = 0;
    qint64 maxBodyBytes_;
    int deadlineSeconds_;
    QDeadlineTimer carriedEnd_{QDeadlineTimer::Forever};  // of a retry: what is left of its page's
    QDeadlineTimer end_{QDeadlineTimer::Forever};
    QTimer deadline_;
    QTimer idle_;  // the transfer time-out

    int status_ = 0;
    QString headerText_;
    QString errorText_;
    QString connectionError_;
    bool bodyRefused_ = false;
    bool connectionLost_ = false;
    bool refusedForGood_ = false;
    // Cookies, as libcurl lists them: a request fetched ahead is given the crawl's when it goes
    // out (cookiesAsked_) and keeps those its answers set (cookiesCarried_) until its turn.
    bool nextAhead_ = false;
    bool cookiesHeld_ = false;
    bool clockHeld_ = false;  // fetched ahead, its turn not yet come: no time-out or deadline runs
    QList<QByteArray> cookiesAsked_;
    QList<QByteArray> cookiesCarried_;
    QList<QByteArray> transferCookies_;  // what the current transfer was given
    QStringList hostsAsked_;  // the hosts the request and its redirects went to
    bool changedCookies_ = false;  // an answer to the request set, changed or removed a cookie
    bool nextLastTry_ = false;
    bool lastTry_ = false;
    int sends_ = 0;  // times libcurl sent the current transfer's request
    bool sent_ = false;  // a request of the current execute went out
    // The last of them went over TLS or to a proxy that forwards it: it has reached the server
    // (or the proxy), whatever its acknowledgement says.
    bool reachedWhenSent_ = false;
    bool retriedOnItsOwn_ = false;
    QString proxyHost_;   // the proxy's host name, as the environment gives it
    bool socksProxy_ = false;
    QString lookupHost_;  // the host name this request looks up for the session, if any
    QUrl waitingUrl_;     // what this request asks once the lookup it waits for is over
    QPointer<QObject> nameCheck_;  // the resolver asked again about a name, while it is
    QString proxy_;       // host:port of the proxy the request goes through, if any
    long tunnelCode_ = 0; // the proxy's answer to CONNECT, of a transfer let go
};

// Whether one more request to address's server may run now in the current session, beside the
// crawl's that run: as many as the server has shown it answers at once (EarnedConnections).
bool roomForRequest(const QString &address);

// Starts a fresh session for the crawl about to run: cookies, DNS answers and TLS sessions of an
// earlier crawl are not carried into it. Requests under way keep the session they began in.
void startHttpSession();

// The host names libcurl has looked up in the current session, those it answered from its cache
// left out; a test counts them.
int nameLookupsOfSession();

// Trusts the certificates of caFile in place of the system's store (empty: the system's again);
// for tests that serve over TLS with a certificate made for them.
void setHttpCaFile(const QString &caFile);

// For tests: the requests started from now on fail to start as when libcurl makes no handle
// for the transfer (EasyHandle) or does not take it into the session (Add); None: they start.
enum class HttpStartFault { None, EasyHandle, Add };
void setHttpStartFault(HttpStartFault fault);

}  // namespace quill
