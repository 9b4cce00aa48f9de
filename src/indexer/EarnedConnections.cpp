#include "indexer/EarnedConnections.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace quill {

bool EarnedConnections::acknowledged(Socket s) {
    int bytes = 0;
    return ::ioctl(s, SIOCOUTQ, &bytes) != 0 || bytes == 0;
}

bool EarnedConnections::readable(Socket s) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void EarnedConnections::begin(quint64 request, const QString &server) {
    Request &r = requests_[request];
    r.server = server;
    if (!servers_.contains(server)) servers_.insert(server, Server{});
}

void EarnedConnections::end(quint64 request) {
    const auto it = requests_.constFind(request);
    if (it == requests_.constEnd()) return;
    const auto c = connections_.find(it->socket);
    if (c != connections_.end() && c->usedBy == request) c->usedBy = 0;
    requests_.erase(it);
}

void EarnedConnections::opened(Socket s, quint64 request, bool forwarded) {
    const auto r = requests_.find(request);
    if (r == requests_.end()) return;
    connections_.insert(s, Connection{r->server, request});
    r->socket = s;
    r->forwarded = forwarded;
}

void EarnedConnections::closed(Socket s) { connections_.remove(s); }

int EarnedConnections::localPort(Socket s) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return 0;
}

void EarnedConnections::sending(quint64 request, int port, bool reached) {
    const auto r = requests_.find(request);
    if (r == requests_.end()) return;
    r->sent = true;
    r->reached = reached;
    // A connection used again carries the request as well as one opened for it: what runs on it
    // is known, so it is never taken for idle while an answer comes on it.
    for (auto c = connections_.begin(); c != connections_.end(); ++c) {
        if (c->server != r->server || port == 0 || localPort(c.key()) != port) continue;
        r->socket = c.key();
        c->usedBy = request;
        return;
    }
}

void EarnedConnections::closing(Socket s) {
    const auto c = connections_.find(s);
    if (c != connections_.end()) c->closing = true;
}

void EarnedConnections::awaited(quint64 request) {
    const auto r = requests_.find(request);
    if (r != requests_.end()) r->awaited = true;
}

bool EarnedConnections::behind(quint64 request) const {
    const auto r = requests_.constFind(request);
    return r != requests_.constEnd() && r->behind && !r->answered;
}

int EarnedConnections::allowance(const QString &server) const {
    const Server s = servers_.value(server);
    return s.earned + (s.onTrial ? 1 : 0);
}

int EarnedConnections::running(const QString &server) const {
    return int(std::count_if(requests_.cbegin(), requests_.cend(), [&](const Request &r) { return r.server == server; }));
}

int EarnedConnections::keptAnswered(const QString &server) const {
    int n = 0;
    // One the server closed without a word shows its end as bytes to read.
    for (auto c = connections_.cbegin(); c != connections_.cend(); ++c)
        if (c->server == server && c->answered && !c->closing && !c->shut && (c->usedBy != 0 || !readable(c.key()))) ++n;
    return n;
}

void EarnedConnections::endTrial(Server &server, const QString &key) {
    server.onTrial = false;
    server.answersSinceTrial = 0;
    server.earned = std::max(1, keptAnswered(key));
}

