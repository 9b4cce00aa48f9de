// The Remove Text Phrase tool.
#include "AlterDialogFakes.h"
#include "alter/RemovePhrase.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using namespace quill::altertest;

namespace {

// Builds a one-page index with only the body filled. Rows are numbered from 1, and the body is the
// fifth field, read back as IndexTable::Content.
IndexTable oneBody(const QString &body) {
    IndexTable t;
    t.append({"k", "a.html", "", "", body});
    return t;
}

}  // namespace

// CountPhrase counts overlapping matches, so "aaaa" holds "aa" at positions 0, 1 and 2 for a count
// of 3. Removal takes the match out and looks again, so "aabb" first loses "ab" at 1, and the "ab"
// formed at the join goes too: 2 removed, "" left. Matching ignores case, as "The theme of THE"
// shows.
TEST(RemovePhrase, CountsOverlapsAndRemovesWhatFormsAtTheJoin) {
    struct Case { const char *body, *phrase; qint64 counted, removed; const char *after; };
    const Case cases[] = {
        {"aaaa", "aa", 3, 2, ""},
        {"aabb", "ab", 1, 2, ""},
        {"The theme of THE", "the", 3, 3, " me of "},
        {"salt and pepper", "and ", 1, 1, "salt pepper"},
        {"abcx", "x", 1, 1, "abc"},
        {"nothing here", "zz", 0, 0, "nothing here"},
        {"", "a", 0, 0, ""},
    };
    // The fourth flag ticks the body alone; the next test shows the first flag is the URL.
    const FieldChoice body{false, false, false, true};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        IndexTable t = oneBody(c.body);
        // Counting comes first because RemovePhraseFrom changes t in place and returns how many it
        // took out.
        EXPECT_EQ(CountPhrase(t, c.phrase, body), c.counted);
        EXPECT_EQ(RemovePhraseFrom(t, c.phrase, body), c.removed);
        EXPECT_EQ(t.field(1, IndexTable::Content), QString::fromUtf8(c.after));
    }
}

// Row 2 is a removed page with empty fields. Row 3 keeps its number, so it is still read as
// field(3, ...).
TEST(RemovePhrase, OnlyTheTickedFieldsOfEveryPage) {
    IndexTable t;
    t.append({"k", "http://x.org/news/a.html", "News today", "news", "Old news"});
    t.append({"(removed)", "", "", "", ""});
    t.append({"k", "http://x.org/b.html", "b", "", "No NEWS"});
    EXPECT_EQ(CountPhrase(t, "news", {false, true, false, false}), 1);
    // The 3 are the URL of row 1 and the bodies of rows 1 and 3 ("NEWS" matches regardless of
    // case). Title and description keep their text because they are not ticked.
    EXPECT_EQ(RemovePhraseFrom(t, "news", {true, false, false, true}), 3);
    EXPECT_EQ(t.field(1, IndexTable::Url), "http://x.org//a.html");
    EXPECT_EQ(t.field(1, IndexTable::Title), "News today");
    EXPECT_EQ(t.field(1, IndexTable::Description), "news");
    EXPECT_EQ(t.field(1, IndexTable::Content), "Old ");
    EXPECT_EQ(t.field(3, IndexTable::Content), "No ");
}

// The size is occurrences times the phrase length, rounded to KB. 300 x 3 = 900 gives 0.88, so 1
// KB. 100 x 3 = 300 rounds to 0, shown as "< 1 KB". 512 x 3 = 1536 is 1.5 and goes to the even 2.
TEST(RemovePhrase, Reports) {
    auto msgs = freshMessages();
    AlterHooks hooks;
    ToolInputs in;
    struct Case { int occurrences; const char *test, *apply; };
    const Case cases[] = {
        {300, "Found 300 occurrence(s) totalling 1 KB", "Removed 300 occurrence(s) totalling 1 KB"},
        {100, "Found 100 occurrence(s) totalling < 1 KB", "Removed 100 occurrence(s) totalling < 1 KB"},
        {512, "Found 512 occurrence(s) totalling 2 KB", "Removed 512 occurrence(s) totalling 2 KB"},
        {0, "No occurrences found.", "No occurrences found. Indexes were unaltered."},
    };
    for (const Case &c : cases) {
        msgs->shown.clear();
        // Each "abc " loses only "abc", so one blank per occurrence stays before the final "x".
        IndexTable t = oneBody(QString("abc ").repeated(c.occurrences) + "x");
        in.remove = "abc";
        ToolContext ctx{t, in, hooks};
        TestRemoveTextPhrase(ctx);
        RemoveTextPhrase(ctx);
        EXPECT_EQ(msgs->texts(), (QStringList{c.test, c.apply}));
        EXPECT_EQ(t.field(1, IndexTable::Content), QString(" ").repeated(c.occurrences) + "x");
    }
    // Only the last message's title and icon are checked.
    EXPECT_EQ(msgs->titles().last(), "Quillmaze");
    EXPECT_EQ(msgs->icons().last(), MessagePort::Icon::Information);
}

TEST(RemovePhrase, RemovalMatchesSearchingAgainFromTheStart) {
    // The removal resumes its search just before the join; searching again from the first
    // character, as the tool is defined, must give the same text and count.
    auto naive = [](QString s, const QString &phrase, qint64 &count) {
        // Each pass restarts at index 0, so a match formed at a join is always found. This is slow
        // but plainly right.
        for (qsizetype pos = s.indexOf(phrase, 0, Qt::CaseInsensitive); pos >= 0;
             pos = s.indexOf(phrase, 0, Qt::CaseInsensitive)) {
            ++count;
            s.remove(pos, phrase.size());
        }
        return s;
    };
    // Two letters in both cases make case-blind matches and joins frequent. Bodies run 0 to 23
    // characters and phrases 1 to 3.
    const QString letters = "abAB";
    quint32 seed = 12345;
    // A linear congruential generator with a fixed seed runs the same 2000 inputs every time. The
    // shift keeps its higher bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 2000; ++round) {
        QString body, phrase;
        for (int i = int(next() % 24); i > 0; --i) body += letters[int(next() % 4)];
        for (int i = 1 + int(next() % 3); i > 0; --i) phrase += letters[int(next() % 4)];
        IndexTable t = oneBody(body);
        qint64 expectedCount = 0, found = 0;
        const QString expected = naive(body, phrase, expectedCount);
        // Stepping by pos + 1 counts overlapping matches, the figure CountPhrase is held to. This
        // differs from the removal count.
        for (qsizetype pos = body.indexOf(phrase, 0, Qt::CaseInsensitive); pos >= 0;
             pos = body.indexOf(phrase, pos + 1, Qt::CaseInsensitive))
            ++found;
        EXPECT_EQ(CountPhrase(t, phrase, {false, false, false, true}), found) << body.toStdString() << " " << phrase.toStdString();
        EXPECT_EQ(RemovePhraseFrom(t, phrase, {false, false, false, true}), expectedCount) << body.toStdString() << " " << phrase.toStdString();
        EXPECT_EQ(t.field(1, IndexTable::Content), expected) << body.toStdString() << " " << phrase.toStdString();
    }
}
