// Fetching ahead: while the crawl reads one page, the next waiting pages of the queue are
// already on their way, each on a client of its own, up to the user's number of connections to
// one server. The crawl still takes its rows one at a time and in order, and a page fetched
// ahead ends as a fetch of one page at a time would end it:
// - Its time counts from its turn. Until the crawl takes it, neither its transfer time-out nor
//   its deadline runs: a server that answers one request at a time keeps it waiting behind the
//   pages before it, and that wait is not the page's.
// - Its request is the page's first try: an answer, whatever its status, and a failure (the
//   deadline, a silent server, the body, a name that did not resolve) are the page's, as they
//   would be in its turn; only a broken connection gets the one more try a page fetched in its
//   turn gets (unless libcurl made it on its own), made in its turn, within what the fetch ahead
//   left of the page's deadline.
// - Its answer stands only where it was asked with the cookies a request in its turn would carry:
//   those its hosts hold once the pages before it, and only those, have set theirs. Otherwise it
//   is asked again in its turn, whatever the answer was. The cookies its answers set are held
//   with it and become the crawl's when it is taken, in the pages' order. A server that changes
//   its cookies on most answers would have most pages asked twice; its pages are fetched one at
//   a time from then on.
// - A server gets no more requests at once than its answers have earned (roomForRequest): one,
//   and one more on trial, until it shows that it answers more at once. A fetch ahead that waits
//   behind the connections the server serves, its request not having reached it, is given up
//   and the page fetched in its turn; one the server has is answered as it comes.
#pragma once

#include "indexer/HttpPort.h"

#include <QDeadlineTimer>
#include <QList>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <list>
#include <memory>

namespace quill {

class WebPrefetch {
public:
    struct Candidate {
        int row;
        QString address;
    };
    enum class Taken {
        Answer,   // the answer is handed out, to be taken as the crawl's own fetch would
        Again,    // none to use: the crawl fetches the page itself
        GivenUp,  // Stop, Back, closing or an error ended the wait; the fetch is cancelled
    };
    using ClientMaker = std::function<std::shared_ptr<HttpPort>()>;
    // Whether one more request to an address's server may run now.
    using RoomCheck = std::function<bool(const QString &address)>;

    WebPrefetch();
    ~WebPrefetch();
    WebPrefetch(const WebPrefetch &) = delete;
    WebPrefetch &operator=(const WebPrefetch &) = delete;

    // The clients fetches ahead run on: a CurlHttpClient each, with the room its session gives
    // each server, unless another maker is set (then with room as perHost alone gives).
    void setClientMaker(ClientMaker maker, RoomCheck room = {});

    // Cancels the fetches whose rows `wanted` no longer accepts (the user skipped the row), then
    // starts fetches of the candidates, in order, while fewer than perHost - 1 fetches to their
    // server are held for other rows than `current` (none to a server fetched one page at a time)
    // and the server has room for one more: the crawl's own fetch of the row it reads, held here
    // or its own, is the last connection. perHost 1 fetches nothing ahead and cancels what is
    // held.
    void fill(const QList<Candidate> &candidates, int perHost, int current,
              const std::function<bool(int row, const QString &address)> &wanted);
    // True when a fetch of this row and address is held.
    bool holds(int row, const QString &address) const;
    // The row's turn has come: its time counts from now. Waits, letting events run, until the
    // row's fetch has ended or Stop, Back, closing or an error ends the wait, and lets go of it. On Answer, port and state are the client and the
    // state its request ended in.
    Taken take(int row, std::shared_ptr<HttpPort> &port, int &state);
    // Of the last take that gave Again: whether the fetch ahead was the page's first try (its
    // connection broke), so the fetch in turn is its one more; and when that one must end by,
    // what the fetch ahead left of the page's deadline when it ended, counted from the take
    // (Forever when unknown). Neither, when the fetch ahead is set aside for the cookies it
    // lacked: the page is fetched as if nothing had been fetched ahead.
    bool lastTried() const { return lastTried_; }
    QDeadlineTimer lastEnd() const { return lastEnd_; }
    // Cancels the row's fetch, if one is held (the user skipped the row).
    void forget(int row);
    // An idle client, to be used again; let go of when more would be kept than can be used.
    void giveBack(std::shared_ptr<HttpPort> port);
    // Cancels every fetch ahead and lets go of every client: nothing is left running or
    // connected (the end of a run, a new run).
    void clear();
    // Fetches held (running or ended, not taken), and clients kept, idle or busy.
    int outstanding() const { return int(fetches_.size()); }
    int clients() const { return int(fetches_.size() + idle_.size()); }

    // The server an address is fetched from ("http://site:80"), by which connections are counted.
    static QString serverOf(const QString &address);

private:
    struct Fetch {
        int row = 0;
        QString address;
        QString server;
        std::shared_ptr<HttpPort> port;
        int state = 0;  // the state the request ended in; 0 while it runs
        // Of a request that failed: the nanoseconds it left of its deadline (-1: no deadline).
        qint64 leftNs = -1;
    };
    void drop(std::list<Fetch>::iterator it);
    // Gives up the fetches that wait behind the connections their server serves, their request
    // not having reached it: their pages are fetched in their turn.
    void dropWaitingBehind();
    std::list<Fetch>::iterator find(int row);

    ClientMaker maker_;
    RoomCheck room_;
    std::list<Fetch> fetches_;
    QList<std::shared_ptr<HttpPort>> idle_;
    // Of each server: the answers fetched ahead that were taken, and those of them that set,
    // changed or removed a cookie; the servers fetched one page at a time for it.
    struct ServerCount {
        int answers = 0;
        int changing = 0;
    };
    QHash<QString, ServerCount> counts_;
    QSet<QString> oneAtATime_;
    int perHost_ = 1;
    bool lastTried_ = false;
    QDeadlineTimer lastEnd_{QDeadlineTimer::Forever};
};

}  // namespace quill
