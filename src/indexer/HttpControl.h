// The HTTP control the crawl runs its web requests on, and the handler of its state changes.
// The handler fills the answer of the request it serves, which the waiting fetch takes when the
// request has ended: a page's text, or a document's bytes written to the file the request
// names, the status, the 403, 404 and 500 flags and the reason in words. It shows nothing, so
// the main window only hosts it.
#pragma once

#include "indexer/HttpPort.h"
#include "indexer/WebFetch.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace quill {

class HttpControl {
public:
    explicit HttpControl(std::shared_ptr<HttpPort> port);
    ~HttpControl();
    HttpControl(const HttpControl &) = delete;
    HttpControl &operator=(const HttpControl &) = delete;

    // Starts a GET of address carrying the extra header lines; returns at once. A request with a
    // downloadFile writes its 2xx body there as bytes; one without takes it as page text.
    void execute(const QString &address, const QString &headerLines, const QString &downloadFile = {});
    // The request's answer is still awaited: it has neither ended nor been given up.
    bool awaitingAnswer() const { return awaiting_; }
    // The answer of the last request for address, handed over: the control keeps none of it.
    WebAnswer takeAnswer(const QString &address);
    bool stillExecuting() const { return port_->stillExecuting(); }
    // Gives up the outstanding request and closes a download under way.
    void cancel();
    void setTransferTimeout(int seconds) { port_->setTransferTimeout(seconds); }
    void setLimits(qint64 maxBodyBytes, int deadlineSeconds) { port_->setLimits(maxBodyBytes, deadlineSeconds); }

    // The state-change handler (states of HttpPort).
    void stateChanged(int state);
    // Puts port, whose request to a page has ended in state, in the place of the control's
    // client, and hands its answer to the handler as if it had come to the control's own
    // request: the answer of a page fetched on a client of its own. Returns the client it
    // replaced, idle.
    std::shared_ptr<HttpPort> takeOver(std::shared_ptr<HttpPort> port, int state);

    // Of the last request: its status code (0 when no answer came) and the address that finally
    // answered.
    int statusCode() const { return port_->statusCode(); }
    QString finalAddress() const { return port_->finalAddress(); }

    HttpPort &port() { return *port_; }

private:
    bool writeDocumentChunks();
    // The document's file could not be written: the request ends, naming the folder and why.
    void fail();

    std::shared_ptr<HttpPort> port_;
    QFile download_;
    QString downloadFile_;  // where the request's body goes as bytes; empty: a page
    WebAnswer answer_;      // what has come of the request so far
    bool awaiting_ = false;
};

// The program's one HTTP control, on the installed client (a CurlHttpClient unless one was
// installed).
HttpControl &httpControl();
// Puts a client in place (tests, or a fresh one when port is empty); a request still
// outstanding on the old client is cancelled.
void installHttpPort(std::shared_ptr<HttpPort> port = {});

// Text of a page body with its Content-Type header: DecodePageBytes, the one rule for pages
// from disk and from the web.
QString decodePageText(const QByteArray &body, const QByteArray &contentType);

// The per-user settings of web requests ("UserAgent", and "TransferTimeout" in seconds, 30 when
// missing or not a positive number, at most a day), read afresh for every request.
QString userAgentSetting();
int transferTimeoutSetting();  // seconds

}  // namespace quill
