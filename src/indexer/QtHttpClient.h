// The HTTP client on Qt Network: redirects followed within a small limit, certificates
// verified, and a transfer time-out so a stalled server cannot hold a crawl.
#pragma once

#include "indexer/HttpPort.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QUrl>

class QNetworkReply;

namespace quill {

class QtHttpClient : public QObject, public HttpPort {
    Q_OBJECT
public:
    static constexpr int MaxRedirects = 5;

    explicit QtHttpClient(QObject *parent = nullptr);
    ~QtHttpClient() override;

    void execute(const QString &address, const QString &headerLines) override;
    bool stillExecuting() const override { return reply_ != nullptr; }
    void cancel() override;
    void setTransferTimeout(int seconds) override { timeoutSeconds_ = seconds; }

    int statusCode() const override { return status_; }
    QString headerText() const override { return headerText_; }
    QByteArray header(const QByteArray &name) const override;
    QString finalAddress() const override { return finalUrl_.toString(); }
    QByteArray getChunk(qint64 maxSize) override;

private:
    void start(const QUrl &url);
    // Where a redirect answer of the outstanding request leads, when it is to be followed.
    QUrl redirectTarget() const;
    void takeMetaData();
    void onReadyRead();
    void onFinished();
    void release();
    void deleteRetired();

    QNetworkAccessManager manager_;
    QNetworkReply *reply_ = nullptr;  // the outstanding request
    // Replies done with, deleted at the next request: they may still be inside their own signal
    // when we let go of them, and a crawl that never returns to the event loop would pile them up.
    QList<QNetworkReply *> retired_;
    QByteArray rest_;                 // body left unread when the request completed
    int timeoutSeconds_ = 0;
    int status_ = 0;
    QString headerText_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QUrl finalUrl_;
    QString headerLines_;             // sent again with every redirected request
    int redirectsLeft_ = 0;
};

}  // namespace quill
