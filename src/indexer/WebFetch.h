// The web half of the crawl's fetches: a page as text, a document through a temporary file.
// Both issue one request on the HTTP control and wait, letting events run, until the handler
// has the answer or Stop, Back, closing the window or an error ends the wait.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

namespace quill {

class HttpPort;

// Fetches address as page text into the exchange's receivedText; true when any text arrived.
// finalAddress (may be null) receives the address that answered after redirects, else address.
// oneMoreTry: a request that failed on its connection is made once more (false when this fetch
// is itself the second try, after a fetch ahead failed). end: when the page's fetch must be over
// (what a fetch ahead that failed left of the page's deadline); Forever: the deadline from now.
bool fetchWebPage(const QString &address, QString *finalAddress = nullptr, bool oneMoreTry = true,
                  const QDeadlineTimer &end = QDeadlineTimer(QDeadlineTimer::Forever));

// The address that answered the last request for address: the one a redirect led to, else
// address as written.
QString answeredAddress(const QString &address);

// A page fetched ahead on a client of its own, whose request ended in state, handed to the crawl
// exactly as fetchWebPage hands over its own answer: the HTTP control takes the client in place
// of its own, which comes back through replaced. True when any text arrived.
bool takeFetchedPage(std::shared_ptr<HttpPort> port, int state, const QString &address, QString *finalAddress,
                     std::shared_ptr<HttpPort> *replaced);

// Lets events run, as a fetch waits for its answer, until ended() holds or Stop, Back, closing
// or an error ends the wait; true when ended() holds. The exchange's requestBusy is set while it
// waits, so what ends a fetch's wait ends this one.
bool waitForFetch(const std::function<bool()> &ended);

// Bounds a request on port by the user's settings, read afresh: the transfer time-out, the size
// limit of a page or of a document, and the deadline.
void boundRequest(HttpPort &port, bool document);

// Downloads address to a temporary file named with the address's type extension and hands its
// path to convert, which fills receivedText; true when text came of it. The temporary file is
// removed whatever the outcome. A download whose connection broke is made once more, within the
// same deadline.
bool fetchWebDocument(const QString &address, const std::function<void(const QString &path)> &convert);

// Fetches address as bytes into the exchange's downloadFile, waiting as the fetches do; true
// when a complete 2xx answer was written.
bool fetchToDownloadFile(const QString &address);

// The extension of address's last segment, query and fragment left out, with its dot, when it
// is a plain one (letters and digits); else empty.
QString documentExtension(const QString &address);

// The extra header line of every request: "user-agent:" and the user's setting.
QString requestHeaderLine();

}  // namespace quill
