/*
 * Checks the word tools on an index table: splitting a field into words, reading a length limit
 * from text, removing words by size and removing repeated words. It also checks the size reports
 * shown through the test port, and how writing rebuilt fields back takes turns with the event pump
 * and the progress bar. Each test starts from fresh tool state, builds pages with bodies() or
 * append(), runs a tool and compares the characters saved, the rebuilt fields and the texts shown.
 * The turn test puts in a CountingPump so its hook can look at the table, or cancel the dialog,
 * while the work is under way.
 */
#include "CountingPump.h"
#include "ToolTestSupport.h"
#include "alter/AlterIndexes.h"
#include "alter/StopWordTool.h"
#include "alter/WordTools.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using quill::test::bodies;

// In these cases a field with fewer than two spaces yields no words; otherwise it splits at each
// single space, keeping empty words and dropping the piece after a trailing space.
TEST(WordTools, WordsOfAField) {
    EXPECT_EQ(WordsOf(""), QStringList());
    EXPECT_EQ(WordsOf("single"), QStringList());
    EXPECT_EQ(WordsOf("single "), QStringList());
    EXPECT_EQ(WordsOf(" "), QStringList());
    EXPECT_EQ(WordsOf("to be "), QStringList({"to", "be"}));
    EXPECT_EQ(WordsOf(" a  b"), QStringList({"", "a", "", "b"}));
}

TEST(WordTools, LimitFromTheNumberBox) {
    // Halves round to the even integer, 2.5 to 2 and 3.5 to 4; a negative limit is kept as it is.
    EXPECT_EQ(WordLengthLimit("2.5"), 2);
    EXPECT_EQ(WordLengthLimit("3.5"), 4);
    EXPECT_EQ(WordLengthLimit("-1"), -1);
    EXPECT_EQ(WordLengthLimit("abc"), std::nullopt);
    EXPECT_EQ(WordLengthLimit(""), std::nullopt);
    // Text that is not a number, empty text and a number past the int range give no limit.
    EXPECT_EQ(WordLengthLimit("99999999999"), std::nullopt);
}

// Removing words by size returns the characters saved, each removed word counting its length plus
// one for its space.
TEST(WordTools, SmallAndLargeWordsRebuildEverySplitField) {
    test::freshToolState();
    const struct {
        WordSize tool;
        int limit;
        QStringList before, after;
        qint64 saved;
    } cases[] = {
        {WordSize::Small, 2, {"to be or not", "keep these", "one"}, {"not ", "keep these ", "one"}, 9},
        {WordSize::Large, 3, {"to be or not", " lead  double ", "one"}, {"to be or", "", "one"}, 16},
        {WordSize::Small, 0, {" a  b"}, {"a b "}, 2},
        {WordSize::Large, 0, {"to be", "x"}, {"", "x"}, 6},
        {WordSize::Large, 5, {" a  b"}, {"a  b"}, 0},
    };
    for (const auto &c : cases) {
        IndexTable t = bodies(c.before);
        // For example, "to be or not" with Small and 2 loses "to", "be" and "or" at 3 characters
        // each, 9 saved, and the rebuilt field keeps a space after every word left, giving "not ".
        const qint64 saved = RemoveWordsBySize(t, c.tool, c.limit, BodyTextOnly);
        EXPECT_EQ(saved, c.saved) << c.before.join('|').toStdString();
        QStringList after;
        // Gathers the body text of every page in table order for the comparison.
        for (const auto &p : t.pages) after << p[IndexTable::Content];
        // A run that removes nothing leaves every field exactly as it was.
        EXPECT_EQ(after, saved > 0 ? c.after : c.before) << c.before.join('|').toStdString();
    }
}

TEST(WordTools, NegativeLimitAndUrlNeverChosen) {
    test::freshToolState();
    IndexTable t = bodies({"to be "});
    // A negative limit removes no small word, yet every word counts as large: "to" and "be" save 3
    // each, 6 in all.
    EXPECT_EQ(RemoveWordsBySize(t, WordSize::Small, -1, BodyTextOnly), 0);
    EXPECT_EQ(t.page(1)[IndexTable::Content], "to be ");
    EXPECT_EQ(RemoveWordsBySize(t, WordSize::Large, -1, BodyTextOnly), 6);
    EXPECT_EQ(t.page(1)[IndexTable::Content], "");

    IndexTable u;
    // The second column, "a b", is the URL; with only the title chosen it keeps its small words,
    // while "of" and "it" leave the title.
    u.append({"k", "a b", "Title of it", "", "body text"});
    RemoveWordsBySize(u, WordSize::Small, 2, FieldChoice{false, true, false, false});
    EXPECT_EQ(u.page(1), (IndexTable::Record{"k", "a b", "Title ", "", "body text"}));
}

