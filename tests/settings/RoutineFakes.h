// Recording fakes of the ports, for tests of the shared routines.
#pragma once

#include "RecordingShell.h"
#include "ScriptedMessages.h"
#include "settings/Ports.h"

#include <QList>
#include <QStringList>

namespace quill::test {

// Records every box and answers Ok to all of them.
using RecordingMessagePort = OkMessagePort;

}  // namespace quill::test
