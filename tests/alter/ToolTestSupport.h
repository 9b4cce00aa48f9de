// Shared by the alteration tool tests: a message port that records every box, and a table of
// pages built from a list of bodies.
#pragma once

#include "ScriptedMessages.h"
#include "settings/Globals.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace quill::test {

using ToolMessages = ScriptedMessagePort;

// A fresh program state whose message port records; returns the port.
inline std::shared_ptr<ToolMessages> freshToolState() {
    resetGlobals();
    auto port = std::make_shared<ToolMessages>();
    g().ports.messages = port;
    return port;
}

// A table of pages with only bodies.
inline IndexTable bodies(const QStringList &texts) {
    IndexTable t;
    for (int i = 0; i < texts.size(); ++i)
        t.append({QStringLiteral("Page %1").arg(i + 1), QStringLiteral("a%1.html").arg(i + 1), {}, {}, texts[i]});
    return t;
}

}  // namespace quill::test
