#include "indexer/NameChecks.h"

#include <QGlobalStatic>
#include <QUrl>
#include <deque>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace quill {

namespace {

// The threads that ask the system's resolver once more about a name libcurl could not resolve:
// at most NameCheckThreads at once, whichever crawls asked, and at most NameChecksWaiting more
// waiting for one (a request beyond that takes its failure for one of the moment). A crawl's end
// drops those not begun and does not wait for those running: a resolver that does not answer
// would hold the end of the crawl, and the window, for as long as it takes. A thread left running
// owns what it touches (the checks' state and its check), so it outlives nothing it uses, a
// crawl's objects or the program's statics; its answer goes to no one once the request that asked
// is gone, and it ends once no check waits. A new crawl's checks count those still running.
// Plain threads and a mutex, so that what passes between them is plain to see.
constexpr int NameCheckThreads = 4;
constexpr int NameChecksWaiting = 16;

class NameChecks {
public:
    ~NameChecks() { dropWaiting(); }
    // The check of name under way, or none when too many are.
    std::shared_ptr<NameCheck> ask(const QString &name) {
        State &s = *state_;
        const std::lock_guard lock(s.mutex);
        if (int(s.waiting.size()) + s.busy >= NameCheckThreads + NameChecksWaiting) return nullptr;
        auto check = std::make_shared<NameCheck>(QUrl::toAce(name));
        s.waiting.push_back(check);
        // A thread not busy takes the next waiting check before it may end.
        if (s.threads - s.busy < int(s.waiting.size()) && s.threads < NameCheckThreads) {
            try {
                std::thread([state = state_] { serve(*state); }).detach();
                ++s.threads;
            } catch (const std::system_error &) {
                // Those running take it in turn; with none, it is answered as of the moment.
                if (s.threads == 0) {
                    s.waiting.pop_back();
                    return nullptr;
                }
            }
        }
        return check;
    }
    // Those not begun are answered as failures of the moment; those running are left to end.
    void dropWaiting() {
        std::deque<std::shared_ptr<NameCheck>> dropped;
        {
            const std::lock_guard lock(state_->mutex);
            dropped.swap(state_->waiting);
        }
        for (const std::shared_ptr<NameCheck> &check : dropped) check->setAnswer(EAI_AGAIN);
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<std::shared_ptr<NameCheck>> waiting;
        int threads = 0;  // running, each until no check waits
        int busy = 0;     // of them, asking the resolver
    };

    static void serve(State &s) {
        std::unique_lock lock(s.mutex);
        while (!s.waiting.empty()) {
            const std::shared_ptr<NameCheck> check = std::move(s.waiting.front());
            s.waiting.pop_front();
            ++s.busy;
            lock.unlock();
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *found = nullptr;
            const int code = ::getaddrinfo(check->name().constData(), nullptr, &hints, &found);
            if (found) ::freeaddrinfo(found);
            check->setAnswer(code);
            lock.lock();
            --s.busy;
        }
        --s.threads;
    }

    // Shared with the threads, which may end after the program's statics are gone.
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

Q_GLOBAL_STATIC(NameChecks, nameChecks)

}  // namespace

std::shared_ptr<NameCheck> askResolverAgain(const QString &name) {
    return nameChecks.isDestroyed() ? nullptr : nameChecks->ask(name);
}

void endNameChecks() {
    if (!nameChecks.isDestroyed()) nameChecks->dropWaiting();
}

}  // namespace quill
