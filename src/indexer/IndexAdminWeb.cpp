// The web side of the indexer's fetches, on the program's HTTP control: a page as text, a
// document through a temporary file that is converted and removed.
#include "indexer/HttpControl.h"
#include "indexer/IndexAdmin.h"
#include "indexer/WebFetch.h"
#include "settings/Globals.h"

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
    const bool fetched = fetchWebPage(address, &answered);
    // After a redirect the page lives at the address that answered: its links are relative to
    // that one.
    if (fetched) currentAddress = answered;
    return fetched;
}

bool claIndexAdmin::OpenWebDocument() {
    wireCancel(*this);
    const QString address = currentRowAddress(queue_);
    if (address.isEmpty()) return false;
    const QString saved = currentAddress;
    const bool converted = fetchWebDocument(address, [this](const QString &path) {
        currentAddress = path;
        ConvertDocument(false);
    });
    currentAddress = saved;
    return converted;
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
