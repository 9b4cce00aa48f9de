#include "indexer/QtHttpClient.h"

#include "settings/SettingsStore.h"

#include <QNetworkCookie>
#include <QSslSocket>
#include <utility>

namespace quill {

namespace {

// Bytes read from the connection at a time: a server that sends without pause cannot keep the
// client reading, and the limits, the deadline and a cancel get their turn between reads.
constexpr qint64 ReadAhead = 256 * 1024;

// What a refused redirect's target is called in its reason, at most this long.
constexpr qsizetype ShownTargetLength = 200;

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString &scheme) {
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isSecure(const QUrl &url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

// The server a connection leads to: requests to the same one may share it.
QString serverOf(const QUrl &url) {
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + u':' +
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

}  // namespace

QtHttpClient::QtHttpClient(QObject *parent)
    : QObject(parent),
      maxBodyBytes_(qint64(userSettings::defaults::MaxPageSizeMB) * 1024 * 1024),
      deadlineSeconds_(userSettings::defaults::FetchDeadline) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (stillExecuting()) failRequest(QStringLiteral("no complete answer within %1 s").arg(deadlineSeconds_), false);
    });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (stillExecuting()) endWithoutAnswer(QStringLiteral("no answer within the time-out"), false);
    });
}

void QtHttpClient::setLimits(qint64 maxBodyBytes, int deadlineSeconds) {
    maxBodyBytes_ = maxBodyBytes > 0 ? maxBodyBytes : 0;
    deadlineSeconds_ = qMax(1, deadlineSeconds);
}

QtHttpClient::~QtHttpClient() {
    cancel();
    releaseSocket();
    deleteRetired();
}

void QtHttpClient::deleteRetired() {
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
    status_ = 0;
    headers_.clear();
    headerText_.clear();
    decoder_.reset();
    answer_ = std::make_unique<HttpAnswerReader>();
    answerHeadTaken_ = false;
    answerBegun_ = false;
    const quint64 request = ++requestNumber_;
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty()) {
        // Said once the caller waits, as any other end of a request is.
        QTimer::singleShot(0, this, [this, request] {
            if (answer_ && requestNumber_ == request)
                endWithoutAnswer(QStringLiteral("not a web address with a server"), false);
        });
        return;
    }
    const bool kept = socket_ && socketServer_ == serverOf(url) &&
                      socket_->state() == QAbstractSocket::ConnectedState &&
                      (!isSecure(url) || socket_->isEncrypted()) && socket_->bytesAvailable() == 0;
    onKeptConnection_ = kept;
    if (kept)
        sendRequest();
    else
        connectTo(url);
}

void QtHttpClient::connectTo(const QUrl &url) {
    releaseSocket();
    socket_ = new QSslSocket;
    socketServer_ = serverOf(url);
    socket_->setReadBufferSize(ReadAhead);
    connect(socket_, &QSslSocket::readyRead, this, &QtHttpClient::onSocketReadyRead);
    connect(socket_, &QSslSocket::disconnected, this, &QtHttpClient::onSocketClosed);
    connect(socket_, &QSslSocket::errorOccurred, this, &QtHttpClient::onSocketError);
    const auto send = [this, socket = socket_] {
        if (socket_ == socket && answer_) sendRequest();
    };
    const int port = url.port(isSecure(url) ? 443 : 80);
    if (isSecure(url)) {
        connect(socket_, &QSslSocket::encrypted, this, send);
        socket_->connectToHostEncrypted(url.host(), quint16(port));
    } else {
        connect(socket_, &QSslSocket::connected, this, send);
        socket_->connectToHost(url.host(), quint16(port));
    }
    if (timeoutSeconds_ > 0) idle_.start(timeoutSeconds_ * 1000);
}

void QtHttpClient::sendRequest() {
    const QUrl &url = finalUrl_;
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty()) target = "/";
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (url.port() != -1) host += ':' + QByteArray::number(url.port());
    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto &[name, value] : headerPairs(headerLines_)) request += name + ": " + value + "\r\n";
    QByteArray cookies;
    for (const QNetworkCookie &c : cookies_.cookiesForUrl(url))
        cookies += (cookies.isEmpty() ? "" : "; ") + c.toRawForm(QNetworkCookie::NameAndValueOnly);
    if (!cookies.isEmpty()) request += "Cookie: " + cookies + "\r\n";
    // Named by us, so the body comes as the server codes it and takeBodyBytes decodes it within
    // the limit.
    request += "Accept-Encoding: gzip, deflate\r\n\r\n";
    socket_->write(request);
    if (timeoutSeconds_ > 0) idle_.start(timeoutSeconds_ * 1000);
}

