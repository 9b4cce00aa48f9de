// Recording fakes of the ports, for tests of the shared routines.
#pragma once

#include "settings/Ports.h"

#include <QList>
#include <QStringList>

namespace quill::test {

class RecordingMessagePort : public MessagePort {
public:
    struct Shown {
        QString text, title;
        Icon icon;
        Buttons buttons;
    };
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override {
        shown.append({text, title, icon, buttons});
        return Answer::Ok;
    }
    QList<Shown> shown;
};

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
