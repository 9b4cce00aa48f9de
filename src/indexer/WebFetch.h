// The web half of the crawl's fetches: a page as text, a document through a temporary file.
// Both issue one request on the HTTP control and wait, letting events run, until the handler
// has the answer or Stop, Back, closing the window or an error ends the wait.
#pragma once

#include "indexer/AnswerHead.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

namespace quill {

class HttpPort;

// What one fetch brought back, handed to its caller as a value: nothing of it is shared with
// another fetch (one fetched ahead, or the next page's).
struct WebAnswer {
    int status = 0;         // the answer's status code; 0 when no answer came
    QString headers;        // the answer's header text, status line first
    QString text;           // the page as text; for a document, the text its conversion gave
    // What the answer's Content-Type (or, with none, its bytes) made of a page's 2xx body: a
    // page has its text; any other answer (a PDF served by a download script, a picture) has
    // its bytes, and so has a page that gives itself a file name, for the crawl to read as the
    // name or the address says (a .csv typed as a spreadsheet is still text).
    AnswerType type;
    QByteArray bytes;
    QByteArray contentType;  // as the answer named it, parameters and all
    // The file name a 2xx answer gives itself in its Content-Disposition; empty when none.
    QString attachmentName;
    QString finalAddress;   // the address that answered: where redirects led, else as asked
    // The file a document's bytes were written to; fetchWebDocument's temporary file is gone by
    // the time the answer is handed back. Empty for a page.
    QString downloadFile;
    // A 403, 404 or 500 answer (whose page still gives its links).
    bool http403 = false;
    bool http404 = false;
    bool http500 = false;
    QString reason;         // why the page could not be read, in a few words; empty when unknown
    // More to say than that it failed ("larger than 64 MB", "too many redirects"); shown beside
    // the row's error status.
    QString failure;
    bool connectionLost = false;  // the connection broke before the answer was whole
    bool complete = false;        // a whole answer arrived (and, for a document, was written)
    bool succeeded() const { return complete && status >= 200 && status <= 299; }
    bool fetched() const { return !text.isEmpty(); }
};

// Fetches address as page text; the answer's text is empty when none arrived (and when the
// window closed meanwhile). oneMoreTry: a request that failed on its connection is made once
// more (false when this fetch is itself the second try, after a fetch ahead's connection broke).
// end: when the page's fetch must be over (what that fetch ahead left of the page's deadline);
// Forever: the deadline from now. asked, if set, is called once the request has gone out, before
// the wait: requests made there queue behind this one.
WebAnswer fetchWebPage(const QString &address, bool oneMoreTry = true,
                       const QDeadlineTimer &end = QDeadlineTimer(QDeadlineTimer::Forever),
                       const std::function<void()> &asked = {});

// A page fetched ahead on a client of its own, whose request ended in state, handed to the crawl
// exactly as fetchWebPage hands over its own answer: the HTTP control takes the client in place
// of its own, which comes back through replaced.
WebAnswer takeFetchedPage(std::shared_ptr<HttpPort> port, int state, const QString &address,
                          std::shared_ptr<HttpPort> *replaced);

// Lets events run, as a fetch waits for its answer, until ended() holds or Stop, Back, closing
// or an error ends the wait; true when ended() holds. What ends a fetch's wait ends this one.
bool waitForFetch(const std::function<bool()> &ended);

// Bounds a request on port by the user's settings, read afresh: the transfer time-out, the size
// limit of a page or of a document, and the deadline.
void boundRequest(HttpPort &port, bool document);

// Downloads address to a temporary file named with the address's type extension and hands its
// path, with the answer, to convert, whose text becomes the answer's text. convert is called
// only for a complete 2xx answer written whole. The temporary file is removed whatever the
// outcome. A download whose connection broke is made once more, within the same deadline.
WebAnswer fetchWebDocument(const QString &address,
                           const std::function<QString(const QString &path, const WebAnswer &answer)> &convert);

// Writes the bytes of a document that came as a page's answer to a temporary file named with
// extension (without its dot) and hands its path to convert, whose text is returned. The file
// is removed whatever the outcome. A file that cannot be written gives no text, and failure says
// why.
QString convertAnsweredDocument(const QByteArray &bytes, const QString &extension,
                                const std::function<QString(const QString &path)> &convert, QString *failure);

// Fetches address as bytes into file, waiting as the fetches do; the answer succeeded() when a
// complete 2xx answer was written.
WebAnswer fetchToDownloadFile(const QString &address, const QString &file);

// The extension of address's last segment, query and fragment left out, with its dot, when it
// is a plain one (letters and digits); else empty.
QString documentExtension(const QString &address);

// What a document's row says when its bytes cannot be written to the file in `folder` (a full
// disk, say): "the document cannot be saved in FOLDER: " and the system's reason.
QString documentNotSaved(const QString &folder, const QString &reason);

// The extra header line of every request: "user-agent:" and the user's setting.
QString requestHeaderLine();

}  // namespace quill
