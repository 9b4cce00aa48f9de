#include <gtest/gtest.h>

#include "settings/Globals.h"

#include <functional>
#include <thread>
#include <vector>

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

// The index keeps a text with no character past U+00FF at one byte a character, and any other
// at two; either way it reads back, counts and compares as the text it was given.
TEST(ProjectModel, StoredTextsKeepTheirTextInTheLeastRoom) {
    const auto u = [](std::initializer_list<char16_t> units) {
        return QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()));
    };
    struct Case {
        QString text;
        qsizetype bytes;
    };
    const QString a40(40, 'a');
    const Case cases[] = {
        {"", 0},
        {"plain words", 11},
        {a40 + "caf\u00e9 \u00ff\u0080\u00a0" + a40, 88},
        {QString(QChar(0)) + a40, 41},
        // One character past U+00FF anywhere, also after many that are not, makes it wide.
        {a40 + "\u20ac", 82},
        {"\u0100", 2},
        {a40 + a40 + "\U0001F600", 164},
        {u({0xD83D}) + "a", 4},
    };
    for (const Case &c : cases) {
        const StoredText stored(c.text);
        EXPECT_EQ(stored.toString(), c.text) << c.text.toStdString();
        EXPECT_EQ(stored.size(), c.text.size());
        EXPECT_EQ(stored.bytesHeld(), c.bytes) << c.text.toStdString();
        EXPECT_EQ(stored.isLatin1(), c.bytes == c.text.size());
        EXPECT_TRUE(stored == c.text);
        EXPECT_FALSE(stored == c.text + "x");
        EXPECT_EQ(stored, StoredText(QStringView(c.text)));
    }
    EXPECT_TRUE(StoredText("(removed)") == QLatin1String("(removed)"));
    EXPECT_TRUE(IndexTable::isRemoved({"(removed)"}));
}

// Texts are cut from blocks that each thread keeps: a text outlives the thread that made it and
// every other text of its block, and texts of all sizes, made one after another, keep their own
// characters.
TEST(ProjectModel, StoredTextsOutliveTheirThreadAndTheirNeighbours) {
    const auto textOf = [](int i) {
        // Sizes from empty to past what a block gives any one text; every seventh is wide.
        const qsizetype size = (qsizetype(i) * 7919) % 300000 / (i % 5 == 0 ? 1 : 100);
        QString t(size, QChar(u'a' + i % 26));
        if (i % 7 == 0 && size > 0) t[size / 2] = QChar(0x4E2D);
        return t;
    };
    std::vector<StoredText> kept;
    std::thread maker([&] {
        std::vector<StoredText> made;
        for (int i = 0; i < 400; ++i) made.emplace_back(textOf(i));
        // Half are let go on the thread, half kept past its end.
        for (int i = 0; i < 400; ++i)
            if (i % 2) kept.push_back(made[i]);
    });
    maker.join();
    for (int i = 1, k = 0; i < 400; i += 2, ++k) {
        ASSERT_EQ(kept[k], textOf(i)) << i;
        EXPECT_EQ(kept[k].isLatin1(), i % 7 != 0 || textOf(i).isEmpty()) << i;
    }
    // Replacing texts here leaves the others whole.
    for (std::size_t k = 0; k < kept.size(); k += 3) kept[k] = QStringLiteral("short");
    for (int i = 1, k = 0; i < 400; i += 2, ++k)
        ASSERT_EQ(kept[k], k % 3 == 0 ? QStringLiteral("short") : textOf(i)) << i;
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
        auto counter = flags.onMenusChanged.connect([&] { ++menuUpdates; });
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

namespace quill {
namespace {

// Listeners follow a hook while their handle lives, in the order they came, whoever came first;
// a handle that outlives its hook, or one dropped during a call, does no harm.
TEST(Hook, ListenersLastAsLongAsTheirHandles) {
    QStringList calls;
    auto hook = std::make_unique<Hook<int>>();
    auto a = hook->connect([&](int n) { calls << QStringLiteral("a%1").arg(n); });
    Hook<int>::Connection b;
    {
        auto c = hook->connect([&](int n) { calls << QStringLiteral("c%1").arg(n); });
        b = hook->connect([&](int n) {
            calls << QStringLiteral("b%1").arg(n);
            a.disconnect();  // a listener may drop another (or itself) while the hook runs
        });
        (*hook)(1);
    }
    EXPECT_EQ(calls, QStringList({"a1", "c1", "b1"}));
    calls.clear();
    (*hook)(2);
    EXPECT_EQ(calls, QStringList({"b2"})) << "a was dropped, c's handle went out of scope";
    EXPECT_TRUE(bool(*hook));
    Hook<int>::Connection moved = std::move(b);
    EXPECT_FALSE(b.connected());
    EXPECT_TRUE(moved.connected());
    hook.reset();
    EXPECT_FALSE(moved.connected());
    moved.disconnect();  // the hook is gone: nothing to do, nothing touched

    // A fresh program state drops the listeners of the old one.
    int resets = 0;
    auto listener = g().onProjectReset.connect([&] { ++resets; });
    resetGlobals();
    g().onProjectReset();
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(listener.connected());
}

}  // namespace
}  // namespace quill
