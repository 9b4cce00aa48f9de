// An event pump for tests: counts each time the code lets events run and runs the test's hook
// there with the count, so a test can act while the work is under way.
#pragma once

#include "settings/Ports.h"

#include <functional>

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

}  // namespace quill::test
