// The HTTP client on which every web request of the indexer runs: one request at a time,
// asynchronous. Its events reach onStateChanged while the caller lets events run.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>

namespace quill {

class HttpPort {
public:
    enum State {
        ReceivingResponse = 8,   // headers are in; body bytes may be waiting in getChunk
        RequestError = 11,       // no answer: refused, timed out, bad address, broken transfer
        ResponseCompleted = 12,  // the whole answer is in, whatever its status code
    };

    virtual ~HttpPort() = default;
    // Starts a GET and returns at once. headerLines: extra "name:value" lines, CR LF apart.
    virtual void execute(const QString &address, const QString &headerLines) = 0;
    virtual bool stillExecuting() const = 0;
    // Gives up the outstanding request without an event; harmless when none is outstanding.
    virtual void cancel() = 0;
    // Seconds without any transfer after which a request fails; 0 waits for ever.
    virtual void setTransferTimeout(int seconds) = 0;
    // The bounds of the next requests: the most body bytes an answer may have once decoded,
    // and the seconds a request may take in all, redirects included. Past either the request
    // fails and errorText() says which.
    virtual void setLimits(qint64 maxBodyBytes, int deadlineSeconds) = 0;
    // The next request ends by end instead of deadlineSeconds from its start, whichever comes
    // first: a second try of a page spends what is left of the first's deadline. Taken by the
    // next request only.
    virtual void setDeadlineEnd(const QDeadlineTimer &end) { (void)end; }
    // When the last request started had to end by (Forever when unknown).
    virtual QDeadlineTimer deadlineEnd() const { return QDeadlineTimer(QDeadlineTimer::Forever); }

    // Of the answer to the last request: the numeric status (0 before the headers or with no
    // answer), the status line and header lines as one text, one header's value, and the
    // address finally answered after redirects, as it was asked for: its escapes written out
    // ("caf%C3%A9.html", never "café.html").
    virtual int statusCode() const = 0;
    virtual QString headerText() const = 0;
    virtual QByteArray header(const QByteArray &name) const = 0;
    virtual QString finalAddress() const = 0;
    // Why the last request failed, in words for the user, when the client itself ended it (a
    // limit, a body that could not be decoded); empty otherwise.
    virtual QString errorText() const = 0;
    // Up to maxSize body bytes of those received so far; empty when none is waiting.
    virtual QByteArray getChunk(qint64 maxSize) = 0;
    // Why the last request got no answer from the server at all ("Connection refused"); empty
    // when it got one, or failed for a reason errorText() gives, or the client cannot tell.
    virtual QString connectionError() const { return {}; }
    // Whether the last request was failed for its body alone: past the size limit, or coded in a
    // way that cannot be decoded. Such a failure follows from the bytes the server sent; one for
    // time or of the connection depends on when the request ran as well.
    virtual bool bodyRefused() const { return false; }
    // Whether the last request failed on its connection: refused, reset, or closed before the
    // answer was whole. Not for its time, a limit, or a cancel. Another try may well succeed.
    virtual bool connectionLost() const { return false; }
    // Whether the last request failed for a reason another try within the crawl cannot change:
    // the host's name did not resolve, or the server's certificate was refused.
    virtual bool refusedForGood() const { return false; }
    // Whether libcurl itself asked the last request a second time: it does so on its own when a
    // connection it used again closes before any answer. That second request is the page's one
    // more try.
    virtual bool retriedOnItsOwn() const { return false; }
    // The next request is a page's one more try: asked on a connection of its own, so that
    // libcurl has no reason to ask it a third time. Taken by the next request only.
    virtual void setLastTry() {}
    // Whether the last request, still running, waits behind the connections its server serves
    // and has not reached it: given up, it can be asked again without the server having seen it.
    virtual bool withdrawable() const { return false; }
    // Whether the last request has reached its server, or ended: one that has not can be given
    // up without the server ever seeing it.
    virtual bool requestSent() const { return true; }

    // The next request is a page's, fetched ahead of its turn: until turnCame() neither its
    // transfer time-out nor its deadline runs (the wait behind the pages before it is not its
    // own), and the cookies its answers set are held with it, out of the crawl's, until
    // keepCookies(). Taken by the next request only.
    virtual void setAhead() {}
    // The page's turn has come: its silence and its deadline count from now.
    virtual void turnCame() {}
    // Of a request fetched ahead: whether the cookies it carried to each of its hosts are those
    // the crawl holds for them now, so that asked now it would be asked the same.
    virtual bool cookiesAsAsked() const { return true; }
    // Whether an answer to the last request set, changed or removed a cookie (a new expiry alone
    // changes nothing a request carries).
    virtual bool changedCookies() const { return false; }
    // Of a request fetched ahead: the cookies its answers set, changed or removed become the
    // crawl's, as if it had been asked now.
    virtual void keepCookies() {}

    std::function<void(int state)> onStateChanged;

protected:
    void notify(int state) {
        if (onStateChanged) onStateChanged(state);
    }
};

}  // namespace quill
