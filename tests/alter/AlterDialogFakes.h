// Scripted message boxes and a small page table for the alteration dialog's tests.
#pragma once

#include "ScriptedMessages.h"
#include "settings/Globals.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace quill::altertest {

// Ok to every box once the scripted answers run out.
using ScriptedMessages = test::OkMessagePort;

// A fresh program state whose messages go to the returned port.
inline std::shared_ptr<ScriptedMessages> freshMessages() {
    resetGlobals();
    auto port = std::make_shared<ScriptedMessages>();
    g().ports.messages = port;
    return port;
}

inline void addPage(IndexTable &index, const QString &url, const QString &title,
                    const QString &description, const QString &content) {
    index.append({QStringLiteral("page"), url, title, description, content});
}

}  // namespace quill::altertest
