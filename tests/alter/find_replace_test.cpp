/*
 * Exercises the find-and-replace routines: TestFindAndReplace only reports, FindAndReplace changes
 * the table and reports, while CountFindHits and ReplaceAll return their counts directly. Each
 * test calls freshToolState first, which resets the globals and routes messages to a recording
 * port whose texts are compared. Matching ignores case, counting takes overlapping hits while
 * replacing takes them left to right without overlap, only ticked fields change, and sizes are
 * reported in KB; a seeded random run checks the single pass against a plain search-again loop.
 */
#include "ToolTestSupport.h"
#include "alter/FindReplace.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using quill::test::bodies;

namespace {

// Defaults to the body alone, so most cases touch only the content field.
FindReplaceInput input(const QString &find, const QString &replacement,
                       FieldChoice fields = BodyTextOnly) {
    return {find, replacement, fields};
}

}  // namespace

TEST(FindReplace, TestCountsOverlapsApplyReplacesLeftToRight) {
    auto port = test::freshToolState();
    IndexTable t = bodies({"aaaa"});
    // On "aaaa" the count finds "aa" at positions 0, 1 and 2, hence 3, but replacing takes 0 then
    // 2, giving "bb" and reporting 2.
    TestFindAndReplace(t, input("aa", "b"));
    EXPECT_EQ(t.page(1)[IndexTable::Content], "aaaa");
    FindAndReplace(t, input("aa", "b"));
    EXPECT_EQ(t.page(1)[IndexTable::Content], "bb");
    EXPECT_EQ(port->texts(), QStringList({"Found 3 occurrence(s), search engine changed by < 1 KB",
                                          "Removed 2 occurrence(s) totalling < 1 KB"}));
    EXPECT_EQ(port->shown[0].title, "Quillmaze");
    EXPECT_EQ(port->shown[0].icon, MessagePort::Icon::Information);
}

// In the colour case the replacement holds the find text; since the scan resumes after inserted
// text the result is two replacements, not an endless loop.
TEST(FindReplace, MatchesWithoutCaseAndNeverRescansInsertedText) {
    test::freshToolState();
    const struct {
        QString body, find, replacement, expected;
        qint64 count;
    } cases[] = {
        {"A page, PAGE and Page.", "page", "Pages", "A Pages, Pages and Pages.", 3},
        {"colour COLOUR", "colour", "Colour colour", "Colour colour Colour colour", 2},
        {"x.x.x", ".", "", "xxx", 2},
        {"nothing here", "zzz", "y", "nothing here", 0},
    };
    for (const auto &c : cases) {
        IndexTable t = bodies({c.body});
        EXPECT_EQ(ReplaceAll(t, input(c.find, c.replacement)), c.count) << c.body.toStdString();
        EXPECT_EQ(t.page(1)[IndexTable::Content], c.expected);
    }
}

// The hits are 5: page 1's address and its two body words, page 3's address and its upper-case
// body; the key, title and description keep their "cat", and the empty removed page adds nothing.
TEST(FindReplace, OnlyTickedFieldsAcrossAllPagesKeyUntouched) {
    test::freshToolState();
    IndexTable t;
    t.append({"cat key", "cat.html", "Cat", "a cat", "cat cat"});
    t.append({"(removed)", {}, {}, {}, {}});
    t.append({"k3", "x/cat", "none", "", "CAT"});
    const FieldChoice urlAndBody{true, false, false, true};
    EXPECT_EQ(CountFindHits(t, input("cat", "dog", urlAndBody)), 5);
    EXPECT_EQ(ReplaceAll(t, input("cat", "dog", urlAndBody)), 5);
    EXPECT_EQ(t.page(1), (IndexTable::Record{"cat key", "dog.html", "Cat", "a cat", "dog dog"}));
    EXPECT_EQ(t.page(2), (IndexTable::Record{"(removed)", {}, {}, {}, {}}));
    EXPECT_EQ(t.page(3)[IndexTable::Url], "x/dog");
    EXPECT_EQ(CountFindHits(t, input("cat", "dog", FieldChoice{})), 0);
}

