#include "indexer/WebPrefetch.h"

#include "indexer/CurlHttpClient.h"
#include "indexer/NameChecks.h"
#include "indexer/WebFetch.h"

#include <QUrl>

namespace quill {

WebPrefetch::WebPrefetch() { setClientMaker(nullptr); }

void WebPrefetch::setClientMaker(ClientMaker maker, RoomCheck room) {
    if (maker) {
        maker_ = std::move(maker);
        room_ = room ? std::move(room) : [](const QString &) { return true; };
    } else {
        maker_ = [] { return std::make_shared<CurlHttpClient>(); };
        room_ = room ? std::move(room) : roomForRequest;
    }
    idle_.clear();
}

WebPrefetch::~WebPrefetch() { clear(); }

QString WebPrefetch::serverOf(const QString &address) {
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

std::list<WebPrefetch::Fetch>::iterator WebPrefetch::find(int row) {
    auto it = fetches_.begin();
    while (it != fetches_.end() && it->row != row) ++it;
    return it;
}

bool WebPrefetch::holds(int row, const QString &address) const {
    for (const Fetch &f : fetches_)
        if (f.row == row && f.address == address) return true;
    return false;
}

void WebPrefetch::fill(const QList<Candidate> &candidates, int perHost, int current,
                       const std::function<bool(int, const QString &)> &wanted) {
    perHost_ = qMax(1, perHost);
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        const auto next = std::next(it);
        if (perHost_ <= 1 || !wanted(it->row, it->address)) drop(it);
        it = next;
    }
    if (perHost_ <= 1) {
        idle_.clear();
        return;
    }
    dropWaitingBehind();
    for (const Candidate &c : candidates) {
        if (holds(c.row, c.address)) continue;
        const QString server = serverOf(c.address);
        int held = 0;
        for (const Fetch &f : fetches_) held += f.server == server && f.row != current ? 1 : 0;
        if (held >= perHost_ - 1 || oneAtATime_.contains(server) || !room_(c.address)) continue;

        Fetch &f = fetches_.emplace_back(Fetch{c.row, c.address, server, nullptr, 0});
        f.port = idle_.isEmpty() ? maker_() : idle_.takeLast();
        Fetch *self = &f;  // elements of a list stay where they are
        // A page is taken whole when its request has ended; until then only the end matters.
        f.port->onStateChanged = [self](int state) {
            if (state == HttpPort::ResponseCompleted || state == HttpPort::RequestError) self->state = state;
            // Should the page be fetched again in its turn, what is left now is what that fetch
            // gets: the time until its turn is not the page's.
            if (state == HttpPort::RequestError) self->leftNs = self->port->deadlineEnd().remainingTimeNSecs();
        };
        // The very request the crawl's own fetch of the page makes, its clocks and the cookies
        // it is answered with held until its turn.
        boundRequest(*f.port, false);
        f.port->setAhead();
        f.port->execute(f.address, requestHeaderLine());
    }
}

void WebPrefetch::dropWaitingBehind() {
    for (auto it = fetches_.begin(); it != fetches_.end();) {
        const auto next = std::next(it);
        if (it->state == 0 && it->port->withdrawable()) drop(it);
        it = next;
    }
}

WebPrefetch::Taken WebPrefetch::take(int row, std::shared_ptr<HttpPort> &port, int &state) {
    lastTried_ = false;
    lastEnd_ = QDeadlineTimer(QDeadlineTimer::Forever);
    dropWaitingBehind();
    {
        const auto it = find(row);
        if (it == fetches_.end()) return Taken::Again;
        // The pages before it are done with: what it waits for from now on is its own.
        it->port->turnCame();
    }
    // Found meanwhile to wait behind the connections its server serves, a request that has not
    // reached the server is given up and the page fetched now, on one the server serves.
    const auto unsent = [](const Fetch &f) { return f.state == 0 && f.port->withdrawable(); };
    const bool ended = waitForFetch([&] {
        const auto it = find(row);
        return it == fetches_.end() || it->state != 0 || unsent(*it);
    });
    const auto it = find(row);
    if (it == fetches_.end()) return Taken::Again;
    if (!ended) {
        drop(it);
        return Taken::GivenUp;
    }
    if (unsent(*it)) {
        drop(it);
        return Taken::Again;
    }
    HttpPort &done = *it->port;
    // Asked with other cookies than its hosts hold now, after the pages before it set theirs,
    // the answer may not be the one the page gets in its turn: it is asked again, whatever it
    // was. A name that did not resolve or a certificate refused is the same with any cookie.
    const bool asAsked = done.refusedForGood() || done.cookiesAsAsked();
    // A server that changes its cookies on most answers would have most pages asked twice: its
    // pages are fetched one at a time from now on.
    ServerCount &count = counts_[it->server];
    ++count.answers;
    if (done.changedCookies()) ++count.changing;
    if (count.answers >= 4 && count.changing * 2 > count.answers) oneAtATime_.insert(it->server);
    if (!asAsked) {
        drop(it);
        return Taken::Again;
    }
    done.keepCookies();
    // A broken connection leaves the page its one more try, unless libcurl made it already.
    if (it->state != HttpPort::ResponseCompleted && done.connectionLost() && !done.retriedOnItsOwn()) {
        lastTried_ = true;
        if (it->leftNs >= 0) lastEnd_ = QDeadlineTimer(std::chrono::nanoseconds(it->leftNs), Qt::PreciseTimer);
        drop(it);
        return Taken::Again;
    }
    it->port->onStateChanged = nullptr;
    port = std::move(it->port);
    state = it->state;
    fetches_.erase(it);
    return Taken::Answer;
}

void WebPrefetch::forget(int row) {
    const auto it = find(row);
    if (it != fetches_.end()) drop(it);
}

void WebPrefetch::giveBack(std::shared_ptr<HttpPort> port) {
    if (!port) return;
    port->onStateChanged = nullptr;
    port->cancel();
    // Kept only as many as fetches ahead may use (the crawl's own fetch of the row it reads
    // among them); the rest go with their client.
    if (int(fetches_.size() + idle_.size()) < perHost_) idle_.append(std::move(port));
}

void WebPrefetch::drop(std::list<Fetch>::iterator it) {
    std::shared_ptr<HttpPort> port = std::move(it->port);
    fetches_.erase(it);
    giveBack(std::move(port));
}

void WebPrefetch::clear() {
    for (Fetch &f : fetches_) {
        f.port->onStateChanged = nullptr;
        f.port->cancel();
    }
    fetches_.clear();
    idle_.clear();
    counts_.clear();
    oneAtATime_.clear();
    // Nor is a lookup of the resolver's begun for a request given up.
    endNameChecks();
}

}  // namespace quill
