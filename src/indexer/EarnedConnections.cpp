#include "indexer/EarnedConnections.h"

#include <linux/sockios.h>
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
    r.order = ++clock_;
    if (!servers_.contains(server)) servers_.insert(server, Server{});
}

void EarnedConnections::end(quint64 request) {
    const auto it = requests_.constFind(request);
    if (it == requests_.constEnd()) return;
    const auto c = connections_.find(it->socket);
    if (c != connections_.end() && c->usedBy == request) c->usedBy = 0;
    requests_.erase(it);
}

void EarnedConnections::opened(Socket s, quint64 request) {
    const auto r = requests_.find(request);
    if (r == requests_.end()) return;
    connections_.insert(s, Connection{r->server, ++clock_, request});
    r->socket = s;
}

void EarnedConnections::closed(Socket s) { connections_.remove(s); }

void EarnedConnections::sending(quint64 request, Socket s) {
    const auto r = requests_.find(request);
    if (r == requests_.end()) return;
    r->socket = s;
    r->sent = true;
    r->order = ++clock_;
    const auto c = connections_.find(s);
    if (c != connections_.end()) c->usedBy = request;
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
    // Answered on before: the server keeps serving this connection.
    const bool kept = std::exchange(c->answered, true);
    Server &server = servers_[r->server];
    bool overtook = false;  // a new connection answered before an older one the server had taken in
    bool leftWaiting = false;
    for (auto q = requests_.begin(); q != requests_.end(); ++q) {
        // Another request running on the same connection: the server takes several at once on
        // it (HTTP/2).
        if (q.key() != request && q->socket == r->socket && q->sent) overtook = true;
        if (q.key() == request || q->server != r->server || q->answered || q->order > r->order) continue;
        const auto qc = connections_.constFind(q->socket);
        // Not yet on a connection of its own, libcurl has not yet acted on it. Waiting on one the
        // server answered on: it is being served, the order of answers among a server's workers
        // is its own.
        if (qc == connections_.constEnd() || qc->answered) continue;
        if (kept) {
            // The server took a newer request on a connection it keeps, and left this one.
            q->behind = true;
            leftWaiting = true;
        } else if (q->sent && qc->opened < c->opened && acknowledged(q->socket)) {
            // A server taking one connection at a time takes them in the order they came.
            overtook = true;
        }
    }
    if (leftWaiting) {
        endTrial(server, r->server);
        return;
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
    // A request the crawl waits for, alone to its server, on a connection the server has not
    // answered on, while one it answered on lies idle: nothing newer can show that it waits, and
    // a server keeping that idle one would never take it.
    for (auto r = requests_.begin(); r != requests_.end(); ++r) {
        if (!r->awaited || r->answered || r->behind) continue;
        // One libcurl has not yet given a connection may well be given the idle one.
        const auto rc = connections_.constFind(r->socket);
        if (rc == connections_.constEnd() || rc->answered) continue;
        const QString &key = r->server;
        const bool alone = std::none_of(requests_.cbegin(), requests_.cend(), [&](const Request &o) {
            return &o != &*r && o.server == key && !o.answered;
        });
        if (!alone) continue;
        const bool idleAnswered = std::any_of(connections_.cbegin(), connections_.cend(), [&](const Connection &c) {
            return c.server == key && c.answered && !c.closing && !c.shut && c.usedBy == 0;
        });
        if (!idleAnswered) continue;
        r->behind = true;
        endTrial(servers_[key], key);
    }
    // For each request waiting behind, one idle connection its server answered on is shut: the
    // server sees it closed and takes the next, and libcurl, finding it dead, never uses it again.
    for (Request &r : requests_) {
        if (!r.behind || r.answered || r.freed) continue;
        for (auto c = connections_.begin(); c != connections_.end(); ++c) {
            if (c->server != r.server || !c->answered || c->closing || c->shut || c->usedBy != 0) continue;
            ::shutdown(c.key(), SHUT_RDWR);
            c->shut = true;
            r.freed = true;
            break;
        }
    }
}

}  // namespace quill
