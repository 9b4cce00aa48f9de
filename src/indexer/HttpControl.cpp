#include "indexer/HttpControl.h"

#include "indexer/PageDecoding.h"
#include "indexer/CurlHttpClient.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace quill {

namespace {

// Document bodies go to disk in pieces of this size as they arrive.
constexpr qint64 DocumentChunk = 64 * 1024;

std::unique_ptr<HttpControl> &controlSlot() {
    static std::unique_ptr<HttpControl> control;
    return control;
}

bool isHttpError(int status) { return status == 403 || status == 404 || status == 500; }

}  // namespace

HttpControl::HttpControl(std::shared_ptr<HttpPort> port) : port_(std::move(port)) {
    port_->onStateChanged = [this](int state) { stateChanged(state); };
}

HttpControl::~HttpControl() {
    port_->cancel();
    port_->onStateChanged = nullptr;
}

void HttpControl::execute(const QString &address, const QString &headerLines, const QString &downloadFile) {
    download_.close();
    downloadFile_ = downloadFile;
    answer_ = WebAnswer{};
    awaiting_ = true;
    port_->execute(address, headerLines);
}

WebAnswer HttpControl::takeAnswer(const QString &address) {
    WebAnswer answer = std::move(answer_);
    answer_ = WebAnswer{};
    answer.status = port_->statusCode();
    answer.headers = port_->headerText();
    answer.connectionLost = port_->connectionLost();
    answer.downloadFile = downloadFile_;
    // Only a redirect changes the address; the row's own spelling is kept otherwise.
    const QUrl answered(port_->finalAddress());
    answer.finalAddress = answer.status > 0 && answered.isValid() && answered != QUrl(address, QUrl::TolerantMode)
                              ? port_->finalAddress()
                              : address;
    return answer;
}

std::shared_ptr<HttpPort> HttpControl::takeOver(std::shared_ptr<HttpPort> port, int state) {
    cancel();
    port_->onStateChanged = nullptr;
    std::shared_ptr<HttpPort> replaced = std::exchange(port_, std::move(port));
    port_->onStateChanged = [this](int s) { stateChanged(s); };
    downloadFile_.clear();  // a page fetched ahead is text
    answer_ = WebAnswer{};
    awaiting_ = true;
    stateChanged(state);
    return replaced;
}

void HttpControl::cancel() {
    awaiting_ = false;
    port_->cancel();
    download_.close();
}

void HttpControl::fail() {
    // The system's reason the document's file could not be written, with its folder.
    answer_.failure = documentNotSaved(QFileInfo(downloadFile_).absolutePath(), download_.errorString());
    cancel();
    answer_.complete = false;  // an answer that could not be kept is no success, whole or not
    awaiting_ = false;
    g().flags.errorOccurred = true;
}

