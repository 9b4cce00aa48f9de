// The Auto Minimize Size model: its estimates, its boxes and what OK does to the index.
#include <gtest/gtest.h>

#include "WizardFakes.h"
#include "alter/Minimize.h"

#include <limits>
#include <string>

namespace quill {
namespace {

// Every page gets the same fields, keys k1 to kn, and 1000 characters of content unless told
// otherwise; the index is cleared first, so tests can call this again.
void fillIndex(int pages, const QString &content = QString(1000, 'x')) {
    g().index.clear();
    for (int i = 1; i <= pages; ++i)
        g().index.append({QStringLiteral("k%1").arg(i), "u", "t", "d", content});
}

// The fixture keeps its own pointer to the message port so the tests can read back the messages
// that were shown.
class MinimizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        messages = std::make_shared<test::RecordingMessages>();
        g().ports.messages = messages;
    }
    std::shared_ptr<test::RecordingMessages> messages;
};

TEST_F(MinimizeTest, LoadShowsTheEstimatesForThePageCount) {
    struct Case {
        int pages;
        QString allText, chars, size, perPage;
    };
    // The figures fit 11 KB plus a share per page; for 100 pages with 250 characters, 11 +
    // 100×350/1024 ≈ 45, and the per-page limit for 40 KB is (40 − 11)×1024/100 − 100 ≈ 197. With
    // 0 or 1 page the limit shows as "?".
    const QList<Case> cases{
        {100, "Estimated page size will be 21KB", "Maximum search.html size will be 45KB", "40",
         "Up to 197 characters will be indexed from each page."},
        {0, "Estimated page size will be 11KB", "Maximum search.html size will be 11KB", "11",
         "Up to ? characters will be indexed from each page."},
        {1, "Estimated page size will be 11KB", "Maximum search.html size will be 11KB", "11",
         "Up to ? characters will be indexed from each page."},
        {32767, "Estimated page size will be 3211KB", "Maximum search.html size will be 11211KB",
         "9611", "Up to 200 characters will be indexed from each page."},
    };
    for (const Case &c : cases) {
        fillIndex(c.pages, "");
        MinimizeModel m;
        EXPECT_EQ(m.option, MinimizeModel::RemoveAllText);
        // A new model starts on Remove All Text, with "250" in the characters box.
        EXPECT_EQ(m.charsText, "250");
        EXPECT_EQ(m.estimateAllText, c.allText) << c.pages;
        EXPECT_EQ(m.estimateChars, c.chars) << c.pages;
        EXPECT_EQ(m.sizeText, c.size) << c.pages;
        EXPECT_EQ(m.estimatePerPage, c.perPage) << c.pages;
    }
}

TEST_F(MinimizeTest, BoxesKeepDigitsAndSelectTheirOption) {
    fillIndex(100);
    MinimizeModel m;
    // Non-digits are dropped and typing in a box selects that box's option; the characters box
    // keeps nine digits and the size box seven.
    m.setCharsText("12a5");
    EXPECT_EQ(m.charsText, "125");
    EXPECT_EQ(m.option, MinimizeModel::CharsPerPage);
    const QString before = m.estimateChars;
    m.setCharsText("");
    EXPECT_EQ(m.option, MinimizeModel::CharsPerPage);
    EXPECT_EQ(m.estimateChars, before) << "an empty box keeps the estimate";
    m.setCharsText("12345678901234");
    EXPECT_EQ(m.charsText, "123456789") << "nine characters at most";
    m.setSizeText("99999999999");
    EXPECT_EQ(m.sizeText, "9999999");
    EXPECT_EQ(m.option, MinimizeModel::MaximumSize);
    // "x" filters to nothing, so the per-page limit cannot be worked out and shows as "?".
    m.setSizeText("x");
    EXPECT_EQ(m.estimatePerPage, "Up to ? characters will be indexed from each page.");
}

TEST_F(MinimizeTest, OkCutsContentByTheChosenOption) {
    struct Case {
        const char *name;
        std::function<void(MinimizeModel &)> choose;
        QList<int> lengthsAfter;  // content lengths of the three pages
        int reduced;
        bool unloaded;
    };
    // Page contents are 1000, 300 and 0 characters; the reduction counts the characters cut, e.g.
    // a 241 limit cuts 759 + 59.
    const QList<Case> cases{
        {"remove all", [](MinimizeModel &) {}, {1, 1, 1}, 1000 + 300 + 0, true},
        {"300 chars", [](MinimizeModel &m) { m.setCharsText("300"); }, {300, 300, 0}, 700, true},
        {"250 again", [](MinimizeModel &m) { m.setCharsText("250"); }, {250, 250, 0}, 750 + 50, true},
        {"zero chars", [](MinimizeModel &m) { m.setCharsText("0"); }, {1000, 300, 0}, 0, false},
        // L(12) with 3 pages = 1/3 * 1024 - 100 = 241
        {"12 KB", [](MinimizeModel &m) { m.setSizeText("12"); }, {241, 241, 0}, 759 + 59, true},
        // A target the pages already fit cuts nothing, as any other such target.
        {"huge size", [](MinimizeModel &m) { m.setSizeText("9999999"); }, {1000, 300, 0}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fillIndex(3);
        // A shorter page and an empty page are set up to show that a limit cuts only pages longer
        // than it.
        g().index.field(2, IndexTable::Content) = QString(300, 'y');
        g().index.field(3, IndexTable::Content).clear();
        g().flags.engineStale = false;
        messages->shown.clear();
        MinimizeModel m;
        c.choose(m);
        // ok() returns true only when it marked the engine stale, and only then is one "Minimize
        // Size" message shown.
        EXPECT_EQ(m.ok(), c.unloaded);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g().index.field(i + 1, IndexTable::Content).size(), c.lengthsAfter[i]);
        EXPECT_EQ(g().flags.engineStale, c.unloaded);
        if (c.unloaded) {
            EXPECT_EQ(m.lastReduction, c.reduced);
            ASSERT_EQ(messages->shown.size(), 1);
            EXPECT_EQ(messages->shown[0].title, "Minimize Size");
        } else {
            EXPECT_TRUE(messages->shown.isEmpty());
        }
        EXPECT_EQ(g().index.field(1, IndexTable::Title), "t") << "only the content is cut";
    }
}