// The change is occurrences times the length difference: 512 x 1 shows "< 1 KB", 1536 x 1 shows 2
// KB, 2048 x -1 shows -2 KB, and equal lengths show "< 1 KB".
TEST(FindReplace, SizeTexts) {
    const struct {
        int occurrences;
        QString find, replacement, test;
    } cases[] = {
        // 2048 times one character less: -2048 characters, -2 KB.
        {2048, "abcde", "abcd", "Found 2048 occurrence(s), search engine changed by -2 KB"},
        {512, "ab", "abc", "Found 512 occurrence(s), search engine changed by < 1 KB"},
        {1536, "ab", "abc", "Found 1536 occurrence(s), search engine changed by 2 KB"},
        {10, "ab", "xy", "Found 10 occurrence(s), search engine changed by < 1 KB"},
    };
    for (const auto &c : cases) {
        auto port = test::freshToolState();
        QString body;
        // The trailing blank keeps repeated finds from running together into extra hits.
        for (int i = 0; i < c.occurrences; ++i) body += c.find + ' ';
        IndexTable t = bodies({body});
        TestFindAndReplace(t, input(c.find, c.replacement));
        EXPECT_EQ(port->texts(), QStringList{c.test});
    }
}

// An empty find shows no message at all, whereas a find with no hits shows one message for each
// call.
TEST(FindReplace, EmptyFindDoesNothingAndNoHitsReportsUnaltered) {
    auto port = test::freshToolState();
    IndexTable t = bodies({"text"});
    TestFindAndReplace(t, input("", "x"));
    FindAndReplace(t, input("", "x"));
    EXPECT_TRUE(port->shown.isEmpty());
    TestFindAndReplace(t, input("zz", "x"));
    FindAndReplace(t, input("zz", "x"));
    EXPECT_EQ(port->texts(), QStringList({"No occurrences found.",
                                          "No occurrences found. Indexes were unaltered."}));
    EXPECT_EQ(t.page(1)[IndexTable::Content], "text");
}

TEST(FindReplace, OnePassAgreesWithSearchingAgainAfterEachReplacement) {
    // The counts and replacements of a search that starts again after every hit (the plain
    // definition), over random texts of letters that differ only in case, also accented ones.
    test::freshToolState();
    const QString letters = QString::fromUtf8("abAB\xC3\xA9\xC3\x89");
    quint32 seed = 2024;
    // A fixed seed makes every run produce the same 2000 cases; each draw takes the generator's
    // upper bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 2000; ++round) {
        QString body, find, replacement;
        for (int i = int(next() % 24); i > 0; --i) body += letters[int(next() % 6)];
        for (int i = 1 + int(next() % 3); i > 0; --i) find += letters[int(next() % 6)];
        for (int i = int(next() % 3); i > 0; --i) replacement += letters[int(next() % 6)];
        qint64 hits = 0, replaced = 0;
        // Stepping on by one from each hit counts overlapping matches, which is what CountFindHits
        // must agree with.
        for (qsizetype at = body.indexOf(find, 0, Qt::CaseInsensitive); at >= 0;
             at = body.indexOf(find, at + 1, Qt::CaseInsensitive))
            ++hits;
        QString expected = body;
        // Resuming at at plus the replacement's length skips the inserted text; with an empty
        // replacement it resumes at the same position.
        for (qsizetype at = expected.indexOf(find, 0, Qt::CaseInsensitive); at >= 0;
             at = expected.indexOf(find, at + replacement.size(), Qt::CaseInsensitive)) {
            expected.replace(at, find.size(), replacement);
            ++replaced;
        }
        const std::string trace = (body + " / " + find + " / " + replacement).toStdString();
        IndexTable t = bodies({body});
        EXPECT_EQ(CountFindHits(t, input(find, replacement)), hits) << trace;
        EXPECT_EQ(ReplaceAll(t, input(find, replacement)), replaced) << trace;
        EXPECT_EQ(t.page(1)[IndexTable::Content], expected) << trace;
    }
}
