// Scripted fakes of the ports the settings dialogs use.
#pragma once

#include "ScriptedFiles.h"
#include "ScriptedMessages.h"
#include "settings/Globals.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace quill::dlgtest {

// Records every box; answers questions from a script (Yes when the script is empty).
using ScriptedMessages = test::ScriptedMessagePort;

class FakeColors : public ColorDialogPort {
public:
    std::optional<std::uint32_t> chooseColor(std::uint32_t start) override {
        starts.append(start);
        return answer;
    }
    std::optional<std::uint32_t> answer;
    QList<std::uint32_t> starts;
};

class FakeFonts : public FontDialogPort {
public:
    std::optional<FontChoice> chooseFont(const FontChoice &start) override {
        starts.append(start);
        return answer;
    }
    std::optional<FontChoice> answer;
    QList<FontChoice> starts;
};

using FakeFiles = test::ScriptedFileDialogPort;

// A fresh program state with the fakes installed; the menu hook counts its calls.
struct DialogEnv {
    std::shared_ptr<ScriptedMessages> messages = std::make_shared<ScriptedMessages>();
    std::shared_ptr<FakeColors> colors = std::make_shared<FakeColors>();
    std::shared_ptr<FakeFonts> fonts = std::make_shared<FakeFonts>();
    std::shared_ptr<FakeFiles> files = std::make_shared<FakeFiles>();
    int menuRefreshes = 0;

    DialogEnv() {
        resetGlobals();
        g().ports.messages = messages;
        g().ports.colors = colors;
        g().ports.fonts = fonts;
        g().ports.files = files;
        menuHook = g().flags.onMenusChanged.connect([this] { ++menuRefreshes; });
    }
    Hook<>::Connection menuHook;
};

}  // namespace quill::dlgtest
