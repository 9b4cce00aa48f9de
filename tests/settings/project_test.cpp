#include <gtest/gtest.h>

#include "settings/Globals.h"

#include <functional>

using namespace quill;

TEST(ProjectModel, NewProjectDefaults) {
    resetGlobals();
    const Globals &gl = g();
    EXPECT_TRUE(gl.flags.indexesStale);
    EXPECT_EQ(gl.wizard.defaultFile, "index.html");
    EXPECT_EQ(gl.formatting.row(9).item, "Background");
    EXPECT_EQ(gl.formatting.row(1).setting, "Preset");
    EXPECT_EQ(gl.advanced[42], "<default>");
    EXPECT_EQ(gl.advanced[44], "");
    EXPECT_EQ(gl.advanced[49], "<unlimited>");
    EXPECT_EQ(gl.advanced[1], "Yes");
    EXPECT_EQ(gl.advanced[7], "No");
    EXPECT_EQ(gl.index.count(), 0);
}

TEST(ProjectModel, SwitchIsOnOnlyForExactYes) {
    AdvancedSettings a;
    for (const char *v : {"yes", " Yes", "YES", "Yes "}) {
        a[1] = QString::fromLatin1(v);
        EXPECT_FALSE(a.isOn(1)) << v;
    }
    a[1] = "Yes";
    EXPECT_TRUE(a.isOn(1));
}

TEST(ProjectModel, DefaultsLeaveSortAndSearchAlone) {
    AdvancedSettings a;
    a.sortMode = 2;
    a.searchMode = 2;
    a.setDefaults();
    EXPECT_EQ(a.sortMode, 2);
    EXPECT_EQ(a.searchMode, 2);
}

TEST(ProjectModel, ControlCouplings) {
    RunFlags flags;
    WizardSettings w;
    w.setIndexed(Title, false);
    EXPECT_FALSE(w.searched[Title]);
    w.setSearched(Title, true);
    EXPECT_TRUE(w.indexed[Title]);

    w.setStartAddress("http://example.com", flags);
    EXPECT_FALSE(w.useRelativeLinks);
    w.useRelativeLinks = true;
    w.setStartAddress("https://example.org", flags);  // only the first time
    EXPECT_TRUE(w.useRelativeLinks);

    w.setFrameName("main", flags);
    EXPECT_EQ(w.resultsWindow, ResultsWindow::Frame);
    EXPECT_EQ(w.clickAction, ClickAction::BreakOut);
    w.setClickAction(ClickAction::Default, flags);
    w.setFrameName("main2", flags);  // break-out is suggested once only
    EXPECT_EQ(w.clickAction, ClickAction::Default);

    for (auto [in, out] : std::initializer_list<std::pair<const char *, const char *>>{
             {"7", "7"}, {"99", "99"}, {"0", "3"}, {"100", "3"}, {"a", "3"}, {"", "3"}, {"-1", "3"},
             // Any number whose whole value (half to even) is 1 to 99 stays as typed.
             {"1.5", "1.5"}, {"5.", "5."}, {".4", "3"}, {"0.5", "3"}, {"99.5", "3"}, {"98.5", "98.5"}, {"7a", "3"}}) {
        w.quoteCount = in;
        w.validateQuoteCount();
        EXPECT_EQ(w.quoteCount, out) << in;
    }
}

TEST(ProjectModel, IndexTableHoldsAtMost32767Pages) {
    IndexTable t;
    t.pages.resize(IndexTable::MaxPages);
    EXPECT_FALSE(t.append({}));
    EXPECT_EQ(t.count(), IndexTable::MaxPages);
}

TEST(ProjectModel, HandlersSetTheStaleFlags) {
    struct Case {
        const char *name;
        std::function<void(WizardSettings &, RunFlags &)> change;
        bool indexesStale, engineStale;
    };
    const Case cases[] = {
        // Typing a web address unticks the relative-links box, whose handler makes the page stale.
        {"address unticks relative links", [](WizardSettings &w, RunFlags &f) { w.setStartAddress("http://a.org/", f); }, true, true},
        {"address leaves the box", [](WizardSettings &w, RunFlags &f) { w.setStartAddress("/home/me/site", f); }, true, false},
        {"index-and-display box", [](WizardSettings &w, RunFlags &f) { w.setIndexed(Content, false, f); }, true, true},
        {"search box of an indexed element", [](WizardSettings &w, RunFlags &f) { w.setSearched(Url, false, f); }, false, true},
        {"search box ticks its index box", [](WizardSettings &w, RunFlags &f) {
             w.indexed[Url] = false;
             w.searched[Url] = false;
             w.setSearched(Url, true, f);
             EXPECT_TRUE(w.indexed[Url]);
         }, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunFlags flags;
        flags.indexesStale = flags.engineStale = false;
        int menuUpdates = 0;
        flags.onMenusChanged = [&] { ++menuUpdates; };
        WizardSettings w;
        c.change(w, flags);
        EXPECT_EQ(flags.indexesStale, c.indexesStale);
        EXPECT_EQ(flags.engineStale, c.engineStale);
        EXPECT_GE(menuUpdates, 1);
    }
    WizardSettings w;
    RunFlags flags;
    w.setIndexed(Description, false, flags);
    EXPECT_FALSE(w.searched[Description]);
}
