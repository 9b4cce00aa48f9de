// A message port for tests: records every box and answers from a script, and once the script
// runs out answers Yes to a Yes/No question and Ok to anything else.
#pragma once

#include "settings/Ports.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace quill::test {

class ScriptedMessagePort : public MessagePort {
public:
    struct Box {
        QString text, title;
        Icon icon;
        Buttons buttons;
    };
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override {
        shown.append({text, title, icon, buttons});
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return unscripted(buttons);
    }
    QStringList texts() const {
        QStringList t;
        for (const Box &b : shown) t << b.text;
        return t;
    }
    QList<Box> shown;
    std::deque<Answer> answers;

protected:
    // The answer once the script has run out.
    virtual Answer unscripted(Buttons buttons) const {
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

// Records every box and answers Ok to each, whatever it asks.
class OkMessagePort : public ScriptedMessagePort {
protected:
    Answer unscripted(Buttons) const override { return Answer::Ok; }
};

}  // namespace quill::test
