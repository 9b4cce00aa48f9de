// A shell port for tests: records every file or address it is asked to open and reports
// success, or failure (with the scripted failure text) when a test says so.
#pragma once

#include "settings/Ports.h"

#include <QString>
#include <QStringList>

namespace quill::test {

class RecordingShellPort : public ShellPort {
public:
    bool open(const QString &fileOrAddress) override {
        opened.append(fileOrAddress);
        return succeed;
    }
    // Kept, so a test can fail the open later, as a browser that gives up after a while does.
    bool openFollowed(const QString &fileOrAddress, LateFailure failedLater) override {
        later = std::move(failedLater);
        return open(fileOrAddress);
    }
    QString lastFailure() const override { return succeed ? QString() : failure; }
    QStringList opened;
    LateFailure later;
    bool succeed = true;
    QString failure;
};

}  // namespace quill::test
