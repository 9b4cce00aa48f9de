// A message port for tests: records every box and answers from a script; once the script runs
// out it answers as the test chose (by default Yes to a question, Ok to anything else).
#pragma once

#include "settings/Ports.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace quill::test {

class ScriptedMessagePort : public MessagePort {
public:
    // The answer once the script has run out.
    enum class Otherwise {
        YesToQuestions,  // Yes to Yes/No and Yes/No/Cancel, Ok to anything else
        YesToYesNo,      // Yes to a plain Yes/No question, Ok to anything else
        NoToYesNo,       // No to a plain Yes/No question, Ok to anything else
        Ok,              // Ok to every box, whatever it asks
    };
    struct Box {
        QString text, title;
        Icon icon;
        Buttons buttons;
    };

    explicit ScriptedMessagePort(Otherwise otherwise = Otherwise::YesToQuestions) : otherwise_(otherwise) {}

    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override {
        shown.append({text, title, icon, buttons});
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        switch (otherwise_) {
        case Otherwise::YesToQuestions:
            return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
        case Otherwise::YesToYesNo: return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
        case Otherwise::NoToYesNo: return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
        case Otherwise::Ok: break;
        }
        return Answer::Ok;
    }
    QStringList texts() const {
        QStringList t;
        for (const Box &b : shown) t << b.text;
        return t;
    }
    QStringList titles() const {
        QStringList t;
        for (const Box &b : shown) t << b.title;
        return t;
    }
    QList<Icon> icons() const {
        QList<Icon> i;
        for (const Box &b : shown) i << b.icon;
        return i;
    }
    // "title: text" for each box.
    QStringList lines() const {
        QStringList l;
        for (const Box &b : shown) l << b.title + QStringLiteral(": ") + b.text;
        return l;
    }
    QList<Box> shown;
    std::deque<Answer> answers;

private:
    Otherwise otherwise_;
};

// Records every box and answers Ok to each, whatever it asks.
class OkMessagePort : public ScriptedMessagePort {
public:
    OkMessagePort() : ScriptedMessagePort(Otherwise::Ok) {}
};

}  // namespace quill::test