void QtHttpClient::cancel() {
    deadline_.stop();
    idle_.stop();
    decoder_.reset();
    if (!answer_) return;
    // A connection left within an answer cannot carry another request.
    answer_.reset();
    releaseSocket();
}

void QtHttpClient::releaseSocket() {
    idle_.stop();
    if (!socket_) return;
    QSslSocket *socket = std::exchange(socket_, nullptr);
    socketServer_.clear();
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    retiredSockets_.append(socket);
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

void QtHttpClient::endWithoutAnswer(const QString &reason, bool lost) {
    connectionError_ = reason;
    connectionLost_ = lost;
    body_.clear();
    cancel();
    releaseSocket();
    notify(RequestError);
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
    if (!decoder_->feed(bytes, &body_)) {
        failRequest(decoder_->error());
        return false;
    }
    return true;
}

void QtHttpClient::onSocketReadyRead() {
    if (!socket_ || sender() != socket_) return;
    if (!answer_) {
        // Bytes on a kept connection that owes no answer: it can carry no further request.
        releaseSocket();
        return;
    }
    const QByteArray bytes = socket_->readAll();
    if (bytes.isEmpty()) return;
    answerBegun_ = true;
    if (timeoutSeconds_ > 0) idle_.start(timeoutSeconds_ * 1000);
    answer_->feed(bytes);
    takeAnswer();
}

void QtHttpClient::onSocketClosed() {
    if (!socket_ || sender() != socket_) return;
    if (!answer_) {
        releaseSocket();  // the server ended a kept connection
        return;
    }
    takeClose();
}

void QtHttpClient::onSocketError() {
    if (!socket_ || sender() != socket_) return;
    if (!answer_) {
        releaseSocket();
        return;
    }
    const QAbstractSocket::SocketError error = socket_->error();
    const bool lost = error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::NetworkError;
    if (lost && onKeptConnection_ && !answerBegun_ && socket_->bytesAvailable() == 0) {
        // The server had ended the kept connection before the request reached it: the request
        // goes again on a new one, as it would have gone had the end been seen first.
        onKeptConnection_ = false;
        connectTo(finalUrl_);
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError) {
        takeClose();
        return;
    }
    endWithoutAnswer(socket_->errorString(), lost || error == QAbstractSocket::ConnectionRefusedError);
}

void QtHttpClient::takeClose() {
    if (onKeptConnection_ && !answerBegun_ && socket_->bytesAvailable() == 0) {
        onKeptConnection_ = false;
        connectTo(finalUrl_);
        return;
    }
    answer_->feed(socket_->readAll());
    answer_->closed();
    takeAnswer();
}

void QtHttpClient::takeAnswer() {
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
                cookies_.setCookiesFromUrl(QNetworkCookie::parseCookies(h.second), finalUrl_);
        }
    }
    const bool done = answer.state() == HttpAnswerReader::State::Done;
    // The connection may carry the next request when the answer ended as it was framed.
    const auto keepOrRelease = [&] {
        // Both a length and chunks is a sign of a smuggled answer, and after 101 the connection
        // speaks another protocol: the connection goes too.
        if (answer.bytesAfterEnd() > 0 || status_ == 101 || header("Connection").toLower().contains("close") ||
            (!header("Transfer-Encoding").isEmpty() && !header("Content-Length").isEmpty()))
            releaseSocket();
    };
    const QByteArray location = header("Location");
    if (isRedirectStatus(status_) && !location.isEmpty()) {
        const QUrl next = finalUrl_.resolved(QUrl(QString::fromUtf8(location), QUrl::TolerantMode));
        if (!mayFollow(next, finalUrl_)) {
            failRequest(QStringLiteral("redirect to %1 refused").arg(shownTarget(next, location)));
            return;
        }
        answer.takeBody();  // the body of a redirect is never used
        if (!done) return;
        keepOrRelease();
        answer_.reset();
        if (redirectsLeft_ <= 0) {
            // A chain of redirects past the limit ends the same way whenever it is asked.
            failRequest(QStringLiteral("too many redirects"));
            return;
        }
        --redirectsLeft_;
        start(next);
        return;
    }
    const QByteArray bytes = answer.takeBody();
    if (!takeBodyBytes(bytes)) return;
    if (!done) {
        if (!bytes.isEmpty() || !body_.isEmpty()) notify(ReceivingResponse);
        return;
    }
    if (decoder_ && !decoder_->finish()) {
        failRequest(decoder_->error());
        return;
    }
    deadline_.stop();
    idle_.stop();
    decoder_.reset();
    keepOrRelease();
    answer_.reset();
    notify(ResponseCompleted);
}

}  // namespace quill