// Targets past what a 32-bit count of characters holds are reached by every page whole, never
// read as unreachable; below that, the figure is the model's.
TEST_F(MinimizeTest, LargeSizeTargetsKeepEveryPageWhole) {
    // Worked example: 2097163 KB on one page gives (2097163 − 11)×1024 − 100 = 2147483548, while
    // 2097164 passes the int range and is capped at its maximum.
    constexpr int most = std::numeric_limits<int>::max();
    const struct {
        qint64 sizeKB;
        int pages;
        int chars;
    } cases[] = {
        {9999999, 1, most},
        {9999999, 3, most},
        {9999999, 4, most},
        {2097164, 1, most},              // the first target past the count on one page
        {2097163, 1, 2147483548},        // the last one within it
        {9999999, 5, 2047997442},
        {12, 3, 241},
        {11, 1, -100},                   // not reachable at all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.sizeKB) + " KB, " + std::to_string(c.pages) + " pages");
        EXPECT_EQ(MinimizeModel::charsForSize(c.sizeKB, c.pages), c.chars);
        // Only targets the size box can take, with a positive limit, go on to the model check.
        if (c.chars <= 0 || c.sizeKB > 9999999) continue;
        // What the size box makes of it: every page kept whole, the estimate a number.
        fillIndex(c.pages, QString(5000, 'x'));
        // batchRun keeps ok() from showing a message.
        g().flags.batchRun = true;
        MinimizeModel m;
        m.setSizeText(QString::number(c.sizeKB));
        EXPECT_EQ(m.estimatePerPage.toStdString(),
                  QStringLiteral("Up to %1 characters will be indexed from each page.").arg(c.chars).toStdString());
        EXPECT_TRUE(m.ok());
        if (c.chars >= 5000) {
            EXPECT_EQ(m.lastReduction, 0);
            for (int i = 1; i <= c.pages; ++i) EXPECT_EQ(g().index.field(i, IndexTable::Content).size(), 5000);
        }
    }
}

TEST_F(MinimizeTest, CutsKeepWholeCharacters) {
    // The command line's "/M2 3" on "xy" and an emoji: the emoji goes whole.
    fillIndex(1, QString::fromUtf8("xy\xF0\x9F\x98\x80zz"));
    g().flags.batchRun = true;
    MinimizeModel m;
    m.setCharsText("3");
    EXPECT_TRUE(m.ok());
    EXPECT_EQ(g().index.field(1, IndexTable::Content), "xy");
    EXPECT_EQ(m.lastReduction, 6);  // the emoji's four bytes and "zz", as the page is written
}

// In a batch run even a zero limit, which cuts nothing, still returns true and marks the engine
// stale.
TEST_F(MinimizeTest, CommandLineRunIsSilentAndAlwaysUnloads) {
    fillIndex(2);
    g().flags.batchRun = true;
    MinimizeModel m;
    m.setCharsText("0");
    EXPECT_TRUE(m.ok());
    EXPECT_TRUE(g().flags.engineStale);
    EXPECT_TRUE(messages->shown.isEmpty());
    EXPECT_EQ(g().index.field(1, IndexTable::Content).size(), 1000);
}

TEST_F(MinimizeTest, ReductionMessageRoundsHalvesToEven) {
    // The characters are divided by 1024 and halves go to the even neighbour: 1536 gives 1.5,
    // which becomes 2; 2560 gives 2.5, which becomes 2; 512 gives 0.5, which becomes 0; 513 is
    // just over a half and becomes 1.
    for (auto [chars, kb] : {std::pair{1536, 2}, {2560, 2}, {512, 0}, {513, 1}})
        EXPECT_EQ(MinimizeModel::reductionMessage(chars),
                  QStringLiteral("search.html file was reduced in size by %1KB").arg(kb));
    // 3e9 is past the 32-bit range, so no value comes back.
    EXPECT_FALSE(roundToInt32(3e9).has_value());
}

}  // namespace
}  // namespace quill
