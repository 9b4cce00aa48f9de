#include "GeneratorFakes.h"
#include "generator/ScriptNames.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace quill;
using script::Role;
using script::ScriptNames;

namespace {

// The name of the index array tells which scheme a build used.
QString indexArrayName(const QString &setting41, const QString &word) {
    test::FreshGeneratorState();
    g().advanced[AdvancedSettings::EncryptScript] = setting41;
    g().advanced[AdvancedSettings::EncryptionWord] = word;
    script::PageBuild repeatable;
    repeatable.randomSeed = 1;
    script::BuildSearchPage(repeatable);
    const QString &page = g().engineText;
    const qsizetype at = page.indexOf(script::StartBanner()) + script::StartBanner().size() + 4;
    return page.mid(at, page.indexOf(QLatin1String("=new Array();"), at) - at);
}

TEST(ScriptNamesTest, SchemeFollowsEncryptionSettings) {
    struct Case {
        const char *setting41, *word, *expected;
    } cases[] = {
        {"No", "<default>", "page"},
        {"yes", "<default>", "page"},           // only the exact "Yes" encrypts
        {"Yes", "<default>", "sQ1"},
        {"Yes", "short", "sQ1"},                // under 8 characters: the default word
        {"Yes", "ABCDEFGHIJK", "sQ1"},          // no lower-case letters to vary
        {"Yes", "abcdefGHIJkl", "sQ1"},         // six of the first ten
        {"Yes", "quill maze word", "sQ1"},      // not a script identifier
        {"Yes", "9quillmaze", "sQ1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indexArrayName(c.setting41, c.word), c.expected)
            << c.setting41 << " / " << c.word;
    const QString random = indexArrayName("Yes", "quillmazeword");
    EXPECT_EQ(random.toLower(), "quillmazeword");
    EXPECT_NE(random, "quillmazeword");
}

TEST(ScriptNamesTest, PlainAndShortTablesKeepTheirEntryPoints) {
    ScriptNames names;
    EXPECT_EQ(names[Role::page], "page");
    EXPECT_EQ(names[Role::SearchMode], "SearchMode");
    EXPECT_EQ(names[Role::startsearch], "startsearch");
    names.setShortNames();
    EXPECT_EQ(names[Role::sTarget], "sQdl");
    EXPECT_EQ(names[Role::iPosition], "sQdL");
    EXPECT_EQ(names[Role::QMZSetFocus], "QMZSetFocus");
    EXPECT_EQ(names[Role::startsearch], "QMZStartSearch");
    QSet<QString> distinct;
    for (int r = 0; r < script::RoleCount; ++r) distinct.insert(names[Role(r)]);
    EXPECT_EQ(distinct.size(), script::RoleCount);
}

TEST(ScriptNamesTest, RandomNamesVaryOnlyTheCaseOfTheFirstTenLetters) {
    const QString word = QStringLiteral("abcdefghijklmno");
    ScriptNames names;
    names.setRandomNames(word, 42);
    EXPECT_EQ(names[Role::QMZSetFocus], "setfocus");
    EXPECT_EQ(names[Role::startsearch], "startsearch");
    ASSERT_EQ(names.usedNames().size(), 71);
    QSet<QString> distinct;
    for (int r = 0; r < script::RoleCount; ++r) {
        if (ScriptNames::isEntryPoint(Role(r))) continue;
        const QString &n = names[Role(r)];
        distinct.insert(n);
        EXPECT_EQ(n.toLower(), word);
        EXPECT_EQ(n.mid(10), word.mid(10));
        int capitals = 0;
        for (QChar c : n.left(10)) capitals += c.isUpper();
        EXPECT_GE(capitals, 1) << n.toStdString();
        EXPECT_LE(capitals, 5) << n.toStdString();
    }
    EXPECT_EQ(distinct.size(), 71);
}

TEST(ScriptNamesTest, SeedMakesRandomNamesRepeatable) {
    ScriptNames a, b, c;
    a.setRandomNames("quillmazeword", 7);
    b.setRandomNames("quillmazeword", 7);
    c.setRandomNames("quillmazeword", 8);
    EXPECT_EQ(a.usedNames(), b.usedNames());
    EXPECT_NE(a.usedNames(), c.usedNames());
    // Unseeded: drawn from the clock, so two namings normally differ.
    ScriptNames d, e;
    d.setRandomNames("quillmazeword");
    e.setRandomNames("quillmazeword");
    EXPECT_NE(d.usedNames(), e.usedNames());
}

TEST(ScriptNamesTest, SevenLowerCaseLettersAreEnough) {
    // Seven varying letters give 120 names at most; the drawing must still end with 71.
    ScriptNames names;
    names.setRandomNames("ab1cd2ef3g_tail", 3);
    EXPECT_EQ(QSet<QString>(names.usedNames().begin(), names.usedNames().end()).size(), 71);
    EXPECT_TRUE(ScriptNames::canGiveRandomNames("ab1cd2ef3g_tail"));
    EXPECT_FALSE(ScriptNames::canGiveRandomNames("ab1cd2ef34_tail"));
}

TEST(ScriptNamesTest, NoDrawnNameIsAWordTheScriptCannotUse) {
    // A word left unchanged, or with a letter or two raised, can spell a reserved word, a global
    // the browser will not let the script replace, an event handler of the window, or one of the
    // two entry points; any of them stops the script or breaks the search.
    const QStringList unusable = {"function", "continue", "debugger", "instanceof", "document",
                                  "location", "navigator", "undefined", "Infinity", "setfocus",
                                  "startsearch", "onkeydown", "localStorage"};
    for (const QString &word : {QStringLiteral("function"), QStringLiteral("document"),
                                QStringLiteral("undefined"), QStringLiteral("infinity"),
                                QStringLiteral("startsearch"), QStringLiteral("setfocus"),
                                QStringLiteral("onkeydown"), QStringLiteral("localstorage")}) {
        ASSERT_TRUE(ScriptNames::canGiveRandomNames(word));
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            ScriptNames names;
            names.setRandomNames(word, seed);
            ASSERT_EQ(names.usedNames().size(), 71);
            for (const QString &n : names.usedNames())
                EXPECT_FALSE(unusable.contains(n)) << word.toStdString() << " seed " << seed;
        }
    }
}

}  // namespace
