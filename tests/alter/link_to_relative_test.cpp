// The converter of local absolute page addresses into relative ones.
#include "AlterDialogFakes.h"
#include "alter/LinkToRelative.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using namespace quill::altertest;

namespace {

// Every record gets the same title "k", because only the addresses matter in these tests.
IndexTable pages(const QStringList &urls) {
    IndexTable t;
    for (const QString &u : urls) t.append({"k", u, "T", "D", "C"});
    return t;
}

// Collects the converted column of the preview rows, in row order.
QStringList converted(const LinkConverterModel &m) {
    QStringList out;
    for (const auto &r : m.rows()) out << r.converted;
    return out;
}

}  // namespace

TEST(LinkToRelative, LevelsMoveTheSplitThroughTheExample) {
    freshMessages();
    IndexTable t = pages({"http://x.org/", "file:///C|/site/docs/b.html", "file:///C|/site/a.html",
                          "File:///C|/site/c.html", "file", "file:///D|/other/d.html"});
    LinkConverterModel m(t);
    // Only three addresses become rows. The http address, the capitalised "File:" one and the bare
    // "file" are left out.
    EXPECT_EQ(m.rows().size(), 3);
    EXPECT_EQ(m.exampleUrl(), "file:///C|/site/a.html");  // fewest "/"; an earlier tie would win
    EXPECT_EQ(m.maxLevel(), 1);
    EXPECT_EQ(m.absoluteSection(), "file:///C|/");
    EXPECT_EQ(m.rest(), "site/a.html");
    // Another drive does not begin with the absolute section and keeps its address.
    EXPECT_EQ(converted(m), (QStringList{"site/docs/b.html", "site/a.html", "file:///D|/other/d.html"}));

    // Each press moves the split one folder deeper. Rows are rebuilt by taking away the new
    // absolute section wherever an address begins with it.
    m.pressRight();
    EXPECT_EQ(m.absoluteSection(), "file:///C|/site/");
    EXPECT_EQ(converted(m), (QStringList{"docs/b.html", "a.html", "file:///D|/other/d.html"}));
    EXPECT_FALSE(m.rightEnabled);
    EXPECT_TRUE(m.leftEnabled);
    // Pressing right at the top level, or left at level 0, leaves the level unchanged.
    m.pressRight();  // at the highest level
    EXPECT_EQ(m.level(), 1);
    m.pressLeft();
    m.pressLeft();  // at level 0
    EXPECT_EQ(m.level(), 0);
    EXPECT_FALSE(m.leftEnabled);
    EXPECT_TRUE(m.rightEnabled);
}

TEST(LinkToRelative, TiesGoToTheLowerPageAndBackslashesSplitToo) {
    freshMessages();
    IndexTable t = pages({"file:///C|/b/x.html", "file:///C|/a/y.html"});
    EXPECT_EQ(LinkConverterModel(t).exampleUrl(), "file:///C|/b/x.html");
    EXPECT_EQ(LinkConverterModel::splitPoint("file:///C:\\web\\a.html", 0), 11);
    EXPECT_EQ(LinkConverterModel::splitPoint("file:///C:\\web\\a.html", 1), 15);
    EXPECT_EQ(LinkConverterModel::splitPoint("file:///ab", 0), 10);  // no split point: all of it
}

TEST(LinkToRelative, OkWritesTheAddressesAndCountsEveryRow) {
    auto msgs = freshMessages();
    IndexTable t = pages({"file:///home/me/site/a.html", "http://x.org/b.html",
                          "file:///home/me/site/sub/c.html", "file:///home/d.html",
                          "file:///srv/e.html"});
    const IndexTable before = t;
    {
        // The model is destroyed without pressOk, which is how Cancel is modelled.
        LinkConverterModel cancelled(t);
        cancelled.pressRight();
    }
    EXPECT_EQ(t, before);  // Cancel: nothing is written

    LinkConverterModel m(t);
    m.pressRight();  // the example file:///home/d.html has 4 "/": level 0 is the only level
    EXPECT_EQ(m.level(), 0);
    EXPECT_EQ(m.absoluteSection(), "file:///home/");
    // The row of another folder keeps its address and still counts.
    EXPECT_EQ(m.pressOk(), 4);
    EXPECT_EQ(t.field(1, IndexTable::Url), "me/site/a.html");
    EXPECT_EQ(t.field(2, IndexTable::Url), "http://x.org/b.html");
    EXPECT_EQ(t.field(3, IndexTable::Url), "me/site/sub/c.html");
    EXPECT_EQ(t.field(4, IndexTable::Url), "d.html");
    EXPECT_EQ(t.field(5, IndexTable::Url), "file:///srv/e.html");
    EXPECT_EQ(t.field(1, IndexTable::Title), "T");
    EXPECT_EQ(msgs->texts(), QStringList{"4 link(s) were converted."});
}

TEST(LinkToRelative, NoAddressIsLeftEmpty) {
    freshMessages();
    // The first address equals the level 1 absolute section, so taking that section away would
    // leave it empty.
    IndexTable t = pages({"file:///C|/site/", "file:///C|/site/a.html"});
    LinkConverterModel m(t);
    m.pressRight();
    EXPECT_EQ(m.absoluteSection(), "file:///C|/site/");
    m.pressOk();
    EXPECT_EQ(t.field(1, IndexTable::Url), "file:///C|/site/");
    EXPECT_EQ(t.field(2, IndexTable::Url), "a.html");
}
