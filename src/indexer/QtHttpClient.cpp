#include "indexer/QtHttpClient.h"

#include "settings/SettingsStore.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <utility>

namespace quill {

namespace {
// An answer came back from the server when the reply carries a status code and its error, if
// any, is the one Qt derives from that status: the body is then the server's own.
bool isAnswer(int status, QNetworkReply::NetworkError error) {
    if (status <= 0) return false;
    const int e = int(error);
    return error == QNetworkReply::NoError || (e >= 201 && e <= 299) || (e >= 401 && e <= 499) ||
           error == QNetworkReply::TooManyRedirectsError ||
           error == QNetworkReply::InsecureRedirectError;
}

// The errors of a connection refused, reset or closed before the answer was whole; not those of
// time, a name that does not resolve, or a certificate, which another try would meet again.
bool isLostConnection(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

constexpr qint64 ReadAhead = 256 * 1024;

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An interim answer, which Qt takes for the answer itself (all but 100 Continue and the switch
// of protocols).
bool isInterimStatus(int status) { return status >= 102 && status <= 199; }

// Where a redirect answer leads, when it is to be followed.
QUrl redirectFrom(int status, const QByteArray &location, const QUrl &from) {
    if (!isRedirectStatus(status) || location.isEmpty()) return {};
    const QUrl target = from.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return {};
    // Following a redirect from https to http would leak what the secure page asked for.
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme == QLatin1String("http"))
        return {};
    return target;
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
}  // namespace

QtHttpClient::QtHttpClient(QObject *parent)
    : QObject(parent),
      maxBodyBytes_(qint64(userSettings::defaults::MaxPageSizeMB) * 1024 * 1024),
      deadlineSeconds_(userSettings::defaults::FetchDeadline) {
    // Pages must come from the server every time; a crawl is a snapshot of now.
    manager_.setCache(nullptr);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (stillExecuting()) failRequest(QStringLiteral("no complete answer within %1 s").arg(deadlineSeconds_), false);
    });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (socket_) endWithoutAnswer(QStringLiteral("no answer within the time-out"), false);
    });
}

void QtHttpClient::setLimits(qint64 maxBodyBytes, int deadlineSeconds) {
    maxBodyBytes_ = maxBodyBytes > 0 ? maxBodyBytes : 0;
    deadlineSeconds_ = qMax(1, deadlineSeconds);
}

QtHttpClient::~QtHttpClient() {
    cancel();
    deleteRetired();
}

void QtHttpClient::deleteRetired() {
    qDeleteAll(retired_);
    retired_.clear();
    qDeleteAll(retiredSockets_);
    retiredSockets_.clear();
}

void QtHttpClient::execute(const QString &address, const QString &headerLines) {
    cancel();
    deleteRetired();
    status_ = 0;
    headerText_.clear();
    connectionError_.clear();
    bodyRefused_ = false;
    connectionLost_ = false;
    headers_.clear();
    body_.clear();
    errorText_.clear();
    headerLines_ = headerLines;
    redirectsLeft_ = MaxRedirects;
    deadline_.start(deadlineSeconds_ * 1000);
    start(QUrl(address, QUrl::TolerantMode));
}

void QtHttpClient::start(const QUrl &url) {
    finalUrl_ = url;
    decoder_.reset();
    bodyBytesRead_ = 0;
    QNetworkRequest request(url);
    // Redirects are followed here (onFinished), not by Qt: Qt's own following, when the
    // redirect came over a kept-alive connection, now and then sends the first request again.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutSeconds_ > 0 ? timeoutSeconds_ * 1000 : 0);
    for (const auto &[name, value] : headerPairs(headerLines_)) request.setRawHeader(name, value);
    // Named by us, so Qt leaves the body as it came and takeBody decodes it within the limit.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");

    reply_ = manager_.get(request);
    // Qt reads no further ahead than this; without it a server that sends without pause keeps
    // Qt's network thread reading, and neither the limits nor a cancel get their turn.
    reply_->setReadBufferSize(ReadAhead);
    connect(reply_, &QNetworkReply::readyRead, this, &QtHttpClient::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &QtHttpClient::onFinished);
}

void QtHttpClient::cancel() {
    deadline_.stop();
    decoder_.reset();
    releaseSocket();
    if (!reply_) return;
    QNetworkReply *reply = reply_;
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    retired_.append(reply);
}

void QtHttpClient::release() {
    if (!reply_) return;
    disconnect(reply_, nullptr, this, nullptr);
    retired_.append(reply_);
    reply_ = nullptr;
}

