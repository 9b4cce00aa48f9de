// An event pump for tests: counts each time the code lets events run and runs the test's hook
// there with the count, so a test can act while the work is under way.
#pragma once

#include "settings/Ports.h"

#include <functional>
#include <memory>

namespace quill::test {

class CountingPump : public EventPump {
public:
    void pump() override {
        ++count;
        if (onPump) onPump(count);
    }
    std::function<void(long long count)> onPump;
    long long count = 0;
};

// Lets events run as the window's pump does, then runs the test's look at what the window shows.
class LookingPump : public EventPump {
public:
    LookingPump(std::shared_ptr<EventPump> inner, std::function<void()> look)
        : inner_(std::move(inner)), look_(std::move(look)) {}
    void pump() override {
        inner_->pump();
        look_();
    }

private:
    std::shared_ptr<EventPump> inner_;
    std::function<void()> look_;
};

}  // namespace quill::test
