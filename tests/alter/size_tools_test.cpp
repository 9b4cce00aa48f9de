// The size tools: a maximum page size, a number of characters per page, and blanking fields.
#include "AlterDialogFakes.h"
#include "alter/AlterIndexes.h"
#include "alter/SizeTools.h"
#include "generator/SearchPage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::alter;
using namespace quill::altertest;

namespace {

struct ToolRun {
    IndexTable index;
    ToolInputs in;
    AlterHooks hooks;
    void operator()(void (*routine)(ToolContext &)) {
        ToolContext ctx{index, in, hooks};
        routine(ctx);
    }
};

IndexTable bodies(std::initializer_list<int> lengths) {
    IndexTable t;
    for (int n : lengths)
        t.append({"k", "u.html", "Title", "Desc", QString(n, QLatin1Char('x'))});
    return t;
}

}  // namespace

TEST(SizeTools, MaximumSizeLimit) {
    struct Case { int kb, base, pages, limit; };
    const Case cases[] = {
        {12, 7670, 10, 462},           // (12288 - 7670) / 10 = 461.8
        {7, 7670, 10, -50},            // below the base: no limit for the callers
        {8, 8187, 1, 5},
        {8, 8187, 2, 2},               // 2.5 goes to the even neighbour
        {8, 8188, 10, 0},              // 0.4 a page
        {2097152, 0, 1, 0},            // K x 1024 leaves 32 bits
        {2097151, -2147483647, 1, 0},  // the difference leaves 32 bits
        {100, 0, 0, 0},                // no pages
    };
    for (const Case &c : cases)
        EXPECT_EQ(maximumSizeLimit(c.kb, c.base, c.pages), c.limit) << c.kb << " " << c.base << " " << c.pages;
    EXPECT_EQ(charsPerPageSizeKB(300, 7670, 10), 10);
    EXPECT_EQ(charsPerPageSizeKB(200000000, 7670, 20), std::nullopt);
    EXPECT_EQ(charsPerPageSizeKB(2147000000, 483648, 1), std::nullopt);
}

TEST(SizeTools, MaximumSizeCutsBodiesToTheCommonLimit) {
    auto msgs = freshMessages();
    ToolRun run;
    // The removed page counts as a page in the division.
    run.index = bodies({1000, 2, 3});
    run.index.field(3, IndexTable::Key) = "(removed)";
    run.in.chars = "9";  // (9216 - 7000) / 3 = 738.67 -> 739
    run.in.baseSize = 7000;
    run.in.pageBytes = 10 * 1024;
    const IndexTable before = run.index;
    run(TestSpecifyMaximumSize);
    EXPECT_EQ(run.index, before);
    run(SpecifyMaximumSize);
    EXPECT_EQ(run.index.field(1, IndexTable::Content).size(), 739);
    EXPECT_EQ(run.index.field(2, IndexTable::Content).size(), 2);
    EXPECT_EQ(run.index.field(1, IndexTable::Title), "Title");
    // 261 characters are 0 KB.
    EXPECT_EQ(msgs->texts(), (QStringList{"Search engine would be reduced by 0 KB to 10 KB",
                                        "Search engine was reduced by 0 KB to 10 KB"}));
    EXPECT_EQ(msgs->titles().at(0), "Quillmaze");
    EXPECT_EQ(msgs->icons().at(0), MessagePort::Icon::Information);

    // A size that gives no limit still reports, with 0 KB and nothing cut.
    msgs->shown.clear();
    run.in.chars = "1";
    run.in.pageBytes = -1;
    run(SpecifyMaximumSize);
    EXPECT_EQ(msgs->texts(), QStringList{"Search engine was reduced by 0 KB"});
    EXPECT_EQ(run.index.field(1, IndexTable::Content).size(), 739);
}

// The size after the cut is told only when a page exists to start from and the figure is one a
// page can have: before any page was generated the current size is -1.
TEST(SizeTools, ReportsTellOnlySizesThatExist) {
    struct Case {
        qint64 pageKB;
        int bodyChars;
        const char *report;
    };
    const Case cases[] = {
        {-1, 7968 * 1024, "Search engine would be reduced by 7968 KB"},
        {-1, 0, "Search engine would be reduced by 0 KB"},
        {40, 3 * 1024, "Search engine would be reduced by 3 KB to 37 KB"},
        {3, 3 * 1024, "Search engine would be reduced by 3 KB to 0 KB"},
        {2, 3 * 1024, "Search engine would be reduced by 3 KB"},  // a page older than the indexes
    };
    for (const Case &c : cases) {
        auto msgs = freshMessages();
        ToolRun run;
        run.index = bodies({c.bodyChars});
        run.in.pageBytes = c.pageKB < 0 ? -1 : c.pageKB * 1024;
        run.in.fields = BodyTextOnly;
        run(TestRemoveAllText);
        EXPECT_EQ(msgs->texts(), QStringList{c.report}) << c.pageKB << " " << c.bodyChars;
    }
}

