#include "indexer/WebFetch.h"

#include "indexer/HttpControl.h"
#include "settings/Globals.h"
#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

namespace quill {

namespace {

// Lets events run once; when nothing has changed, sleeps until the next event instead of
// spinning, since only an event (network, timer, a click) can end a wait.
template <typename Waiting>
void letEventsRun(const Waiting &waiting) {
    pumpEvents();
    if (waiting() && QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Cancels a request left running by an earlier page, letting events run between tries.
// False when the window is closing.
bool clearOutstandingRequest(HttpControl &http) {
    RunFlags &flags = g().flags;
    while (http.stillExecuting() && !flags.stopIndexing && !flags.errorOccurred && !flags.closing) {
        http.cancel();
        pumpEvents();
        if (flags.closing) {
            http.cancel();
            return false;
        }
    }
    return !flags.closing;
}

// Every request is bounded by the user's settings, read afresh for it: a page may be smaller
// than a document.
// end: when the page's fetch must be over, Forever for a first try (its own deadline counts).
void startRequest(HttpControl &http, const QString &address, bool document,
                  const QDeadlineTimer &end = QDeadlineTimer(QDeadlineTimer::Forever)) {
    boundRequest(http.port(), document);
    http.port().setDeadlineEnd(end);
    g().exchange.failure.clear();
    http.execute(address, requestHeaderLine());
}

// Waits for the answer. False when the window closed meanwhile.
bool waitForAnswer(HttpControl &http) {
    Globals &gl = g();
    const auto waiting = [&] {
        return http.stillExecuting() && gl.exchange.requestBusy && !gl.flags.errorOccurred &&
               !gl.flags.stopIndexing && !gl.flags.closing && gl.flags.indexState != IndexState::Cancelling;
    };
    while (waiting()) letEventsRun(waiting);
    // Left early (Stop, Back, closing, an error): the answer is no longer wanted.
    if (http.stillExecuting()) {
        http.cancel();
        gl.exchange.requestBusy = false;
    }
    return !gl.flags.closing;
}

}  // namespace

void boundRequest(HttpPort &port, bool document) {
    port.setTransferTimeout(transferTimeoutSetting());
    port.setLimits(document ? userSettings::MaxDocumentBytes() : userSettings::MaxPageBytes(), userSettings::FetchDeadlineSeconds());
}

QString requestHeaderLine() { return QStringLiteral("user-agent:") + userAgentSetting(); }

QString documentExtension(const QString &address) {
    QString path = address;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString segment = path.mid(slash + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    // The extension becomes part of a local file name: only a plain one is taken.
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,16}$"));
    const QString ext = segment.mid(dot);
    return plain.match(ext).hasMatch() ? ext : QString();
}

bool fetchWebPage(const QString &address, QString *finalAddress, bool oneMoreTry, const QDeadlineTimer &end) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    gl.flags.errorOccurred = false;
    if (!clearOutstandingRequest(http)) return false;

    // One deadline for the page: a second try spends what the first left of it.
    QDeadlineTimer pageEnd = end;
    for (int tries = oneMoreTry ? 2 : 1;;) {
        gl.exchange.receivedText.clear();
        gl.exchange.requestBusy = true;
        startRequest(http, address, false, pageEnd);
        pageEnd = http.port().deadlineEnd();
        if (!waitForAnswer(http)) return false;
        const RunFlags &flags = gl.flags;
        if (--tries == 0 || !http.port().connectionLost() || flags.stopIndexing || flags.errorOccurred ||
            flags.indexState == IndexState::Cancelling)
            break;
        gl.exchange.pageFlags.reason.clear();  // the lost connection's, said again should it fail again
    }
    if (finalAddress) *finalAddress = answeredAddress(address);
    return !gl.exchange.receivedText.isEmpty();
}

QString answeredAddress(const QString &address) {
    HttpControl &http = httpControl();
    // Only a redirect changes the address; the row's own spelling is kept otherwise.
    const QUrl answered(http.finalAddress());
    return http.statusCode() > 0 && answered.isValid() && answered != QUrl(address, QUrl::TolerantMode)
               ? http.finalAddress()
               : address;
}

bool takeFetchedPage(std::shared_ptr<HttpPort> port, int state, const QString &address, QString *finalAddress,
                     std::shared_ptr<HttpPort> *replaced) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    gl.flags.errorOccurred = false;
    if (!clearOutstandingRequest(http)) return false;