QByteArray QtHttpClient::header(const QByteArray &name) const {
    for (const auto &h : headers_)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

qint64 QtHttpClient::declaredLength() const {
    bool known = false;
    const qint64 length = header("Content-Length").trimmed().toLongLong(&known);
    return known ? length : -1;
}

QByteArray QtHttpClient::getChunk(qint64 maxSize) {
    if (maxSize <= 0 || body_.isEmpty()) return {};
    if (maxSize >= body_.size()) return std::exchange(body_, QByteArray());
    QByteArray chunk = body_.left(maxSize);
    body_.remove(0, chunk.size());
    return chunk;
}

void QtHttpClient::failRequest(const QString &reason, bool byBody) {
    errorText_ = reason;
    bodyRefused_ = byBody;
    body_.clear();
    cancel();
    notify(RequestError);
}

bool QtHttpClient::takeBody() {
    if (isRedirectStatus(status_) && !reply_->header(QNetworkRequest::LocationHeader).isNull()) {
        reply_->readAll();  // the body of a redirect is never used
        return true;
    }
    return takeBodyBytes(reply_->readAll());
}

bool QtHttpClient::takeBodyBytes(const QByteArray &bytes) {
    if (!decoder_) {
        // A declared length past the limit is refused before a byte of it is read.
        if (declaredLength() > maxBodyBytes_) {
            failRequest(QStringLiteral("larger than %1").arg(userSettings::SizeLimitText(maxBodyBytes_)));
            return false;
        }
        decoder_ = std::make_unique<ContentDecoder>(header("Content-Encoding"), maxBodyBytes_);
    }
    bodyBytesRead_ += bytes.size();
    if (!decoder_->feed(bytes, &body_)) {
        failRequest(decoder_->error());
        return false;
    }
    return true;
}

void QtHttpClient::takeMetaData() {
    status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    headers_ = reply_->rawHeaderPairs();
    finalUrl_ = reply_->url();
    headerText_.clear();
    if (status_ > 0) {
        const bool http2 = reply_->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
        headerText_ = QStringLiteral("HTTP/%1 %2 %3\r\n")
                          .arg(http2 ? QStringLiteral("2") : QStringLiteral("1.1"))
                          .arg(status_)
                          .arg(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    }
    for (const auto &h : headers_)
        headerText_ += QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromLatin1(h.second) +
                       QStringLiteral("\r\n");
}

void QtHttpClient::onReadyRead() {
    if (!reply_) return;
    takeMetaData();
    if (isInterimStatus(status_)) return;  // made again once Qt is done with it
    if (!takeBody()) return;
    notify(ReceivingResponse);
}

QUrl QtHttpClient::redirectTarget() const {
    return redirectFrom(reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        reply_->rawHeader("Location"), reply_->url());
}

void QtHttpClient::onFinished() {
    if (!reply_) return;
    if (reply_->error() != QNetworkReply::OperationCanceledError &&
        isInterimStatus(reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        // The answer itself is still to come on that connection, where Qt would take it for
        // the next request's: the connection goes, and the request is made again on our own.
        const QUrl url = reply_->url();
        release();
        manager_.clearConnectionCache();
        readAfterInterim(url);
        return;
    }
    if (reply_->error() == QNetworkReply::NoError) {
        const QUrl next = redirectTarget();
        if (!next.isEmpty()) {
            if (redirectsLeft_ <= 0) {
                takeMetaData();
                // A chain of redirects past the limit ends the same way whenever it is asked.
                failRequest(QStringLiteral("too many redirects"));
                return;
            }
            --redirectsLeft_;
            release();
            start(next);
            return;
        }
    }
    takeMetaData();
    bool answered = isAnswer(status_, reply_->error());
    if (answered) {
        if (!takeBody()) return;
        if (decoder_ && !decoder_->finish()) {
            failRequest(decoder_->error());
            return;
        }
        // A body shorter than its declared length lost its connection, whatever the reply says:
        // it is no page, and it is fetched once more as any lost connection is.
        if (bodyBytesRead_ < declaredLength() && !isRedirectStatus(status_) && status_ != 204 && status_ != 304) {
            answered = false;
            body_.clear();
            connectionError_ = QStringLiteral("the connection closed before the whole body");
            connectionLost_ = true;
        }
    } else {
        body_.clear();
        // Our own cancel sends no event: a cancelled reply here is the transfer time-out's.
        // A chunked body whose connection closed before its last chunk says so.
        const bool chunksCut = reply_->error() == QNetworkReply::RemoteHostClosedError && status_ > 0 &&
                               header("Transfer-Encoding").toLower().contains("chunked");
        connectionError_ = reply_->error() == QNetworkReply::OperationCanceledError
                               ? QStringLiteral("no answer within the time-out")
                           : chunksCut ? QStringLiteral("the connection closed before the last chunk")
                                       : reply_->errorString();
        connectionLost_ = isLostConnection(reply_->error());
    }
    deadline_.stop();
    decoder_.reset();
    release();
    notify(answered ? ResponseCompleted : RequestError);
}

// ---------------------------------------------------------------------------------------------
// A request made again on a connection of our own, after an interim answer

void QtHttpClient::readAfterInterim(const QUrl &url) {
    finalUrl_ = url;
    status_ = 0;
    headers_.clear();
    headerText_.clear();
    body_.clear();
    decoder_.reset();
    answer_ = std::make_unique<HttpAnswerReader>();
    answerHeadTaken_ = false;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    socket_ = new QSslSocket;
    socket_->setReadBufferSize(ReadAhead);
    connect(socket_, &QSslSocket::readyRead, this, &QtHttpClient::onSocketReadyRead);
    connect(socket_, &QSslSocket::disconnected, this, &QtHttpClient::onSocketClosed);
    connect(socket_, &QSslSocket::errorOccurred, this, &QtHttpClient::onSocketError);
    const auto send = [this, url, socket = socket_] {
        if (socket_ != socket) return;
        QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty()) target = "/";
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':')) host = '[' + host + ']';
        if (url.port() != -1) host += ':' + QByteArray::number(url.port());
        QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto &[name, value] : headerPairs(headerLines_)) request += name + ": " + value + "\r\n";
        QByteArray cookies;
        for (const QNetworkCookie &c : manager_.cookieJar()->cookiesForUrl(url))
            cookies += (cookies.isEmpty() ? "" : "; ") + c.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (!cookies.isEmpty()) request += "Cookie: " + cookies + "\r\n";
        request += "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n";
        socket_->write(request);
        if (timeoutSeconds_ > 0) idle_.start(timeoutSeconds_ * 1000);
    };
    const int port = url.port(tls ? 443 : 80);
    if (tls) {
        connect(socket_, &QSslSocket::encrypted, this, send);
        socket_->connectToHostEncrypted(url.host(), quint16(port));
    } else {
        connect(socket_, &QSslSocket::connected, this, send);
        socket_->connectToHost(url.host(), quint16(port));
    }
    if (timeoutSeconds_ > 0) idle_.start(timeoutSeconds_ * 1000);
}