TEST(WordTools, WordSizeReports) {
    auto port = test::freshToolState();
    IndexTable t = bodies({"to be or not"});
    // Text that is not a number makes both the trial run and the real run show nothing and change
    // nothing.
    TestRemoveWordsBySize(t, WordSize::Small, "abc", BodyTextOnly, 10 * 1024);
    RemoveWordsBySize(t, WordSize::Small, "abc", BodyTextOnly, 10 * 1024);
    EXPECT_TRUE(port->shown.isEmpty());
    EXPECT_EQ(t.page(1)[IndexTable::Content], "to be or not");

    // 600 words of one letter save 1200 characters: 1 KB, from 10 KB to 9 KB; before any page
    // was generated the current size is -1 and the report names no size after.
    IndexTable big = bodies({QString("a ").repeated(600) + "keep"});
    TestRemoveWordsBySize(big, WordSize::Small, "1", BodyTextOnly, 10 * 1024);
    // "to be or not" with limit 2 saves 9 characters, under 1 KB, and a current size of -1 leaves
    // the size after out of the report.
    TestRemoveWordsBySize(t, WordSize::Small, "2", BodyTextOnly, -1);
    // No word of "to be or not" is large against 9, so the trial finds none.
    TestRemoveWordsBySize(t, WordSize::Large, "9", BodyTextOnly, 10 * 1024);
    RemoveWordsBySize(big, WordSize::Small, "1", BodyTextOnly, -1);
    // A real run that finds nothing adds that the indexes were left unaltered.
    RemoveWordsBySize(t, WordSize::Large, "9", BodyTextOnly, 10 * 1024);
    EXPECT_EQ(port->texts(),
              QStringList({"Search engine would be reduced in size by 1 KB to 9 KB",
                           "Search engine would be reduced in size by < 1 KB",
                           "No occurrences found.",
                           "Search engine was reduced in size by 1 KB",
                           "No occurrences found. Indexes were unaltered."}));
    // The one word left, "keep", comes back with a space after it, as in every rebuilt field.
    EXPECT_EQ(big.page(1)[IndexTable::Content], "keep ");
}

// The tools that rebuild fields aside write them back after their pass. The writing takes turns
// as the pass does: events run while pages are still being written, the bar moves on from the
// pass's part to full by pages written, and a cancel there, through the dialog, drops the result.
TEST(WordTools, WritingBackTakesTurns) {
    struct Case {
        const char *name;
        int tool;
        QString chars;
        std::function<void(IndexTable &, ToolTurns *)> remove;
    };
    const Case cases[] = {
        {"stop words", ToolStopWords, {},
         [](IndexTable &t, ToolTurns *turns) { RemoveStopWordsFrom(t, {"the", "and"}, turns); }},
        {"small words", ToolSmallWords, "3",
         [](IndexTable &t, ToolTurns *turns) { RemoveWordsBySize(t, WordSize::Small, 3, BodyTextOnly, turns); }},
        {"large words", ToolLargeWords, "5",
         [](IndexTable &t, ToolTurns *turns) { RemoveWordsBySize(t, WordSize::Large, 5, BodyTextOnly, turns); }},
    };
    // Every page loses words to each tool.
    QStringList texts;
    for (int p = 0; p < 50; ++p) texts << QStringLiteral("the cat and the hound %1 ran far and wide").arg(p);
    const IndexTable before = bodies(texts);
    const int pages = before.count();
    constexpr qint64 Every = 256;  // a turn for every page or two
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto port = test::freshToolState();
        auto pump = std::make_shared<test::CountingPump>();
        g().ports.events = pump;
        IndexTable expected = before;
        // The result of a run without turns is what the run with turns must also give.
        c.remove(expected, nullptr);
        ASSERT_NE(expected, before);

        // At each turn: how many pages hold their new text, and the bar last shown.
        struct Turn {
            int written, bar;
        };
        QList<Turn> seen;
        IndexTable t = before;
        ToolTurns turns(Every);
        int bar = 0;
        // Scales done over total to the bar's whole in 64-bit arithmetic, so the product cannot
        // overflow int.
        turns.progress = [&](int done, int total) { bar = int(qint64(done) * ToolTurns::BarWhole / total); };
        pump->onPump = [&](long long) {
            int written = 0;
            // A page counts as written once it differs from the table before the run; each
            // differing page adds one.
            for (int n = 1; n <= pages; ++n) written += t.page(n) != before.page(n);
            seen.append({written, bar});
        };
        c.remove(t, &turns);
        EXPECT_EQ(t, expected);
        int writing = 0, lastBar = 0;
        for (const Turn &turn : seen) {
            EXPECT_GE(turn.bar, lastBar) << "the bar never goes back";
            lastBar = turn.bar;
            if (turn.written == 0) {
                EXPECT_LE(turn.bar, WordPassPart) << "the pass leaves the rest of the bar to the writing";
            } else {
                // Once writing has begun, the bar is the pass's part plus the rest shared out by
                // pages written: with 25 of the 50 pages written it stands halfway between
                // WordPassPart and BarWhole.
                EXPECT_EQ(turn.bar, WordPassPart + (ToolTurns::BarWhole - WordPassPart) * turn.written / pages);
                if (turn.written < pages) ++writing;
            }
        }
        // Counts the turns where writing had begun but not yet ended.
        EXPECT_GE(writing, 5) << "events ran while pages were still being written";

        // Through the dialog, cancelled at the first turn of the writing.
        g().index = before;
        // Through AlterIndexesModel the run works on g().index, so that table is reset to the
        // untouched one first.
        AlterIndexesModel m(c.tool);
        m.turnEvery = Every;
        if (c.chars.isEmpty())
            m.stopList().load({"the", "and"});
        else
            m.setCharsText(c.chars);
        bar = 0;
        m.onProgress = [&](int done, int total) { bar = int(qint64(done) * ToolTurns::BarWhole / total); };
        long long cancelledAt = 0;
        pump->count = 0;
        pump->onPump = [&](long long turn) {
            // The first turn whose bar is past the pass's part is the first turn of the writing,
            // and only that turn cancels.
            if (bar > WordPassPart && !cancelledAt) {
                cancelledAt = turn;
                m.cancelRun();
            }
        };
        EXPECT_FALSE(m.pressApply());
        EXPECT_GT(cancelledAt, 0);
        // No turn follows the cancel, and g().index still holding the table from before shows that
        // the result was dropped.
        EXPECT_EQ(pump->count, cancelledAt) << "the writing stops at the turn it was cancelled at";
        EXPECT_EQ(g().index, before);
        EXPECT_TRUE(port->shown.isEmpty());
        pump->onPump = nullptr;
    }
}