    gl.exchange.receivedText.clear();
    gl.exchange.failure.clear();
    gl.exchange.requestBusy = true;
    std::shared_ptr<HttpPort> own = http.takeOver(std::move(port), state);
    if (replaced) *replaced = std::move(own);
    gl.exchange.requestBusy = false;
    if (finalAddress) *finalAddress = answeredAddress(address);
    return !gl.exchange.receivedText.isEmpty();
}

bool waitForFetch(const std::function<bool()> &ended) {
    Globals &gl = g();
    gl.flags.errorOccurred = false;
    gl.exchange.requestBusy = true;
    const auto waiting = [&] {
        return !ended() && gl.exchange.requestBusy && !gl.flags.errorOccurred && !gl.flags.stopIndexing &&
               !gl.flags.closing && gl.flags.indexState != IndexState::Cancelling;
    };
    while (waiting()) letEventsRun(waiting);
    gl.exchange.requestBusy = false;
    return ended();
}

bool fetchWebDocument(const QString &address, const std::function<void(const QString &)> &convert) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    gl.flags.errorOccurred = false;
    if (!clearOutstandingRequest(http)) return false;

    gl.exchange.requestBusy = true;
    // In the private work folder; removed when this ends, converted or not.
    const QString folder = os::WorkFolder();
    if (folder.isEmpty()) {
        gl.exchange.requestBusy = false;
        return false;
    }
    QTemporaryFile file(folder + QStringLiteral("VBNXXXXXX") + documentExtension(address));
    if (!file.open()) {
        gl.exchange.requestBusy = false;
        return false;
    }
    file.close();
    gl.exchange.downloadFile = file.fileName();
    // Removed by Ctrl-C, SIGTERM or SIGHUP as well.
    const interrupt::TemporaryFileNoted noted(file.fileName());

    // A document gets the one more try a page gets when its connection broke, within the same
    // deadline; the file is written afresh.
    bool open = false;
    QDeadlineTimer documentEnd(QDeadlineTimer::Forever);
    for (int tries = 2;;) {
        gl.exchange.requestBusy = true;
        startRequest(http, address, true, documentEnd);
        documentEnd = http.port().deadlineEnd();
        open = waitForAnswer(http);
        const RunFlags &flags = gl.flags;
        if (!open || --tries == 0 || !http.port().connectionLost() || flags.stopIndexing || flags.errorOccurred ||
            flags.indexState == IndexState::Cancelling)
            break;
        gl.exchange.pageFlags.reason.clear();
    }
    const PageFlags &pf = gl.exchange.pageFlags;
    if (!open || gl.flags.stopIndexing || gl.flags.errorOccurred ||
        gl.flags.indexState == IndexState::Cancelling || pf.http403 || pf.http404 || pf.http500 ||
        !http.succeeded()) {
        http.cancel();
        gl.exchange.requestBusy = false;
        return false;
    }

    gl.exchange.receivedText.clear();
    if (convert) convert(file.fileName());
    return !gl.exchange.receivedText.isEmpty();
}

bool fetchToDownloadFile(const QString &address) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    if (!clearOutstandingRequest(http)) return false;
    const bool wasBinary = gl.exchange.binaryDownload;
    gl.exchange.binaryDownload = true;
    gl.exchange.requestBusy = true;
    startRequest(http, address, true);
    const bool open = waitForAnswer(http);
    gl.exchange.binaryDownload = wasBinary;
    return open && http.succeeded();
}

}  // namespace quill
