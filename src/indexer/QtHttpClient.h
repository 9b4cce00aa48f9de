// The HTTP client on Qt Network's sockets: every answer is read by the program's own reader
// (HttpAnswerReader), so an answer framed wrongly fails with its reason instead of passing for
// whole, and a head that never ends is given up on within a bound. Redirects are followed within
// a small limit, certificates verified, a transfer time-out so a stalled server cannot hold a
// crawl, a deadline for the whole request so a trickling one cannot either, and a bound on the
// decoded body. Compressed bodies are decoded here, so that one that cannot be decoded is an
// error and a small one cannot inflate without end. A connection whose answer ended as framed is
// kept for the next request to the same server.
#pragma once

#include "indexer/ContentDecoder.h"
#include "indexer/HttpAnswerReader.h"
#include "indexer/HttpPort.h"

#include <QList>
#include <QNetworkCookieJar>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>
#include <memory>

class QSslSocket;

namespace quill {

class QtHttpClient : public QObject, public HttpPort {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 5;

    explicit QtHttpClient(QObject *parent = nullptr);
    ~QtHttpClient() override;

    void execute(const QString &address, const QString &headerLines) override;
    bool stillExecuting() const override { return answer_ != nullptr; }
    void cancel() override;
    void setTransferTimeout(int seconds) override { timeoutSeconds_ = seconds; }
    void setLimits(qint64 maxBodyBytes, int deadlineSeconds) override;

    int statusCode() const override { return status_; }
    QString headerText() const override { return headerText_; }
    QByteArray header(const QByteArray &name) const override;
    QString finalAddress() const override { return finalUrl_.toString(); }
    QString errorText() const override { return errorText_; }
    QByteArray getChunk(qint64 maxSize) override;
    QString connectionError() const override { return connectionError_; }
    bool bodyRefused() const override { return bodyRefused_; }
    bool connectionLost() const override { return connectionLost_; }

private:
    // Sends the request for url, on the kept connection when it leads to the same server.
    void start(const QUrl &url);
    void connectTo(const QUrl &url);
    void sendRequest();
    // The body's length as its Content-Length header declares it; -1 when none is declared.
    qint64 declaredLength() const;
    // Decodes body bytes into body_, the limits checked first; false when the request was failed.
    bool takeBodyBytes(const QByteArray &bytes);
    // Ends the outstanding request as failed, for the reason given; byBody: for what its body
    // holds rather than for its time.
    void failRequest(const QString &reason, bool byBody = true);
    // Ends the outstanding request as having had no answer, for the reason given.
    void endWithoutAnswer(const QString &reason, bool lost);
    void onSocketReadyRead();
    void onSocketClosed();
    void onSocketError();
    // The connection ended under the outstanding request: what came is read to its end.
    void takeClose();
    void takeAnswer();
    void releaseSocket();
    void deleteRetired();

    QNetworkCookieJar cookies_;
    QSslSocket *socket_ = nullptr;  // the connection, outstanding or kept for the next request
    QString socketServer_;          // "scheme://host:port" of that connection
    // Sockets done with, deleted at the next request: they may still be inside their own signal
    // when we let go of them.
    QList<QSslSocket *> retiredSockets_;
    std::unique_ptr<HttpAnswerReader> answer_;  // of the outstanding request
    quint64 requestNumber_ = 0;                 // of the last request sent, redirects counted
    bool answerHeadTaken_ = false;
    bool onKeptConnection_ = false;  // the request went out on a connection kept from before
    bool answerBegun_ = false;       // a byte of its answer has come
    QTimer idle_;                    // the transfer time-out
    QByteArray body_;                // decoded body bytes not yet taken by getChunk
    std::unique_ptr<ContentDecoder> decoder_;  // of the outstanding answer's body
    QTimer deadline_;
    QString errorText_;
    qint64 maxBodyBytes_;
    int deadlineSeconds_;
    int timeoutSeconds_ = 0;
    int status_ = 0;
    QString headerText_;
    QString connectionError_;
    bool bodyRefused_ = false;
    bool connectionLost_ = false;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QUrl finalUrl_;
    QString headerLines_;  // sent again with every redirected request
    int redirectsLeft_ = 0;
};

}  // namespace quill
