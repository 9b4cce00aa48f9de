#include "indexer/WebFetch.h"

#include "indexer/HttpControl.h"
#include "settings/Globals.h"
#include "settings/InterruptCleanup.h"
#include "settings/OsWrappers.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>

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
// lastTry: the page's one more try, asked on a connection of its own.
void startRequest(HttpControl &http, const QString &address, const QString &downloadFile, const QDeadlineTimer &end,
                  bool lastTry) {
    boundRequest(http.port(), !downloadFile.isEmpty());
    http.port().setDeadlineEnd(end);
    if (lastTry) http.port().setLastTry();
    http.execute(address, requestHeaderLine(), downloadFile);
}

// Waits for the answer. False when the window closed meanwhile.
bool waitForAnswer(HttpControl &http) {
    Globals &gl = g();
    const auto waiting = [&] {
        return http.stillExecuting() && http.awaitingAnswer() && !gl.flags.errorOccurred &&
               !gl.flags.stopIndexing && !gl.flags.closing && gl.flags.indexState != IndexState::Cancelling;
    };
    while (waiting()) letEventsRun(waiting);
    // Left early (Stop, Back, closing, an error): the answer is no longer wanted.
    if (http.stillExecuting()) http.cancel();
    return !gl.flags.closing;
}

bool fetchCutShort() {
    const RunFlags &flags = g().flags;
    return flags.stopIndexing || flags.errorOccurred || flags.indexState == IndexState::Cancelling;
}

// Makes the request and waits for its answer; one whose connection broke is made again while
// tries are left and nothing cut the fetch short. Every try spends the one deadline for the
// fetch: `end`, or the one the first try sets. `open` is false when the window closed meanwhile.
// secondTry: the first try was made before (fetched ahead). A request libcurl already asked twice
// on its own has had its one more try. asked: called once the first request has gone out.
WebAnswer requestAnswer(HttpControl &http, const QString &address, const QString &downloadFile, int tries,
                        QDeadlineTimer end, bool &open, bool secondTry = false,
                        const std::function<void()> &asked = {}) {
    for (bool first = true;; first = false) {
        startRequest(http, address, downloadFile, end, secondTry || !first);
        if (first && asked) asked();
        end = http.port().deadlineEnd();
        open = waitForAnswer(http);
        // A second try starts afresh: should it fail again, its own reason is said.
        WebAnswer answer = http.takeAnswer(address);
        if (!open || --tries == 0 || !answer.connectionLost || http.port().retriedOnItsOwn() || fetchCutShort())
            return answer;
    }
}

// A temporary file for a document's bytes in the private work folder, open, named with
// `extension` (with its dot; empty for none) and removed when it goes. Null when none can be made
// there, `failure` saying why and naming the folder: the row would otherwise blame the document
// or say nothing.
std::unique_ptr<QTemporaryFile> documentFile(const QString &extension, QString &failure) {
    const QString folder = os::WorkFolder(&failure);
    if (folder.isEmpty()) return nullptr;
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("VBNXXXXXX") + extension);
    if (!file->open()) {
        failure = documentNotSaved(folder, file->errorString());
        return nullptr;
    }
    return file;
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

WebAnswer fetchWebPage(const QString &address, bool oneMoreTry, const QDeadlineTimer &end,
                       const std::function<void()> &asked) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    gl.flags.errorOccurred = false;
    if (!clearOutstandingRequest(http)) return {};

    // One deadline for the page: a second try spends what the first left of it.
    bool open = false;
    WebAnswer answer = requestAnswer(http, address, {}, oneMoreTry ? 2 : 1, end, open, !oneMoreTry, asked);
    return open ? answer : WebAnswer{};
}

WebAnswer takeFetchedPage(std::shared_ptr<HttpPort> port, int state, const QString &address,
                          std::shared_ptr<HttpPort> *replaced) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    gl.flags.errorOccurred = false;
    if (!clearOutstandingRequest(http)) return {};

    std::shared_ptr<HttpPort> own = http.takeOver(std::move(port), state);
    if (replaced) *replaced = std::move(own);
    return http.takeAnswer(address);
}

bool waitForFetch(const std::function<bool()> &ended) {
    Globals &gl = g();
    gl.flags.errorOccurred = false;
    const auto waiting = [&] {
        return !ended() && !gl.flags.errorOccurred && !gl.flags.stopIndexing && !gl.flags.closing &&
               gl.flags.indexState != IndexState::Cancelling;
    };
    while (waiting()) letEventsRun(waiting);
    return ended();
}

WebAnswer fetchWebDocument(const QString &address,
                           const std::function<QString(const QString &, const WebAnswer &)> &convert) {
    Globals &gl = g();
    HttpControl &http = httpControl();
    gl.flags.errorOccurred = false;
    if (!clearOutstandingRequest(http)) return {};

    // Removed when this ends, converted or not.
    WebAnswer unsaved;
    const std::unique_ptr<QTemporaryFile> file = documentFile(documentExtension(address), unsaved.failure);
    if (!file) return unsaved;
    file->close();
    // Removed by Ctrl-C, SIGTERM or SIGHUP as well.
    const interrupt::TemporaryFileNoted noted(file->fileName());

    // A document gets the one more try a page gets when its connection broke, within the same
    // deadline; the file is written afresh.
    bool open = false;
    WebAnswer answer = requestAnswer(http, address, file->fileName(), 2, QDeadlineTimer(QDeadlineTimer::Forever), open);
    if (!open || fetchCutShort() || answer.http403 || answer.http404 || answer.http500 || !answer.succeeded()) {
        http.cancel();
        return answer;
    }

    if (convert) answer.text = convert(file->fileName(), answer);
    return answer;
}

QString convertAnsweredDocument(const QByteArray &bytes, const QString &extension,
                                const std::function<QString(const QString &)> &convert, QString *failure) {
    // As a download is, and gone when this ends.
    QString why;
    const std::unique_ptr<QTemporaryFile> file = documentFile(QLatin1Char('.') + extension, why);
    if (file) {
        // Removed by Ctrl-C, SIGTERM or SIGHUP as well.
        const interrupt::TemporaryFileNoted noted(file->fileName());
        if (file->write(bytes) == bytes.size() && file->flush()) {
            file->close();
            return convert ? convert(file->fileName()) : QString();
        }
        why = documentNotSaved(QFileInfo(file->fileName()).path(), file->errorString());
    }
    if (failure) *failure = why;
    return {};
}

QString documentNotSaved(const QString &folder, const QString &reason) {
    QString shown = folder;
    if (shown.size() > 1 && shown.endsWith(QLatin1Char('/'))) shown.chop(1);
    return QStringLiteral("the document cannot be saved in %1: %2").arg(shown, reason);
}

WebAnswer fetchToDownloadFile(const QString &address, const QString &file) {
    HttpControl &http = httpControl();
    if (!clearOutstandingRequest(http)) return {};
    bool open = false;
    WebAnswer answer = requestAnswer(http, address, file, 1, QDeadlineTimer(QDeadlineTimer::Forever), open);
    if (!open) answer.complete = false;
    return answer;
}

}  // namespace quill
