// The web side of the indexer's fetches, on the program's HTTP control: a page as text, a
// document through a temporary file that is converted and removed.
#include "indexer/HttpControl.h"
#include "indexer/IndexAdmin.h"
#include "indexer/LinkRules.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"

namespace quill {

namespace {

QString currentRowAddress(const CrawlQueue &queue) {
    const int row = g().exchange.currentRow;
    return row >= 1 && row <= queue.count() ? queue.row(row).address : QString();
}

// The Stop button cancels the request through the indexer; until the window wires something
// else, the request to cancel is the one on the program's HTTP control.
void wireCancel(claIndexAdmin &admin) {
    if (!admin.cancelRequest) admin.cancelRequest = [] { httpControl().cancel(); };
}

}  // namespace

bool claIndexAdmin::OpenWebPage() {
    wireCancel(*this);
    const QString address = currentRowAddress(queue_);
    if (address.isEmpty()) {
        g().exchange.receivedText.clear();
        return false;
    }
    QString answered;
    bool fetched = fetchWebPage(address, &answered);
    if (fetched && !AcceptRedirect(address, answered)) {
        g().exchange.receivedText.clear();
        fetched = false;
    }
    // After a redirect the page lives at the address that answered: its links are relative to
    // that one.
    if (fetched) currentAddress = answered;
    return fetched;
}

bool claIndexAdmin::OpenWebDocument() {
    wireCancel(*this);
    const QString address = currentRowAddress(queue_);
    if (address.isEmpty()) return false;
    QString saved = currentAddress;
    const bool converted = fetchWebDocument(address, [&](const QString &path) {
        if (!AcceptRedirect(address, answeredAddress(address))) return;
        // A start document that answered from elsewhere is known by its new address.
        if (g().exchange.currentRow == 1) saved = queue_.row(1).address;
        currentAddress = path;
        ConvertDocument(false);
    });
    currentAddress = saved;
    return converted;
}

bool claIndexAdmin::AcceptRedirect(const QString &requested, const QString &answered) {
    Globals &gl = g();
    if (answered == requested || gl.wizard.method != IndexMethod::WholeSite || gl.flags.individualPages) return true;
    const QString address = RowForm(answered);
    if (gl.exchange.currentRow == 1) {
        SetStart(address);
        queue_.setAddress(1, address);
        return true;
    }
    const QString shown = modIni::StripAddressCredentials(address);
    if (OutsideScope(address)) {
        gl.exchange.failure = QStringLiteral("redirected outside the pages to index: ") + shown;
        return false;
    }
    if (PageExcluded(address)) {
        gl.exchange.failure = QStringLiteral("redirected to an excluded page: ") + shown;
        return false;
    }
    // A page another site served keeps its address, as a link to another site does; a path
    // relative to the start folder would climb out of the site.
    answeredElsewhere_ = DomainFromPath(links::AddressFolder(address)) != DomainFromPath(startFolder);
    return true;
}

void claIndexAdmin::DownloadBinaryFile() {
    wireCancel(*this);
    Globals &gl = g();
    const bool complete = fetchToDownloadFile(currentRowAddress(queue_));
    if (gl.flags.stopIndexing || gl.flags.errorOccurred || gl.flags.indexState == RunFlags::Cancelling ||
        (!complete && !gl.flags.closing)) {
        httpControl().cancel();
        gl.exchange.requestBusy = false;
        gl.flags.errorOccurred = true;
    } else if (!gl.flags.closing) {
        gl.exchange.requestBusy = false;
    }
}

}  // namespace quill
