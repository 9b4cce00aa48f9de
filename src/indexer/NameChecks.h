// The system's resolver asked once more about a host name libcurl could not resolve. libcurl
// says the same for a name that does not exist and for a lookup that failed for the moment, and
// only the first may be remembered for a crawl, so the resolver is asked again, off the event
// loop's thread and by a few threads at most. The client looks now and then whether a check has
// answered: nothing calls back into the crawl from another thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace quill {

// One name asked about: getaddrinfo's code once the resolver has answered.
class NameCheck {
public:
    explicit NameCheck(QByteArray ace) : ace_(std::move(ace)) {}
    // The name as the resolver is asked it (its ASCII form).
    const QByteArray &name() const { return ace_; }
    // getaddrinfo's code (EAI_NONAME for a name that does not exist), once answered.
    std::optional<int> answer() const {
        const std::lock_guard lock(mutex_);
        return answered_;
    }
    void setAnswer(int code) {
        const std::lock_guard lock(mutex_);
        answered_ = code;
    }

private:
    const QByteArray ace_;
    mutable std::mutex mutex_;
    std::optional<int> answered_;
};

// Asks the resolver about name, off the event loop's thread. None when it cannot be asked now
// (too many checks under way or waiting, or the program is ending): the caller takes the failure
// for one of the moment.
std::shared_ptr<NameCheck> askResolverAgain(const QString &name);

// Drops the resolver's checks of names not yet begun, answered as failures of the moment, at the
// end of a run and of the program. Those running are not waited for: they end on their own,
// touching nothing of the crawl's, and count against the checks of the next crawl.
void endNameChecks();

}  // namespace quill
