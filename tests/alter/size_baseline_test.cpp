#include "ToolTestSupport.h"
#include "alter/SizeBaseline.h"
#include "alter/ToolReports.h"
#include "generator/SearchPage.h"
#include "settings/Startup.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

using namespace quill;
using namespace quill::alter;

TEST(SizeBaseline, CharsToKBRoundsHalvesToEven) {
    const std::pair<qint64, int> cases[] = {
        {0, 0}, {512, 0}, {513, 1}, {1535, 1}, {1536, 2}, {2560, 2}, {3584, 4},
        {-512, 0}, {-1536, -2}, {-2048, -2}, {qint64(INT32_MAX) * 2, 4194304},
    };
    for (const auto &[chars, kb] : cases) EXPECT_EQ(CharsToKB(chars), kb) << chars;
    EXPECT_EQ(OccurrencesToKB(-1, 2048), -2);
    EXPECT_EQ(KBText(0), "< 1 KB");
    EXPECT_EQ(KBText(-3), "-3 KB");
}

// The estimate is held against the page the generator actually builds from the same index
// without bodies: never above it and not far below, for few and many pages and for each kind of
// word the script names are made from, and it grows as the page grows with each page's fields
// and with each character of the word.
TEST(SizeBaseline, EstimatesThePageActuallyBuilt) {
    struct Built {
        qint64 chars;
        qint32 estimate;
    };
    const auto build = [](int pages, const QString &word, bool removedPage = false) {
        resetGlobals();
        startup::SetDefaultAdvancedSettings();
        g().advanced[42] = word;
        for (int i = 1; i <= pages; ++i)
            g().index.append({QStringLiteral("Page %1").arg(i), QStringLiteral("http://site.example/p%1.html").arg(i),
                              QStringLiteral("Title %1").arg(i), QStringLiteral("About page %1").arg(i), QString()});
        if (removedPage) g().index.append({"(removed)", {}, {}, {}, {}});
        script::BuildSearchPage();
        return Built{g().engineText.size(), CalculateBaseSize(g().index, word, {}).baseSize};
    };
    const auto near = [](qint64 estimate, qint64 chars) {
        return estimate <= chars && estimate >= chars * 8 / 10;
    };
    const QString words[] = {"<default>", "",  "abcdefg",        "abcdefgh",       "abcdefghijkl",
                             "12345678",  "abc-defgh", QString(32, 'w'), QString(33, 'w'), QString(100, 'w')};
    for (const QString &word : words)
        for (const int pages : {1, 10, 60}) {
            const Built b = build(pages, word);
            EXPECT_TRUE(near(b.estimate, b.chars)) << word.size() << " characters, " << pages << " pages: estimate "
                                                   << b.estimate << " for " << b.chars;
        }
    const Built one = build(1, "<default>");
    const Built many = build(60, "<default>");
    EXPECT_TRUE(near(many.estimate - one.estimate, many.chars - one.chars))
        << many.estimate - one.estimate << " for " << many.chars - one.chars;
    const Built removed = build(1, "<default>", true);
    EXPECT_TRUE(near(removed.estimate, removed.chars)) << "a removed page: " << removed.estimate << " for " << removed.chars;
    const Built longWord = build(1, QString(32, 'w'));
    EXPECT_TRUE(near(longWord.estimate - one.estimate, longWord.chars - one.chars))
        << longWord.estimate - one.estimate << " for " << longWord.chars - one.chars;
    // Words the script cannot use name nothing new: the page and the estimate stay as with none.
    for (const QString &unused : {QString(), QStringLiteral("abcdefg"), QStringLiteral("12345678"),
                                  QStringLiteral("abc-defgh"), QString(33, 'w'), QString(100, 'w')}) {
        const Built b = build(1, unused);
        EXPECT_EQ(b.chars, one.chars) << unused.size();
        EXPECT_EQ(b.estimate, one.estimate) << unused.size();
    }
}

// The page's size is its bytes as Save writes them (UTF-8 and a line end), not its characters:
// a page of Chinese text takes three bytes a character.
TEST(SizeBaseline, CurrentSizeIsTheLastPageAsWritten) {
    EXPECT_EQ(CalculateBaseSize({}, "<default>", std::nullopt).pageBytes, -1);
    EXPECT_EQ(CalculateBaseSize({}, "<default>", 70000).pageBytes, 70000);

    // From the program-wide data: the index, the word and the page built last.
    resetGlobals();
    startup::SetDefaultAdvancedSettings();
    EXPECT_EQ(CalculateBaseSize().pageBytes, -1);  // no page built yet
    g().index.append({"k", "abc", "", "", QString(20000, QChar(0x4E2D))});
    script::BuildSearchPage();
    const SizeBaseline b = CalculateBaseSize();
    EXPECT_EQ(b.baseSize, CalculateBaseSize(g().index, g().advanced[42], {}).baseSize);
    QTemporaryDir dir;
    ASSERT_TRUE(script::SaveBuiltPage(dir.filePath("search.html"), u"\r\n"));
    EXPECT_EQ(b.pageBytes, QFileInfo(dir.filePath("search.html")).size());
    EXPECT_GT(b.pageBytes, g().engineText.size() + 2 * 20000);
}
