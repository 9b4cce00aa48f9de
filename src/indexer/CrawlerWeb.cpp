// The web side of the indexer's fetches, on the program's HTTP control: a page as text, a
// document through a temporary file that is converted and removed.
#include "indexer/Crawler.h"
#include "indexer/HttpControl.h"
#include "indexer/LinkRules.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"
#include "settings/TextRoutines.h"

#include <optional>

namespace quill {

namespace {

QString currentRowAddress(const CrawlQueue &queue) {
    const int row = queue.currentRow;
    return row >= 1 && row <= queue.count() ? queue.row(row).address : QString();
}

// Where the fetch of `requested` was answered: the row's own spelling when no redirect led
// elsewhere, else the redirect's target as a link to that page is written (see
// links::RedirectTarget), so that it compares with the queue's rows.
QString answeredAddress(const QString &requested, const QString &answered) {
    return answered == requested ? requested : links::RedirectTarget(answered);
}

// The Stop button cancels the request through the indexer; until the window wires something
// else, the request to cancel is the one on the program's HTTP control.
void wireCancel(Crawler &admin) {
    if (!admin.cancelRequest) admin.cancelRequest = [] { httpControl().cancel(); };
}

}  // namespace

void Crawler::FetchAhead(int row) {
    const int perHost = userSettings::ConnectionsPerHost();
    // The next waiting rows the crawl will fetch as web pages: those near enough to be reached
    // soon. Documents are fetched in their turn, to their own temporary file.
    QList<WebPrefetch::Candidate> next;
    for (int n = row + 1; perHost > 1 && n <= queue_.count() && n <= row + 64 && next.size() < 16; ++n) {
        const CrawlQueue::Row &r = queue_.row(n);
        if (r.state != CrawlState::ToBeIndexed || !links::IsWebAddress(r.address)) continue;
        const PageKind kind = KindOf(r.address);
        if (kind == PageKind::Html || kind == PageKind::Text) next.append({n, r.address});
    }
    // The row itself, when its fetch ahead is still awaited, is kept.
    ahead_.fill(next, perHost, row, [&](int n, const QString &address) {
        if (n == row) return queue_.row(n).address == address;
        return n > row && n <= queue_.count() && queue_.row(n).state == CrawlState::ToBeIndexed && queue_.row(n).address == address;
    });
}

void Crawler::TakeAnswer(const WebAnswer &answer) {
    pageFlags.http403 = answer.http403;
    pageFlags.http404 = answer.http404;
    pageFlags.http500 = answer.http500;
    pageFlags.reason = answer.reason;
    failure = answer.failure;
}

bool Crawler::OpenWebPage() {
    wireCancel(*this);
    Globals &gl = g();
    const int row = queue_.currentRow;
    const QString address = currentRowAddress(queue_);
    pageText_.clear();
    if (address.isEmpty()) return false;
    std::optional<WebAnswer> answer;
    // A page fetched ahead is taken as the crawl's own fetch would have delivered it; one whose
    // fetch ahead came to nothing usable is fetched now, in its turn.
    WebPrefetch::Taken taken = WebPrefetch::Taken::Again;
    const bool heldAhead = ahead_.holds(row, address);
    const RunFlags &flags = gl.flags;
    const auto fetchAhead = [&] {
        if (flags.indexState == IndexState::Indexing && !flags.stopIndexing && !flags.closing && !flags.restartRequested)
            FetchAhead(row);
    };
    if (heldAhead) {
        // The pages after it go out while it is awaited: answered on a connection the server
        // serves before it, they show that it waits behind that one.
        fetchAhead();
        std::shared_ptr<HttpPort> port;
        int state = 0;
        taken = ahead_.take(row, port, state);
        if (taken == WebPrefetch::Taken::Answer) {
            std::shared_ptr<HttpPort> replaced;
            answer = takeFetchedPage(std::move(port), state, address, &replaced);
            ahead_.giveBack(std::move(replaced));
        }
    }
    // A fetch ahead whose connection broke was the page's first try: the fetch in turn is its
    // one more, within what the first left of the page's deadline, as a page fetched only in
    // turn gets. The pages after it are fetched ahead once its request has gone out, so that a
    // server answering one request at a time answers it first.
    if (taken == WebPrefetch::Taken::Again) {
        const bool tried = heldAhead && ahead_.lastTried();
        answer = fetchWebPage(address, !tried, tried ? ahead_.lastEnd() : QDeadlineTimer(QDeadlineTimer::Forever),
                              fetchAhead);
    } else {
        fetchAhead();
    }
    if (!answer) return false;  // given up on while it was fetched ahead
    TakeAnswer(*answer);
    const QString answered = answeredAddress(address, answer->finalAddress);
    const PageKind asked = KindOf(address);
    const AnswerReading reading = ReadingOfAnswer(*answer, asked);
    if (reading.kind != asked || answer->type.reading != AnswerType::Reading::Page)
        return ReadTypedAnswer(*answer, reading, answered);
    if (!answer->fetched() || !AcceptRedirect(address, answered)) return false;
    // After a redirect the page lives at the address that answered: its links are relative to
    // that one.
    currentAddress = answered;
    pageText_ = std::move(answer->text);
    return true;
}

Crawler::AnswerReading Crawler::ReadingOfAnswer(const WebAnswer &answer, PageKind asked) const {
    const FileTypeSettings &ft = g().fileTypes;
    // The name's extension, when it is a plain one: it never names a file here, only a type.
    const QString named = documentExtension(QStringLiteral("/") + answer.attachmentName).mid(1);
    if (!named.isEmpty()) {
        if (ReadsDocuments(named)) return {PageKind::Document, named.toLower()};
        if (ft.indexTextFiles && text::ListHasWord(ft.textExtensions, named, Qt::CaseInsensitive)) return {PageKind::Text, {}};
        if (ft.indexImageFiles && text::ListHasWord(ft.imageExtensions, named, Qt::CaseInsensitive))
            return {PageKind::Image, {}};
    }
    if (asked == PageKind::Text) return {PageKind::Text, {}};
    switch (answer.type.reading) {
    case AnswerType::Reading::Page: return {asked, {}};
    case AnswerType::Reading::Document:
        if (ReadsDocuments(answer.type.extension)) return {PageKind::Document, answer.type.extension};
        break;
    case AnswerType::Reading::NoText: break;
    }
    return {};
}

bool Crawler::ReadTypedAnswer(const WebAnswer &answer, const AnswerReading &reading, const QString &answered) {
    const AnswerType &type = answer.type;
    // A type the crawl does not read is named in the row, as a file type left out is.
    if (reading.kind == PageKind::None) {
        failure = type.sniffed ? QStringLiteral("the answer names no content type, and ") + BytesNotIndexed(type)
                               : QStringLiteral("the content type %1 is not indexed").arg(type.mediaType);
        return false;
    }
    if (!AcceptRedirect(currentRowAddress(queue_), answered)) return false;
    // Known by its address, as a page is; read as a linked file of its type would be.
    currentAddress = answered;
    answeredAs_ = reading.kind;
    if (reading.kind == PageKind::Image) return true;  // listed by its name, not read
    if (reading.kind == PageKind::Text) {
        pageText_ = type.reading == AnswerType::Reading::Page ? answer.text : decodePageText(answer.bytes, answer.contentType);
        // A success with nothing in it would fail with no word of why.
        if (pageText_.isEmpty() && answer.succeeded()) pageFlags.reason = QStringLiteral("the page is empty");
        return !pageText_.isEmpty();
    }
    return ReadDocumentBytes(answer.bytes, reading.extension);
}

bool Crawler::OpenWebDocument() {
    wireCancel(*this);
    const QString address = currentRowAddress(queue_);
    pageText_.clear();
    if (address.isEmpty()) return false;
    QString saved = currentAddress;
    bool converting = false;
    const WebAnswer answer = fetchWebDocument(address, [&](const QString &path, const WebAnswer &got) {
        converting = true;
        TakeAnswer(got);
        if (!AcceptRedirect(address, answeredAddress(address, got.finalAddress))) return QString();
        // A start document that answered from elsewhere is known by its new address.
        if (queue_.currentRow == 1) saved = queue_.row(1).address;
        currentAddress = path;
        ConvertDocument(false);
        return pageText_;
    });
    if (!converting) TakeAnswer(answer);
    currentAddress = saved;
    pageText_ = answer.text;
    return answer.fetched();
}

bool Crawler::AcceptRedirect(const QString &requested, const QString &answered) {
    Globals &gl = g();
    if (answered == requested || gl.wizard.method != IndexMethod::WholeSite || gl.flags.individualPages) return true;
    const QString address = RowForm(links::NormalizeAddress(answered));
    if (queue_.currentRow == 1) {
        SetStart(address);
        queue_.setAddress(1, address);
        return true;
    }
    const QString shown = userSettings::StripAddressCredentials(address);
    if (OutsideScope(address)) {
        failure = QStringLiteral("redirected outside the pages to index: ") + shown;
        return false;
    }
    if (PageExcluded(address)) {
        failure = QStringLiteral("redirected to an excluded page: ") + shown;
        return false;
    }
    // A page reached through a redirect is indexed once: where another row is, or was led,
    // it is that row's page. Else its address is listed, so a link to it (or another redirect
    // to it) finds it listed from now on.
    const QString key = CrawlQueue::key(address);
    const int row = queue_.currentRow;
    const bool ownRow = row >= 1 && row <= queue_.count() && CrawlQueue::key(queue_.row(row).address) == key;
    if (!ownRow && queue_.containsKey(key)) {
        redirectedToListed_ = QStringLiteral("redirected to ") + shown;
        return false;
    }
    if (!ownRow) queue_.addKey(key);
    // A page another site served keeps its address, as a link to another site does; a path
    // relative to the start folder would climb out of the site. One the start's own domain
    // served is linked as a link to it would be, whatever address led there (an old "http://"
    // link of a site moved to https).
    answeredElsewhere_ = DomainFromPath(links::AddressFolder(address)) != DomainFromPath(startFolder);
    answeredAtHome_ = !answeredElsewhere_;
    return true;
}

void Crawler::DownloadBinaryFile(const QString &file) {
    wireCancel(*this);
    Globals &gl = g();
    const bool complete = fetchToDownloadFile(currentRowAddress(queue_), file).succeeded();
    if (gl.flags.stopIndexing || gl.flags.errorOccurred || gl.flags.indexState == IndexState::Cancelling ||
        (!complete && !gl.flags.closing)) {
        httpControl().cancel();
        gl.flags.errorOccurred = true;
    }
}

}  // namespace quill
