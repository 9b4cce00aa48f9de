// Recording fakes of the ports, for tests of the shared routines.
#pragma once

#include "ScriptedMessages.h"
#include "settings/Ports.h"

#include <QList>
#include <QStringList>

namespace quill::test {

// Records every box and answers Ok to all of them.
using RecordingMessagePort = OkMessagePort;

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
