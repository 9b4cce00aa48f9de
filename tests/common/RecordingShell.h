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
    QString lastFailure() const override { return succeed ? QString() : failure; }
    QStringList opened;
    bool succeed = true;
    QString failure;
};

}  // namespace quill::test
