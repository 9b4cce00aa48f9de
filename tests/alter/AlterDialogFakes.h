// Scripted message boxes and a small page table for the alteration dialog's tests.
#pragma once

#include "settings/Globals.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace quill::altertest {

class ScriptedMessages : public MessagePort {
public:
    Answer show(const QString &text, const QString &title, Icon icon, Buttons) override {
        texts.append(text);
        titles.append(title);
        icons.append(icon);
        return answers.isEmpty() ? Answer::Ok : answers.takeFirst();
    }
    QStringList texts;
    QStringList titles;
    QList<Icon> icons;
    QList<Answer> answers;  // given in turn; Ok once they run out
};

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