void QtHttpClient::releaseSocket() {
    idle_.stop();
    answer_.reset();
    if (!socket_) return;
    QSslSocket *socket = std::exchange(socket_, nullptr);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    retiredSockets_.append(socket);
}

void QtHttpClient::endWithoutAnswer(const QString &reason, bool lost) {
    connectionError_ = reason;
    connectionLost_ = lost;
    body_.clear();
    deadline_.stop();
    decoder_.reset();
    releaseSocket();
    notify(RequestError);
}

void QtHttpClient::onSocketReadyRead() {
    if (!socket_ || sender() != socket_) return;
    if (timeoutSeconds_ > 0) idle_.start(timeoutSeconds_ * 1000);
    answer_->feed(socket_->readAll());
    takeSocketAnswer();
}

void QtHttpClient::onSocketClosed() {
    if (!socket_ || sender() != socket_) return;
    answer_->feed(socket_->readAll());
    answer_->closed();
    takeSocketAnswer();
}

void QtHttpClient::onSocketError() {
    if (!socket_ || sender() != socket_) return;
    const QAbstractSocket::SocketError error = socket_->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        answer_->feed(socket_->readAll());
        answer_->closed();
        takeSocketAnswer();
        return;
    }
    endWithoutAnswer(socket_->errorString(), error == QAbstractSocket::ConnectionRefusedError ||
                                                 error == QAbstractSocket::NetworkError);
}

void QtHttpClient::takeSocketAnswer() {
    if (!answer_) return;
    HttpAnswerReader &answer = *answer_;
    if (answer.state() == HttpAnswerReader::State::Failed) {
        if (answer.brokenOff()) {
            endWithoutAnswer(answer.error(), true);
        } else {
            // What the server sent cannot be read, and would not be on another try.
            const QString why = answer.error();
            failRequest(why);
        }
        return;
    }
    if (answer.state() == HttpAnswerReader::State::Head) return;
    if (!answerHeadTaken_) {
        answerHeadTaken_ = true;
        status_ = answer.status();
        headers_ = answer.headers();
        headerText_ = QStringLiteral("HTTP/1.1 %1 %2\r\n").arg(status_).arg(QString::fromLatin1(answer.reason()));
        for (const auto &h : headers_) {
            headerText_ += QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromLatin1(h.second) +
                           QStringLiteral("\r\n");
            if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                manager_.cookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies(h.second), finalUrl_);
        }
    }
    const QUrl next = redirectFrom(status_, header("Location"), finalUrl_);
    if (!next.isEmpty()) {
        answer.takeBody();  // the body of a redirect is never used
        if (answer.state() != HttpAnswerReader::State::Done) return;
        releaseSocket();
        if (redirectsLeft_ <= 0) {
            failRequest(QStringLiteral("too many redirects"));
            return;
        }
        --redirectsLeft_;
        start(next);
        return;
    }
    const QByteArray bytes = answer.takeBody();
    if (!takeBodyBytes(bytes)) return;
    if (answer.state() != HttpAnswerReader::State::Done) {
        if (!bytes.isEmpty() || !body_.isEmpty()) notify(ReceivingResponse);
        return;
    }
    if (decoder_ && !decoder_->finish()) {
        failRequest(decoder_->error());
        return;
    }
    deadline_.stop();
    decoder_.reset();
    releaseSocket();
    notify(ResponseCompleted);
}

}  // namespace quill
