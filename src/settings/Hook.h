// Hook: a notification the engine raises and any number of listeners follow. A listener is
// attached by connect(), which returns a Connection; the listener stays attached exactly as long
// as that handle lives, so a handler capturing its owner cannot outlive it, and no listener has
// to know who else listens or who came first. The engine has no QObject, hence no Qt signal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quill {

template <typename... Args>
class Hook {
    struct Listener {
        std::uint64_t id;
        std::shared_ptr<std::function<void(Args...)>> handler;
    };
    struct State {
        std::uint64_t nextId = 1;
        std::vector<Listener> listeners;
    };

public:
    // Detaches its listener when it goes (or on disconnect()); harmless after the hook is gone.
    class [[nodiscard]] Connection {
    public:
        Connection() = default;
        Connection(Connection &&other) noexcept
            : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}
        Connection &operator=(Connection &&other) noexcept {
            if (this != &other) {
                disconnect();
                state_ = std::move(other.state_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;
        ~Connection() { disconnect(); }

        void disconnect() {
            if (const auto state = state_.lock()) {
                auto &list = state->listeners;
                for (auto it = list.begin(); it != list.end(); ++it)
                    if (it->id == id_) {
                        list.erase(it);
                        break;
                    }
            }
            state_.reset();
            id_ = 0;
        }
        bool connected() const { return !state_.expired() && id_ != 0; }

    private:
        friend class Hook;
        Connection(std::weak_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    // A copy follows the same listeners (as a copied callback would call the same code); a
    // fresh hook has none.
    Hook() = default;
    Hook(const Hook &) = default;
    Hook &operator=(const Hook &) = default;

    Connection connect(std::function<void(Args...)> handler) {
        const std::uint64_t id = state_->nextId++;
        state_->listeners.push_back(
            {id, std::make_shared<std::function<void(Args...)>>(std::move(handler))});
        return Connection(state_, id);
    }

    // Calls each listener in the order they connected. A listener may connect or disconnect
    // others (or itself) while it runs; one detached during the call is not called after that.
    void operator()(Args... args) const {
        if (state_->listeners.empty()) return;
        std::vector<std::weak_ptr<std::function<void(Args...)>>> calls;
        calls.reserve(state_->listeners.size());
        for (const Listener &l : state_->listeners) calls.push_back(l.handler);
        for (const auto &weak : calls)
            if (const auto handler = weak.lock()) (*handler)(args...);
    }

    explicit operator bool() const { return !state_->listeners.empty(); }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quill
