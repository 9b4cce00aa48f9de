// Fakes and helpers shared by the generator tests.
#pragma once

#include "CountingPump.h"
#include "ScriptedMessages.h"
#include "generator/SearchPage.h"
#include "settings/Globals.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace quill::test {

using RecordingMessagePort = OkMessagePort;

using CountingEventPump = CountingPump;

// Fresh program state with recording ports; returns the message port.
inline std::shared_ptr<RecordingMessagePort> FreshGeneratorState() {
    resetGlobals();
    auto messages = std::make_shared<RecordingMessagePort>();
    g().ports.messages = messages;
    g().ports.events = std::make_shared<CountingEventPump>();
    return messages;
}

// A record in the stored form.
inline IndexTable::Record Page(const QString &key, const QString &url, const QString &title,
                               const QString &description, const QString &content) {
    return {key, url, title, description, content};
}

}  // namespace quill::test
