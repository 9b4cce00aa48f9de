// The HTTP client on Qt Network: redirects followed within a small limit, certificates
// verified, a transfer time-out so a stalled server cannot hold a crawl, a deadline for the whole
// request so a trickling one cannot either, and a bound on the decoded body. Compressed bodies
// are decoded here, not by Qt, so that one that cannot be decoded is an error and a small one
// cannot inflate without end. Qt reads an interim answer (102 Processing, 103 Early Hints) as
// the answer itself; such a request is made again on a connection of our own, whose reader
// passes interim answers over.
#pragma once

#include "indexer/ContentDecoder.h"
#include "indexer/HttpAnswerReader.h"
#include "indexer/HttpPort.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>
#include <memory>

class QNetworkReply;
class QSslSocket;

namespace quill {

class QtHttpClient : public QObject, public HttpPort {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 5;

    explicit QtHttpClient(QObject *parent = nullptr);
    ~QtHttpClient() override;

    void execute(const QString &address, const QString &headerLines) override;
    bool stillExecuting() const override { return reply_ != nullptr || socket_ != nullptr; }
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
    void start(const QUrl &url);
    // Where a redirect answer of the outstanding request leads, when it is to be followed.
    QUrl redirectTarget() const;
    void takeMetaData();
    // Decodes what has arrived of the body into body_; false when the request was failed.
    bool takeBody();
    // The body's length as its Content-Length header declares it; -1 when none is declared.
    qint64 declaredLength() const;
    // Decodes body bytes into body_, the limits checked first; false when the request was failed.
    bool takeBodyBytes(const QByteArray &bytes);
    // Ends the outstanding request as failed, for the reason given; byBody: for what its body
    // holds rather than for its time.
    void failRequest(const QString &reason, bool byBody = true);
    void onReadyRead();
    void onFinished();
    void release();
    void deleteRetired();

    // The request made again on a connection of our own, after Qt took an interim answer for
    // the answer: its reader's progress taken as Qt's reply's would be.
    void readAfterInterim(const QUrl &url);
    void onSocketReadyRead();
    void onSocketClosed();
    void onSocketError();
    void takeSocketAnswer();
    // Ends the outstanding request as having had no answer, for the reason given.
    void endWithoutAnswer(const QString &reason, bool lost);
    void releaseSocket();

    QNetworkAccessManager manager_;
    QNetworkReply *reply_ = nullptr;  // the outstanding request
    // Replies done with, deleted at the next request: they may still be inside their own signal
    // when we let go of them, and a crawl that never returns to the event loop would pile them up.
    QList<QNetworkReply *> retired_;
    QList<QSslSocket *> retiredSockets_;
    QSslSocket *socket_ = nullptr;              // the connection of our own, while it is read
    std::unique_ptr<HttpAnswerReader> answer_;  // of that connection
    bool answerHeadTaken_ = false;
    QTimer idle_;                               // the transfer time-out of that connection
    QByteArray body_;                 // decoded body bytes not yet taken by getChunk
    std::unique_ptr<ContentDecoder> decoder_;  // of the outstanding reply's body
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
    qint64 bodyBytesRead_ = 0;  // bytes of the body as they came, before decoding
    QList<QPair<QByteArray, QByteArray>> headers_;
    QUrl finalUrl_;
    QString headerLines_;             // sent again with every redirected request
    int redirectsLeft_ = 0;
};

}  // namespace quill