TEST(SizeTools, CharsPerPageCutsLongerBodiesOnly) {
    auto msgs = freshMessages();
    ToolRun run;
    run.index = bodies({3000, 300, 301, 0});
    run.in.chars = "300";
    run.in.pageBytes = 5 * 1024;
    run(TestSpecifyNumberOfCharacters);
    EXPECT_EQ(run.index.field(1, IndexTable::Content).size(), 3000);
    run(SpecifyNumberOfCharacters);
    // 2700 + 1 characters: 3 KB (2.64)
    EXPECT_EQ(msgs->texts(), (QStringList{"Search engine would be reduced by 3 KB to 2 KB",
                                        "Search engine was reduced by 3 KB to 2 KB"}));
    EXPECT_EQ(run.index.field(1, IndexTable::Content).size(), 300);
    EXPECT_EQ(run.index.field(2, IndexTable::Content).size(), 300);
    EXPECT_EQ(run.index.field(3, IndexTable::Content).size(), 300);
    EXPECT_EQ(run.index.field(4, IndexTable::Content), "");

    // 0 (or no number) does nothing and shows nothing.
    msgs->shown.clear();
    for (const char *text : {"0", ""}) {
        run.in.chars = text;
        run(SpecifyNumberOfCharacters);
        run(TestSpecifyNumberOfCharacters);
    }
    EXPECT_TRUE(msgs->texts().isEmpty());
}

TEST(SizeTools, CutsKeepWholeCharacters) {
    // Tool 2 keeps 3 units: the emoji and the combining accent would be split there.
    const QString emoji = QString::fromUtf8("xy\xF0\x9F\x98\x80zz");
    const QString accent = QString::fromUtf8("cae\xCC\x81zz");
    for (const auto &[body, kept] : {std::pair{emoji, QStringLiteral("xy")}, std::pair{accent, QStringLiteral("ca")}}) {
        auto msgs = freshMessages();
        ToolRun run;
        run.index.append({"k", "u.html", "Title", "Desc", body});
        run.in.chars = "3";
        run(SpecifyNumberOfCharacters);
        EXPECT_EQ(run.index.field(1, IndexTable::Content), kept);
    }
    // Tool 1 shares the cut: (1 KB - 1019) over one page leaves 5 units, inside the emoji.
    auto msgs = freshMessages();
    ToolRun run;
    run.index.append({"k", "u.html", "Title", "Desc", QStringLiteral("abcd") + emoji.mid(2)});
    run.in.chars = "1";
    run.in.baseSize = 1019;
    run(SpecifyMaximumSize);
    EXPECT_EQ(run.index.field(1, IndexTable::Content), "abcd");
}

TEST(SizeTools, RemoveAllTextBlanksTheTickedFields) {
    auto msgs = freshMessages();
    ToolRun run;
    run.index.append({"k", "a.html", "Title", "Description", QString(2000, 'x')});
    run.index.append({"(removed)", "", "", "", ""});
    run.in.pageBytes = 3 * 1024;

    run.in.fields = {true, false, false, false};  // URL alone: this tool never reads it
    run(RemoveAllText);
    EXPECT_EQ(run.index.field(1, IndexTable::Url), "a.html");
    EXPECT_EQ(run.index.field(1, IndexTable::Content).size(), 2000);

    run.in.fields = {false, true, false, true};
    run(TestRemoveAllText);
    run(RemoveAllText);
    const IndexTable::Record first{"k", "a.html", "", "Description", " "};
    const IndexTable::Record removed{"(removed)", "", "", "", " "};
    EXPECT_EQ(run.index.page(1), first);
    EXPECT_EQ(run.index.page(2), removed);
    EXPECT_EQ(msgs->texts(), (QStringList{"Search engine was reduced by 0 KB to 3 KB",
                                        "Search engine would be reduced by 2 KB to 1 KB",
                                        "Search engine was reduced by 2 KB to 1 KB"}));
}

