// A shell port for tests: records every file or address it is asked to open and reports
// success, or failure when a test says so.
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
    QStringList opened;
    bool succeed = true;
};

}  // namespace quill::test
