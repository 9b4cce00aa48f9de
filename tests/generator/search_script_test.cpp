// The text of the search functions: the one-line form, the names of the build's scheme, the
// settings fixed into the script and the outside texts kept from ending the script element.
// What the functions do is tested in a real browser (tests/browser).
#include "GeneratorFakes.h"
#include "generator/SearchScript.h"
#include "settings/Globals.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

using namespace quill;
using modJS::PageContext;
using modJS::Role;
using modJS::ScriptNames;

namespace {

class SearchScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::FreshGeneratorState();
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze")
            .remove("Translation");
    }
    static QString functions(PageContext &ctx) {
        modJS::WriteSearchFunctions(ctx);
        return ctx.out;
    }
};

TEST_F(SearchScriptTest, LineBreaksOnlyBetweenFunctionsAndOnlyWhenAskedFor) {
    g().advanced[41] = "No";
    PageContext plain(g());
    const QString text = functions(plain);
    // Every function (and the helpers' declaration) starts a line of its own; none is broken.
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), text.count("\r\n"));
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith("function ") || line.startsWith("var ")) << qPrintable(line.left(60));
    EXPECT_EQ(text.count("\r\nfunction "), 20);  // 16 search functions and 4 helpers

    g().advanced[41] = "Yes";
    PageContext joined(g());
    EXPECT_FALSE(functions(joined).contains('\n'));
}

TEST_F(SearchScriptTest, NoPlainNameLeaksUnderTheOtherSchemes) {
    for (int scheme = 0; scheme < 2; ++scheme) {
        g().advanced[41] = "Yes";
        PageContext ctx(g());
        if (scheme == 0) ctx.names.setShortNames();
        else ctx.names.setRandomNames("quillmazeword", 7);
        const QString text = functions(ctx);
        for (const char *plain : {"SearchElement", "WriteQuote", "DoSortResults", "sOutput",
                                  "MatchPosition", "HTMLDecode", "FoldCase", "EntityCache"})
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(plain))))
                << plain << " scheme " << scheme;
        EXPECT_TRUE(text.contains("function " + ctx.n(Role::startsearch) + "()"));
        // The helpers' names differ from every name of the table.
        const modJS::HelperNames h = modJS::MakeHelperNames(ctx);
        for (const QString &helper : {h.decode, h.fold, h.elementText, h.elementUpper, h.textCache,
                                      h.upperCache, h.entityCache, h.sortKeys, h.caught})
            for (int r = 0; r < modJS::RoleCount; ++r)
                EXPECT_NE(helper, ctx.n(Role(r)));
    }
}

TEST_F(SearchScriptTest, WildcardCodeOnlyWithWildcards) {
    g().advanced[2] = "No";
    PageContext off(g());
    const QString text = functions(off);
    EXPECT_TRUE(modJS::EmitCheckWildcard(off).isEmpty());
    EXPECT_FALSE(text.contains("iWildcard"));
    EXPECT_FALSE(text.contains("bWildcardError"));
    EXPECT_FALSE(text.contains("ERROR: The wildcard"));

    g().advanced[2] = "Yes";
    PageContext on(g());
    EXPECT_TRUE(functions(on).contains("function CheckWildcard()"));
}

TEST_F(SearchScriptTest, OutsideTextCannotEndTheScript) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze");
    store.setValue("Translation/12", "Back \"</SCRIPT><script>alert(1)</script>");
    store.setValue("Translation/14", "a\\b");
    store.sync();
    g().wizard.newWindowName = "x\"y";
    g().wizard.clickAction = ClickAction::Named;
    g().wizard.frameName = "f</script>";
    g().wizard.resultsWindow = ResultsWindow::Frame;
    g().formatting.row(8).setting = "Style";
    g().formatting.row(8).details = "a</script>";
    PageContext ctx(g());
    ctx.resultsHead = "<html><head><SCRIPT>x=1</SCRIPT>";
    const QString text = functions(ctx);
    EXPECT_FALSE(text.contains("</script", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("<script", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("<!--"));
}

TEST_F(SearchScriptTest, SettingsThatAreNoNumbersFailTheBuildStep) {
    for (auto [setting, window] : {std::pair{3, ResultsWindow::Same}, {25, ResultsWindow::New},
                                   {26, ResultsWindow::New}}) {
        test::FreshGeneratorState();
        g().advanced[setting] = "wide";
        g().wizard.resultsWindow = window;
        PageContext ctx(g());
        EXPECT_THROW(modJS::WriteSearchFunctions(ctx), modJS::BuildFailure) << setting;
    }
}

}  // namespace