// Repeats are found per page, keeping the first occurrence; saved counts each removed word's
// length plus one. "The cat saw the cat" without case drops "the" and "cat" at 4 each, 8 in all;
// with case it drops only the second "cat", 4. "end." differs from "end" because punctuation stays
// in the word.
TEST(DuplicateWords, KeepsFirstOccurrencePerPage) {
    test::freshToolState();
    const struct {
        QString body;
        bool caseSensitive;
        QString after;
        qint64 saved;
    } cases[] = {
        {"The cat saw the cat", false, "The cat saw", 8},
        {"The cat saw the cat", true, "The cat saw the", 4},
        {"Apple apple apple", true, "Apple apple", 6},
        {"Apple apple apple", false, "Apple", 12},
        {"end end. end", false, "end end.", 4},
        {"a  b  c", false, "a  b c", 1},  // the second empty word repeats the first
        {"one", false, "one", 0},
        {" no repeats here ", false, "no repeats here", 0},
    };
    for (const auto &c : cases) {
        IndexTable t = bodies({c.body});
        // Counting alone must leave the table as it was, since the removal after it on the same
        // table has to find the same number.
        EXPECT_EQ(SavedByDuplicates(t, c.caseSensitive), c.saved) << c.body.toStdString();
        EXPECT_EQ(RemoveDuplicates(t, c.caseSensitive), c.saved);
        EXPECT_EQ(t.page(1)[IndexTable::Content], c.after) << c.body.toStdString();
    }
}

// Only the body field loses repeats, and only within its page: page 1 keeps "u u", "T T" and "d d"
// outside its body, and page 2's "same same" loses its second word even though page 1 also holds
// "same".
TEST(DuplicateWords, PagesApartOtherFieldsUntouchedAndReports) {
    auto port = test::freshToolState();
    IndexTable t;
    t.append({"k1", "u u", "T T", "d d", "same word"});
    t.append({"k2", "v", "", "", "same same"});
    TestRemoveDuplicateWords(t, false);
    RemoveDuplicateWords(t, false);
    EXPECT_EQ(t.page(1), (IndexTable::Record{"k1", "u u", "T T", "d d", "same word"}));
    EXPECT_EQ(t.page(2)[IndexTable::Content], "same");

    IndexTable big = bodies({QString("w ").repeated(801)});  // 800 repeats: 1600 characters
    // 1600 characters are about 1.56 KB, and the report gives 2 KB.
    TestRemoveDuplicateWords(big, false);
    IndexTable none = bodies({"a b"});
    // A real run that finds no repeats says so instead of naming a size.
    RemoveDuplicateWords(none, false);
    EXPECT_EQ(port->texts(), QStringList({"Search engine would be reduced in size by < 1 KB",
                                          "Search engine was reduced in size by < 1 KB",
                                          "Search engine would be reduced in size by 2 KB",
                                          "No duplicate words were found."}));
}
