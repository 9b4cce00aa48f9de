// A message port that records what the settings code shows.
#pragma once

#include "settings/Globals.h"

#include <QList>
#include <QStringList>
#include <memory>

namespace quill::settingstest {

class MessageLog : public MessagePort {
public:
    Answer show(const QString &text, const QString &title, Icon icon, Buttons) override {
        shown.append(title + ": " + text);
        icons.append(icon);
        return Answer::Ok;
    }
    QStringList shown;  // "title: text"
    QList<Icon> icons;
};

// A fresh program state whose messages go to the returned log.
inline std::shared_ptr<MessageLog> freshState() {
    resetGlobals();
    auto log = std::make_shared<MessageLog>();
    g().ports.messages = log;
    return log;
}

}  // namespace quill::settingstest