// Writes what has arrived of a document; false when the file cannot be written. Unbuffered, so
// a full disk is found by the write itself, not later by a close that nobody asks.
bool HttpControl::writeDocumentChunks() {
    if (!download_.isOpen()) {
        download_.setFileName(downloadFile_);
        if (downloadFile_.isEmpty() ||
            !download_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return false;
    }
    for (QByteArray chunk = port_->getChunk(DocumentChunk); !chunk.isEmpty();
         chunk = port_->getChunk(DocumentChunk)) {
        // A short write is followed by one for the rest, whose failure has the reason.
        for (qsizetype done = 0; done < chunk.size();) {
            const qint64 written = download_.write(chunk.constData() + done, chunk.size() - done);
            if (written <= 0) return false;
            done += qsizetype(written);
        }
    }
    return true;
}

void HttpControl::stateChanged(int state) {
    WebAnswer &answer = answer_;
    const bool binaryDownload = !downloadFile_.isEmpty();
    const int status = port_->statusCode();
    const bool ok = status >= 200 && status <= 299;

    switch (state) {
    case HttpPort::ReceivingResponse:
        // Documents stream to disk as they come; pages are taken whole at completion. An error
        // answer is never written: the document fetch gives up on it.
        if (binaryDownload && ok && !writeDocumentChunks()) fail();
        break;

    case HttpPort::ResponseCompleted: {
        answer.complete = true;
        // The numeric status decides, not words somewhere in the header text.
        if (status == 403) answer.http403 = true;
        if (status == 404) answer.http404 = true;
        if (status == 500) answer.http500 = true;
        // Any other error answer is named by its status line ("401 Unauthorized").
        if (!ok && !isHttpError(status))
            answer.reason = port_->headerText().section(QLatin1String("\r\n"), 0, 0).section(u' ', 1).trimmed();
        if (binaryDownload) {
            if (ok) {
                if (!writeDocumentChunks()) {
                    fail();
                    return;
                }
                download_.close();
            }
        } else if (ok || isHttpError(status)) {
            // A 403, 404 or 500 page still gives its links; any other error page gives nothing,
            // so the crawl reports it unopened instead of indexing the error text.
            QByteArray body;
            for (QByteArray c = port_->getChunk(DocumentChunk); !c.isEmpty(); c = port_->getChunk(DocumentChunk))
                body += c;
            const QByteArray contentType = port_->header("content-type");
            // What a success holds is told by its type, or by its bytes where it names none: a
            // document served where a page was asked for (a download script, an address without
            // an extension) is no page text. The crawl decides by the name the answer gives
            // itself, or the address's, what to make of bytes that are no page.
            answer.contentType = contentType;
            if (ok) {
                answer.type = typeOfAnswer(contentType, body);
                answer.attachmentName = attachmentName(port_->header("content-disposition"));
            }
            if (answer.type.reading == AnswerType::Reading::Page) {
                answer.text += decodePageText(body, contentType);
                // A success with nothing in it would fail with no word of why.
                if (ok && answer.text.isEmpty()) answer.reason = QStringLiteral("the page is empty");
                if (!answer.attachmentName.isEmpty()) answer.bytes = std::move(body);
            } else {
                answer.bytes = std::move(body);
            }
        }
        awaiting_ = false;
        break;
    }

    case HttpPort::RequestError:
        answer.reason = port_->connectionError();
        // Cleared first, so the fetch's wait ends even if the cancel goes wrong.
        awaiting_ = false;
        answer.failure = port_->errorText();
        cancel();
        break;

    default: break;
    }
}

HttpControl &httpControl() {
    auto &slot = controlSlot();
    if (!slot) {
        slot = std::make_unique<HttpControl>(std::make_shared<CurlHttpClient>());
        // The client's network objects must go before the application object does.
        static bool cleanupRegistered = false;
        if (!cleanupRegistered) {
            qAddPostRoutine([] { controlSlot().reset(); });
            cleanupRegistered = true;
        }
    }
    return *slot;
}

void installHttpPort(std::shared_ptr<HttpPort> port) {
    auto &slot = controlSlot();
    slot.reset();
    if (port) slot = std::make_unique<HttpControl>(std::move(port));
}

QString decodePageText(const QByteArray &body, const QByteArray &contentType) {
    return DecodePageBytes(body, true, contentType);
}

QString userAgentSetting() {
    const QString agent = userSettings::UserAgent();
    return agent.isEmpty() ? QString::fromLatin1(userSettings::defaults::UserAgent) : agent;
}

int transferTimeoutSetting() {
    bool ok = false;
    const qint64 seconds = userSettings::ReadSetting(userSettings::Options, QStringLiteral("TransferTimeout"),
                                                     QStringLiteral("30")).trimmed().toLongLong(&ok);
    // At most a day, as the fetch deadline: the milliseconds must still fit a timer.
    return ok && seconds > 0 ? int(qMin(seconds, qint64(24 * 3600))) : 30;
}

}  // namespace quill
