// The advanced search page's options: the boxes as step 5 leaves them, the question about
// elements searched anyway, what OK stores, and the build that follows.
#include <gtest/gtest.h>

#include "ExportFakes.h"
#include "GeneratorFakes.h"
#include "generator/AdvancedPageOptions.h"
#include "generator/SearchPage.h"

namespace quill {
namespace {

using test::FreshExportState;

TEST(AdvancedPageOptions, BoxesFollowStepFive) {
    auto s = FreshExportState();
    EXPECT_EQ(AdvancedPageOptionsModel::displayOrder(), (std::array<int, 10>{9, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(AdvancedPageOptionsModel::boxText(9), QStringLiteral("Boolean Search Mode"));
    EXPECT_EQ(AdvancedPageOptionsModel::boxText(3), QStringLiteral("Search Page Content"));

    // Description indexed but not searched, URL neither: both open unticked.
    g().wizard.searched = {true, false, false, true};
    g().wizard.indexed = {true, true, false, true};
    AdvancedPageOptionsModel m;
    m.load();
    for (int i = 4; i < 10; ++i) m.setBox(i, false);
    m.load();  // opening again ticks 4 to 9 again
    const bool expected[10] = {true, false, false, true, true, true, true, true, true, true};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.box(i), expected[i]) << i;
}

TEST(AdvancedPageOptions, OkAsksAboutElementsSearchedAnyway) {
    struct Case {
        std::array<bool, 4> elements;  // the four element boxes here; step 5 searches all four
        QString listed;                // empty: no question
    };
    const Case cases[] = {
        {{false, true, false, true}, QStringLiteral("Title, URL.")},
        {{true, true, true, false}, QStringLiteral("Page Content.")},
        {{false, false, false, false}, QString()},  // the visitor chooses nothing: no question
        {{true, true, true, true}, QString()},
    };
    for (const Case &c : cases) {
        auto s = FreshExportState();
        AdvancedPageOptionsModel m;
        m.load();
        for (int i = 0; i < 4; ++i) m.setBox(i, c.elements[i]);
        m.setBox(7, false);
        EXPECT_EQ(m.ok(), AdvancedPageOptionsModel::Outcome::Close);
        if (c.listed.isEmpty()) {
            EXPECT_TRUE(s->messages->shown.empty());
        } else {
            ASSERT_EQ(s->messages->shown.size(), 1);
            EXPECT_EQ(s->messages->shown[0].text,
                      QStringLiteral("You are allowing visitors to choose some elements to search.\r\n"
                                     "The following elements will also be searched as per your settings "
                                     "at step 5:\r\n\r\n") +
                          c.listed + QStringLiteral("\r\n\r\nDo you wish to continue?"));
            EXPECT_EQ(s->messages->shown[0].icon, MessagePort::Icon::Question);
            EXPECT_EQ(s->messages->shown[0].buttons, MessagePort::Buttons::YesNo);
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(g().advancedPageFields[i], i < 4 ? bool(c.elements[i]) : i != 7) << i;
        EXPECT_TRUE(g().flags.engineStale);
    }

    // An element not searched at step 5 is never listed; No keeps everything as it was.
    auto s = FreshExportState();
    g().wizard.searched = {false, true, true, true};
    AdvancedPageOptionsModel m;
    m.setBox(0, false);
    m.setBox(2, false);
    s->messages->answers.push_back(MessagePort::Answer::No);
    EXPECT_EQ(m.ok(), AdvancedPageOptionsModel::Outcome::StayOpen);
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_TRUE(s->messages->shown[0].text.contains(QStringLiteral("\r\n\r\nURL.\r\n")));
    EXPECT_EQ(g().advancedPageFields, (std::array<bool, 10>{}));
    EXPECT_FALSE(g().flags.engineStale);
}

TEST(AdvancedPageOptions, TheChosenPageIsBuiltOnceAfterOk) {
    auto s = FreshExportState();
    g().index.append(test::Page("a", "http://site.test/a.html", "Alpha", "About alpha", "alpha text"));
    g().engineText = QStringLiteral("the page built before");

    // Cancel (or a dialog never confirmed): nothing is built.
    EXPECT_FALSE(script::BuildChosenAdvancedPage());
    EXPECT_EQ(g().engineText, QStringLiteral("the page built before"));

    AdvancedPageOptionsModel m;
    m.load();
    m.setBox(5, false);
    ASSERT_EQ(m.ok(), AdvancedPageOptionsModel::Outcome::Close);
    EXPECT_TRUE(script::BuildChosenAdvancedPage());
    EXPECT_FALSE(g().flags.engineStale);
    EXPECT_FALSE(g().flags.advancedPageMode);
    // The advanced form offers the chosen fields only.
    EXPECT_TRUE(g().engineText.contains(script::AdvancedFieldHtml(9)));
    EXPECT_FALSE(g().engineText.contains(script::AdvancedFieldHtml(5)));
    ASSERT_EQ(s->messages->shown.size(), 1);
    EXPECT_EQ(s->messages->shown[0].text, QStringLiteral("Advanced Search Page has been successfully created"));
    EXPECT_EQ(s->messages->shown[0].icon, MessagePort::Icon::Information);
}

}  // namespace
}  // namespace quill
