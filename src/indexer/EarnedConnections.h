// How many connections a crawl holds to a server: as many as its answers have earned.
//
// A crawl begins a server with one connection, and with room for one request more (a trial): a
// server that answers on a new connection while another it answered on is still open, answers a
// new connection before one whose request its end took in earlier, or takes several requests at
// once on one connection (HTTP/2), serves that many at once, and earns them, up to the user's
// number. A server that does not is never given more than it has shown:
// - A request waits behind the connections a server serves when the crawl waits for it, the
//   server has no other request in hand (others may wait, as it does, on connections the server
//   has not taken), and a connection the server answered on lies idle (a server that serves one
//   kept-alive connection at a time would wait on that one for ever).
// - Then the trial is over: the server keeps what it has shown (the connections it answered on
//   that are still open, at least one), and is tried again only after many answers more.
// - A request never waits on a connection the server has not taken while one it answers is
//   free: for each request waiting behind, an idle connection the server answered on is shut, so
//   the server takes the waiting one. The request was not given up, so the server sees it once.
//   A connection is idle only when no request runs on it, one used again as well as one opened
//   for it, and it holds no bytes still to be read: an answer on it is never cut short (libcurl
//   would ask that request again).
// - A request waiting behind that has not reached the server (its connection not yet accepted,
//   or its bytes not yet taken in) can be given up and asked again on a connection the server
//   serves (the crawl fetches it in its turn), the server never having seen it.
// - A request sent over TLS has reached the server, which finished the handshake of its
//   connection and so serves it: it never waits behind. Nor does one handed to a proxy that asks
//   the server for it (plain http through an http proxy): the crawl's connections go to the
//   proxy, which takes every one and forwards each request on connections of its own, so none the
//   crawl keeps can hold it back, and one the proxy took has reached it, whatever the proxy's
//   acknowledgement says (it may read the bytes before it acknowledges them). A proxy that closes
//   each connection after its answer without a word (tinyproxy) leaves the crawl no connection
//   kept: the answers that come on several connections at once, and those that overtake
//   requests sent before them, earn connections there as they do directly. A connection the
//   server or proxy closed is never taken for one it keeps.
// Nothing here is timed: only the order of the answers and what the connections show count.
//
// The session feeds it what libcurl does: transfers begun and ended, connections opened and
// closed, requests sent and answered; it asks how many requests a server may have at once, and
// after each round lets it shut the idle connections that keep requests waiting.
#pragma once

#include <QHash>
#include <QString>

namespace quill {

class EarnedConnections {
public:
    using Socket = int;

    // A transfer of the crawl's (request, unique within the session) begins, to server.
    void begin(quint64 request, const QString &server);
    // It ended or was given up.
    void end(quint64 request);
    // libcurl opened connection s for request; forwarded: to a proxy that asks the server for it
    // (plain http through an http proxy), not through a tunnel to the server.
    void opened(Socket s, quint64 request, bool forwarded = false);
    // libcurl closes connection s.
    void closed(Socket s);
    // request goes out on its server's connection from localPort (opened for it, or kept from
    // before and used again); reached: the server, or a proxy that asks it, has it once it is sent.
    void sending(quint64 request, int localPort, bool reached = false);
    // The first bytes of an answer came for request.
    void answerBegan(quint64 request);
    // The answer on connection s says the connection closes after it.
    void closing(Socket s);
    // The crawl waits for request now: its page's turn has come.
    void awaited(quint64 request);

    // Whether request waits behind connections its server serves.
    bool behind(quint64 request) const;
    // How many requests to server may run at once: those it has earned, and one more while it is
    // on trial.
    int allowance(const QString &server) const;
    // Requests to server running now, its page's turn come or not.
    int running(const QString &server) const;
    // Shuts the idle connections that keep requests waiting behind, one for each; run after
    // every round of libcurl's.
    void review();

    // How many requests a server has shown it answers at once (for tests and notes).
    int earned(const QString &server) const { return servers_.value(server).earned; }

    // Whether the server's end has taken in every byte sent on s (a request past a full listen
    // queue has not).
    static bool acknowledged(Socket s);

private:
    struct Request {
        QString server;
        Socket socket = -1;  // its connection, once libcurl has one for it
        bool sent = false;
        bool forwarded = false;  // to a proxy that asks the server for it
        bool reached = false;    // sent, the server (or a proxy that asks it) has it
        quint64 takenIn = 0;  // the round in which the server's end was seen to hold all of it
        bool answered = false;
        bool awaited = false;
        bool behind = false;
        // Waiting behind, a connection was shut for it, and the server has taken no other new
        // connection since.
        bool freed = false;
    };
    struct Connection {
        QString server;
        quint64 usedBy = 0;     // the request on it; 0 when idle
        bool answered = false;  // the server has answered on it
        bool closing = false;   // an answer said it closes
        bool shut = false;      // shut here for a request waiting behind
    };
    struct Server {
        int earned = 1;
        bool onTrial = true;
        int answersSinceTrial = 0;
        int nextTrialAfter = FirstRetrialAfter;
    };
    // Answers after which a server whose trial ended is tried again; twice as many each time.
    static constexpr int FirstRetrialAfter = 32;

    // The server's open connections that it answered on and that stay open for more.
    int keptAnswered(const QString &server) const;
    // The trial of server is over: it keeps what it has shown.
    void endTrial(Server &server, const QString &key);
    static bool readable(Socket s);
    // The local port of connection s; 0 when it has none.
    static int localPort(Socket s);

    QHash<quint64, Request> requests_;
    QHash<Socket, Connection> connections_;
    QHash<QString, Server> servers_;
    quint64 clock_ = 0;
};

}  // namespace quill
