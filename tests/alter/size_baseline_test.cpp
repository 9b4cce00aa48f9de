#include "ToolTestSupport.h"
#include "alter/SizeBaseline.h"
#include "alter/ToolReports.h"

#include <gtest/gtest.h>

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

TEST(SizeBaseline, SumsPageTermsFixedTermsAndWordTerm) {
    IndexTable t;
    t.append({"k", QString(20, 'u'), QString(10, 't'), QString(30, 'd'), QString(50000, 'c')});
    t.append({"(removed)", {}, {}, {}, {}});
    EXPECT_EQ(CalculateBaseSize(t, "<default>", {}).baseSize, 7770);

    const int withoutWord = 7770 - 1683;
    const std::pair<QString, int> words[] = {
        {"", 3}, {"1234567", 3}, {"12345678", 8}, {"123456789012", 12}, {QString(32, 'w'), 32},
        // A word too long to make names with leaves the program's own names, as in the page.
        {QString(33, 'w'), 3},
    };
    for (const auto &[word, b] : words)
        EXPECT_EQ(CalculateBaseSize(t, word, {}).baseSize, withoutWord + 561 * b) << b;
}

TEST(SizeBaseline, CurrentSizeFromTheLastPage) {
    const std::pair<int, int> cases[] = {{0, -1}, {512, -1}, {513, 0}, {1536, 1}, {2560, 1}, {10240, 9}};
    for (const auto &[length, kb] : cases)
        EXPECT_EQ(CalculateBaseSize({}, "<default>", QString(length, 'x')).currentSizeKB, kb) << length;

    resetGlobals();
    g().index.append({"k", "abc", "", "", "body"});
    g().engineText = QString(2048, 'x');
    const SizeBaseline b = CalculateBaseSize();
    EXPECT_EQ(b.baseSize, 3 + 20 + 5987 + 1683);
    EXPECT_EQ(b.currentSizeKB, 1);
}