namespace {

// Pages of body text in the stored form: `words` of body each, titles and addresses of some
// length, as a crawl leaves them.
IndexTable sitePages(int pages, int words, const QString &word, const QString &title) {
    IndexTable t;
    for (int p = 1; p <= pages; ++p) {
        QString body;
        for (int w = 0; w < words; ++w) body += word + QString::number((p * 31 + w) % 997) + u' ';
        t.append({QStringLiteral("page%1").arg(p), QStringLiteral("http://docs.example.test/library/section-%1/page.html").arg(p),
                  title + QString::number(p), QStringLiteral("What page %1 of the manual is about &quot;in short&quot;").arg(p),
                  body});
    }
    return t;
}

// The page as the window writes it once the page is built again after an apply: its bytes.
qint64 writtenPageBytes(const QTemporaryDir &dir) {
    g().flags.engineStale = true;
    EXPECT_TRUE(script::BuildSearchPage());
    g().flags.engineStale = false;
    const QString path = dir.filePath("search.html");
    EXPECT_TRUE(script::SaveBuiltPage(path, u"\r\n"));
    return QFileInfo(path).size();
}

// "to N KB" at the end of a report.
int reportedKB(const QString &report) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" to (\\d+) KB$")).match(report);
    EXPECT_TRUE(m.hasMatch()) << report.toStdString();
    return m.captured(1).toInt();
}

}  // namespace

// The maximum size is the size of the page as it is written, whatever the pages hold (text that
// takes several bytes a character, titles and addresses longer than the estimate counts on, names
// drawn from an encryption word) and whether a page was built before the dialog opened: the
// written page is at most the target, and the size the reports and the estimates announce is
// the size written.
TEST(SizeTools, TheWrittenPageKeepsWithinTheMaximumSizeAndIsTheSizeAnnounced) {
    struct Case {
        const char *name;
        IndexTable index;
        QString encryptionWord;  // empty: the default
        bool builtBefore;        // the dialog opens over the page built from these pages
        double share;            // the target as a share of the page's full size
    };
    const Case cases[] = {
        {"manual", sitePages(120, 400, "keyword", "The Python Tutorial: section "), {}, true, 0.5},
        {"manual, no page yet", sitePages(120, 400, "keyword", "The Python Tutorial: section "), {}, false, 0.8},
        {"CJK text", sitePages(40, 300, QString::fromUtf8("\xe6\x96\x87\xe6\x9b\xb8"), "Title "), {}, true, 0.6},
        {"long titles, few words", sitePages(300, 20, "w", QString(180, 'T')), {}, true, 0.9},
        {"random names", sitePages(60, 300, "word", "T"), "quillmazesecret", true, 0.7},
        {"fits whole", sitePages(10, 50, "word", "T"), {}, true, 1.5},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto msgs = freshMessages();
        g().index = c.index;
        if (!c.encryptionWord.isEmpty()) {
            g().advanced[AdvancedSettings::EncryptScript] = "Yes";
            g().advanced[AdvancedSettings::EncryptionWord] = c.encryptionWord;
        }
        const qint64 full = writtenPageBytes(dir);
        const int targetKB = int(double(full) * c.share / 1024);
        if (!c.builtBefore) {
            g().engineText.clear();
            g().flags.engineStale = true;
        }

        // Tool 2 announces the size of the page that keeps so many characters a page.
        {
            AlterIndexesModel chars(ToolCharsPerPage);
            chars.setCharsText("1000");
            const QString announced = chars.maximumText;
            ASSERT_TRUE(chars.pressApply());
            const qint64 written = writtenPageBytes(dir);
            EXPECT_EQ(announced, QStringLiteral("Maximum search.html size will be %1 KB").arg(CharsToKB(written)));
            ASSERT_EQ(msgs->texts().size(), 1);
            EXPECT_EQ(reportedKB(msgs->texts().last()), CharsToKB(written));
        }
        msgs->shown.clear();
        g().index = c.index;
        if (!c.builtBefore) {
            g().engineText.clear();
            g().flags.engineStale = true;
        } else {
            writtenPageBytes(dir);
        }

        AlterIndexesModel m(ToolMaximumSize);
        m.setCharsText(QString::number(targetKB));
        EXPECT_TRUE(m.maximumText.startsWith("Up to ")) << m.maximumText.toStdString();
        m.pressTest();
        EXPECT_EQ(g().index, c.index) << "the Test changed the pages";
        ASSERT_TRUE(m.pressApply());
        const qint64 written = writtenPageBytes(dir);
        EXPECT_LE(written, qint64(targetKB) * 1024) << "full page " << full << " bytes";
        if (c.share > 1) {
            EXPECT_EQ(g().index, c.index);
            EXPECT_EQ(written, full);
        } else {
            // The cut goes no deeper than the target asks: the page comes close to it.
            EXPECT_GT(written, qint64(targetKB) * 1024 * 9 / 10);
        }
        ASSERT_EQ(msgs->texts().size(), 2) << msgs->texts().join('|').toStdString();
        EXPECT_TRUE(msgs->texts()[0].startsWith("Search engine would be reduced by "));
        EXPECT_EQ(reportedKB(msgs->texts()[0]), CharsToKB(written));
        EXPECT_EQ(reportedKB(msgs->texts()[1]), CharsToKB(written));
    }
}
