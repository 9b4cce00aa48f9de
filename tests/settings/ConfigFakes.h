// A message port that records what the settings code shows.
#pragma once

#include "ScriptedMessages.h"
#include "settings/Globals.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace quill::settingstest {

using MessageLog = test::OkMessagePort;

// A fresh program state whose messages go to the returned log.
inline std::shared_ptr<MessageLog> freshState() {
    resetGlobals();
    auto log = std::make_shared<MessageLog>();
    g().ports.messages = log;
    return log;
}

}  // namespace quill::settingstest