void EarnedConnections::answerBegan(quint64 request) {
    const auto r = requests_.find(request);
    if (r == requests_.end() || r->answered) return;
    r->answered = true;
    const auto c = connections_.find(r->socket);
    if (c == connections_.end()) return;
    // Answered on before: a connection kept from before.
    const bool kept = std::exchange(c->answered, true);
    // The server took a new connection, not those of the requests waiting behind: each may need
    // another idle connection shut for it.
    if (!kept)
        for (Request &q : requests_)
            if (q.server == r->server && q.behind && !q.answered) q.freed = false;
    if (r->takenIn == 0) r->takenIn = ++clock_;
    Server &server = servers_[r->server];
    bool overtook = false;  // the server answers this one while it has another in hand
    for (auto q = requests_.cbegin(); q != requests_.cend(); ++q) {
        if (q.key() == request || q->server != r->server || q->answered || !q->sent) continue;
        // Another request waiting on the same connection: the server takes several at once on
        // it (HTTP/2).
        if (q->socket == r->socket) {
            overtook = true;
            continue;
        }
        // A new connection answered while one whose request the server's end took in before
        // this one's waits unanswered: a server taking one connection at a time takes them in
        // the order they came into its queue. (Answered on a connection kept from before, it
        // shows nothing: a kept connection is served sooner than a new one is taken in.)
        const auto qc = connections_.constFind(q->socket);
        if (!kept && qc != connections_.constEnd() && !qc->answered && q->takenIn != 0 && q->takenIn < r->takenIn)
            overtook = true;
    }
    int shown = keptAnswered(r->server);
    if (overtook) shown = std::max(shown, server.earned + 1);
    if (shown > server.earned) server.earned = shown;
    if (!server.onTrial && ++server.answersSinceTrial >= server.nextTrialAfter) {
        server.onTrial = true;
        server.nextTrialAfter *= 2;
    }
}

void EarnedConnections::review() {
    // The requests whose bytes the server's end took in since the last round, in the order of the
    // rounds: a connection past a full listen queue has its bytes taken in only once the queue has
    // room for it.
    const quint64 round = ++clock_;
    for (Request &r : requests_)
        if (r.sent && r.takenIn == 0 && connections_.contains(r.socket) && acknowledged(r.socket)) r.takenIn = round;
    // A request the crawl waits for, on a connection the server has not answered on, while one it
    // answered on lies idle and it has no other request in hand: none waits on a connection it
    // answered on, nor for libcurl to give it one (which may be the idle one). Nothing newer can
    // show that it waits, and a server keeping that idle connection would never take it. Others
    // waiting on connections the server has not taken wait as this one does. One the server has
    // (over TLS), or a proxy forwards, waits for its answer, not for a connection of the crawl's.
    for (auto r = requests_.begin(); r != requests_.end(); ++r) {
        if (!r->awaited || r->answered || r->behind || r->forwarded || r->reached) continue;
        // One libcurl has not yet given a connection may well be given the idle one.
        const auto rc = connections_.constFind(r->socket);
        if (rc == connections_.constEnd() || rc->answered) continue;
        const QString &key = r->server;
        const bool inHand = std::any_of(requests_.cbegin(), requests_.cend(), [&](const Request &o) {
            if (&o == &*r || o.server != key || o.answered) return false;
            const auto oc = connections_.constFind(o.socket);
            return oc == connections_.constEnd() || oc->answered;
        });
        if (inHand) continue;
        // One the server closed after its answer without a word (bytes to read: its end) keeps
        // nothing waiting, and could not be shut for it.
        bool idleAnswered = false;
        for (auto c = connections_.cbegin(); c != connections_.cend() && !idleAnswered; ++c)
            idleAnswered = c->server == key && c->answered && !c->closing && !c->shut && c->usedBy == 0 && !readable(c.key());
        if (!idleAnswered) continue;
        r->behind = true;
        endTrial(servers_[key], key);
    }
    // For each request waiting behind, one idle connection its server answered on is shut: the
    // server sees it closed and takes the next, and libcurl, finding it dead, never uses it again.
    // One with bytes to read is left alone: an answer libcurl has yet to read, or the server's own
    // close.
    for (Request &r : requests_) {
        if (!r.behind || r.answered || r.freed) continue;
        for (auto c = connections_.begin(); c != connections_.end(); ++c) {
            if (c->server != r.server || !c->answered || c->closing || c->shut || c->usedBy != 0 || readable(c.key()))
                continue;
            ::shutdown(c.key(), SHUT_RDWR);
            c->shut = true;
            r.freed = true;
            break;
        }
    }
}

}  // namespace quill
