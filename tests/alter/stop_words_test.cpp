/*
 * Tests the three built-in stop lists, the panel and the reset and add-word dialog models, and the
 * stop-word tool. The tool measures and strips listed words from body text. SavedByStopWords gives
 * the characters a removal would save and RemoveStopWordsFrom applies it. TestRemoveStopWords and
 * RemoveStopWords report through the message port that freshToolState resets.
 */
#include "ToolTestSupport.h"
#include "alter/StopLists.h"
#include "alter/StopWordTool.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using quill::test::bodies;

// A list whose set form has as many entries as the list itself holds no duplicates. Medium must
// sit inside large. Small may differ from medium only by "come" and "non", and "come" is outside
// large too.
TEST(StopLists, BuiltInListsHoldTheirWordsOnce) {
    const struct {
        const QStringList &words;
        int count;
    } lists[] = {{LargeStopWords(), 510}, {MediumStopWords(), 188}, {SmallStopWords(), 88}};
    for (const auto &l : lists) {
        EXPECT_EQ(l.words.size(), l.count);
        EXPECT_EQ(QSet<QString>(l.words.begin(), l.words.end()).size(), l.count);
        for (const QString &w : l.words) {
            EXPECT_FALSE(w.contains(' ')) << w.toStdString();
            EXPECT_EQ(w, w.toLower());
        }
    }
    const QSet<QString> large(LargeStopWords().begin(), LargeStopWords().end());
    for (const QString &w : MediumStopWords()) EXPECT_TRUE(large.contains(w)) << w.toStdString();
    QStringList outside;
    for (const QString &w : SmallStopWords())
        if (!MediumStopWords().contains(w)) outside << w;
    EXPECT_EQ(outside, QStringList({"come", "non"}));
    EXPECT_FALSE(large.contains("come"));
    // Index 0 is small, 1 medium and 2 large.
    EXPECT_EQ(BuiltInStopList(0).size(), 88);
    EXPECT_EQ(BuiltInStopList(1).size(), 188);
    EXPECT_EQ(BuiltInStopList(2).size(), 510);
}

TEST(StopLists, PanelAndSmallDialogs) {
    StopListPanel panel;
    ShowStopList(panel);
    EXPECT_TRUE(panel.listVisible && panel.fileButtonsVisible);
    HideStopList(panel);
    EXPECT_FALSE(panel.listVisible || panel.fileButtonsVisible);

    // The dialog starts on Small, and chosenWords follows the option field.
    ResetStopListModel reset;
    EXPECT_EQ(reset.option, ResetStopListModel::Small);
    EXPECT_EQ(reset.chosenWords().size(), 88);
    reset.option = ResetStopListModel::Large;
    EXPECT_EQ(reset.chosenWords().size(), 510);
    EXPECT_EQ(ResetStopListModel::caption(ResetStopListModel::Medium), "Medium Stop List - 188 Words");

    // OK is enabled for any non-empty text, even blanks. ok() trims and writes the trimmed word
    // back, so blanks alone give "".
    AddStopWordModel add;
    EXPECT_FALSE(add.okEnabled());
    add.word = "   ";
    EXPECT_TRUE(add.okEnabled());
    EXPECT_EQ(add.ok(), "");
    add.word = "  two words ";
    EXPECT_EQ(add.ok(), "two words");
    EXPECT_EQ(add.word, "two words");
}

// A body of the word alone, with or without a trailing blank, stays and saves nothing. Otherwise
// each removed word saves its length plus one blank: "The THE tHe cat" saves 3 x 4 = 12. Attached
// punctuation or a longer word ("there") does not match. Trimming the ends does not add to the
// saving.
TEST(StopWordTool, RemovesListedWordsFromBodies) {
    test::freshToolState();
    const QStringList stop{"the", "and"};
    const struct {
        QString body, after;
        qint64 saved;
    } cases[] = {
        {"the", "the", 0},
        {"the ", "the ", 0},
        {"the unlisted", "unlisted", 4},
        {"and the", "", 8},
        {"The THE tHe cat", "cat", 12},
        {"the, (the there", "the, (the there", 0},
        {"x  the  y", "x   y", 4},       // the double blanks around it stay
        {"  a the b ", "a b", 4},        // leading empty words end up trimmed away
    };
    for (const auto &c : cases) {
        IndexTable t = bodies({c.body});
        EXPECT_EQ(SavedByStopWords(t, stop), c.saved) << c.body.toStdString();
        RemoveStopWordsFrom(t, stop);
        EXPECT_EQ(t.page(1)[IndexTable::Content], c.after) << c.body.toStdString();
    }
}

// Nothing matches in untouched, so even its edge blanks stay. Once "and" is removed from page 1,
// page 2 is trimmed as well, though it held no stop word. The removed page stays unchanged.
TEST(StopWordTool, RewritesEverySplitBodyOnlyWhenSomethingWasRemoved) {
    auto port = test::freshToolState();
    IndexTable t = bodies({" lead and trail ", " no stop here "});
    t.append({"(removed)", {}, {}, {}, {}});
    IndexTable untouched = bodies({" lead trail ", " no stop here "});

    TestRemoveStopWords(untouched, {"the"});
    RemoveStopWords(untouched, {"the"});
    EXPECT_EQ(untouched, bodies({" lead trail ", " no stop here "}));

    TestRemoveStopWords(t, {"and"});
    RemoveStopWords(t, {"and"});
    EXPECT_EQ(t.page(1)[IndexTable::Content], "lead trail");
    EXPECT_EQ(t.page(2)[IndexTable::Content], "no stop here");
    EXPECT_EQ(t.page(3), (IndexTable::Record{"(removed)", {}, {}, {}, {}}));
    // The first two messages come from untouched and the last two from t, whose 4 saved characters
    // show as "< 1 KB".
    EXPECT_EQ(port->texts(), QStringList({"No occurrences of the stop words were found.",
                                          "No occurrences found. Indexes were unaltered.",
                                          "Search engine would be reduced in size by < 1 KB",
                                          "Search engine was reduced in size by < 1 KB"}));

    // 384 times "the" saves 1536 characters: 2 KB; an empty list finds nothing.
    IndexTable big = bodies({QString("the ").repeated(384) + "end"});
    port->shown.clear();
    TestRemoveStopWords(big, {"the"});
    // An empty list gives the same message as a list with no matches.
    TestRemoveStopWords(big, {});
    EXPECT_EQ(port->texts(), QStringList({"Search engine would be reduced in size by 2 KB",
                                          "No occurrences of the stop words were found."}));
}
