// The address dialogs without a window: where their box starts, what OK answers, and that every
// other way out answers "cancel".
#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "dialogs/AddressDialogModel.h"
#include "settings/Globals.h"

namespace quill {
namespace {

using Kind = AddressDialogModel::Kind;

using RecordingMessages = test::OkMessagePort;

TEST(AddressDialog, StartText) {
    struct Case {
        const char *name;
        Kind kind;
        bool fromAddressPage;
        QString address, browser, text;
        int cursor;
        bool browserAsked;
    };
    const QList<Case> cases{
        {"no browser", Kind::Url, false, "", "", "http://", 7, true},
        {"the address page with an address", Kind::Url, true, "http://site.example/a", "\"http://other/\"", "http://site.example/a", 21, false},
        {"the address page, empty box", Kind::Url, true, "", "", "http://", 7, true},
        {"another page ignores the box", Kind::Url, false, "http://site.example/a", "", "http://", 7, true},
        {"the exclude dialog never takes the box", Kind::Exclude, true, "http://site.example/a", "", "http://", 7, true},
        {"browser reply in quotes", Kind::Url, false, "", "\"http://shown/page.htm\",\"Title\"", "http://shown/page.htm", 21, true},
        {"reply without a later quote stays whole", Kind::Exclude, false, "", "http://shown/", "http://shown/", 13, true},
        {"reply with an empty address", Kind::Url, false, "", "\"\",\"Title\"", "", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool asked = false;
        AddressDialogModel dialog(c.kind, c.fromAddressPage, c.address, [&] {
            asked = true;
            return c.browser;
        });
        EXPECT_EQ(dialog.text(), c.text);
        EXPECT_EQ(dialog.cursorPosition(), c.cursor);
        EXPECT_EQ(asked, c.browserAsked);
        EXPECT_EQ(dialog.answer(), "cancel");  // closed now, by the close box
    }
}

TEST(AddressDialog, OkAnswers) {
    struct Case {
        Kind kind;
        QString typed, answer;
    };
    const QList<Case> cases{
        {Kind::Url, "www.site.example/a.htm", "http://www.site.example/a.htm"},
        {Kind::Url, "https://site.example/", "https://site.example/"},
        {Kind::Url, "ftp://files.example/", "ftp://files.example/"},
        {Kind::Url, "C:\\site\\a.htm", "C:\\site\\a.htm"},
        {Kind::Url, "/home/me/site/a.htm", "/home/me/site/a.htm"},
        {Kind::Url, "", "http://"},
        {Kind::Exclude, "*shoppingcart*", "*shoppingcart*"},
        {Kind::Exclude, "site.example/a", "site.example/a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        AddressDialogModel dialog(c.kind, false, QString());
        dialog.setText(c.typed);
        EXPECT_TRUE(dialog.ok());
        EXPECT_EQ(dialog.answer(), c.answer);
    }
    // The exclude dialog does not take an empty box: it stays open.
    AddressDialogModel exclude(Kind::Exclude, false, QString());
    exclude.setText(QString());
    EXPECT_FALSE(exclude.ok());
    EXPECT_EQ(exclude.answer(), "cancel");
    // Cancel after an OK that kept the dialog open still answers "cancel".
    exclude.setText(QStringLiteral("typed"));
    exclude.cancel();
    EXPECT_EQ(exclude.answer(), "cancel");
}

TEST(AddressDialog, HelpAsksForTheExcludeListPage) {
    // The test binary has no help folder beside it, so asking for the page reports its absence.
    resetGlobals();
    auto messages = std::make_shared<RecordingMessages>();
    g().ports.messages = messages;
    AddressDialogModel(Kind::Exclude, false, QString()).help();
    ASSERT_EQ(messages->texts().size(), 1);
    EXPECT_TRUE(messages->texts().first().startsWith("The help file could not be opened"));
}

}  // namespace
}  // namespace quill
