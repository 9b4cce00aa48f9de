// Whole pages built from small fixtures, compared with the pages kept in golden/. The search
// functions themselves are replaced by a probe that writes what the build context hands them
// (results template, formatting tags, background, translations, window names), so these pages
// change only when the page around the functions changes.
//
// Regenerate after an intended change: QUILL_UPDATE_GOLDEN=1 ./generator_tests --gtest_filter='Golden*'
#include "GeneratorFakes.h"
#include "PageFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace quill;
using script::Role;

namespace {

void probeFunctions(script::PageContext &ctx) {
    const QString out = ctx.n(Role::sOutput);
    const auto append = [&](const QString &text) {
        return out + QLatin1String("+=\"") +
               script::SplitScriptEndTag(script::EscapeJSString(text), out) + QLatin1String("\";");
    };
    QString body = append(ctx.resultsHead);
    for (int row = 1; row <= 8; ++row) {
        body += append(ctx.fontTag(row));
        body += out + QLatin1String("+=\"") + ctx.closingMarkup + QLatin1String("\";");
    }
    body += append(ctx.fontTagWithoutColour(8));
    const script::Background b = ctx.background();
    body += append(b.image + '|' + b.color + (b.watermark ? "|fixed" : ""));
    for (int key : {5, 15, 18}) body += out + QLatin1String("+=\"") + ctx.jsTranslation(key) + "\";";
    body += append(ctx.g.wizard.frameName) + append(ctx.g.wizard.newWindowName) +
            append(ctx.g.wizard.resultsStylesheet) + append(ctx.resultsTail);
    ctx.addFunction(Role::WriteDocTop, {}, body);
    ctx.addFunction(Role::startsearch, {}, QString());
}

QString goldenPath(const QString &name) {
    return QStringLiteral(QUILL_TEST_DIR "/golden/") + name + QStringLiteral(".html");
}

struct GoldenCase {
    const char *fixture;
    int warnings;  // template warnings expected
};
// A case reads as its fixture in test names and failures, not as a dump of its bytes.
void PrintTo(const GoldenCase &c, std::ostream *os) { *os << c.fixture; }

class GoldenPage : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenPage, MatchesKeptPage) {
    const GoldenCase c = GetParam();
    auto messages = test::FreshGeneratorState();
    script::PageBuild build;
    build.searchFunctions = probeFunctions;
    const QString problem =
        test::LoadPageFixture(QStringLiteral(QUILL_TEST_DIR "/fixtures/") + c.fixture + ".json", &build);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    g().ports.messages = messages;
    g().ports.events = std::make_shared<test::CountingEventPump>();
    script::BuildSearchPage(build);
    const QString page = g().engineText;

    EXPECT_FALSE(g().flags.errorOccurred);
    EXPECT_EQ(int(messages->shown.size()), c.warnings);

    // The fixed frames around the banners, which the split export relies on.
    const qsizetype start = page.indexOf(script::StartBanner());
    const qsizetype end = page.indexOf(script::EndBanner());
    ASSERT_GE(start, 38);
    ASSERT_GT(end, start);
    EXPECT_EQ(page.mid(start - 38, 38), script::ScriptOpening());
    EXPECT_EQ(page.mid(end + script::EndBanner().size(), 20), script::ScriptClosingFrame());
    // Nothing inside the script may open or close a script element or an HTML comment.
    const QString script = page.mid(start, end - start);
    EXPECT_FALSE(script.contains(QRegularExpression("<(/?script|!--)",
                                                    QRegularExpression::CaseInsensitiveOption)));
    EXPECT_FALSE(script.contains(QChar(0x2028)));
    EXPECT_FALSE(script.contains(QChar(0x2029)));
    EXPECT_EQ(page.count(script::CharsetMeta()), 1);

    // A framed build (a command-line run) writes the same bytes and leaves the same index, the
    // page arrays straight from the index; with a search template the page is built whole.
    const IndexTable filled = g().index;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString written = dir.filePath("search.html");
    test::LoadPageFixture(QStringLiteral(QUILL_TEST_DIR "/fixtures/") + c.fixture + ".json", &build);
    g().ports.messages = messages;
    g().ports.events = std::make_shared<test::CountingEventPump>();
    build.form = PageForm::Framed;
    script::BuildSearchPage(build);
    if (g().wizard.searchTemplate.isEmpty()) {
        EXPECT_TRUE(g().engineFrame);
    }
    EXPECT_EQ(g().engineText.isEmpty(), g().engineFrame.has_value());
    EXPECT_EQ(g().index, filled);
    const bool saved = script::SaveBuiltPage(written, u"\r\n");
    ASSERT_TRUE(saved);
    QFile framed(written);
    ASSERT_TRUE(framed.open(QIODevice::ReadOnly));
    EXPECT_EQ(framed.readAll(), page.toUtf8() + "\r\n");

    const QString path = goldenPath(c.fixture);
    if (qEnvironmentVariableIsSet("QUILL_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(page.toUtf8());
        GTEST_SKIP() << "golden page written: " << path.toStdString();
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing " << path.toStdString();
    const QString expected = QString::fromUtf8(golden.readAll());
    if (page != expected) {
        qsizetype at = 0;
        while (at < page.size() && at < expected.size() && page[at] == expected[at]) ++at;
        ADD_FAILURE() << c.fixture << " differs at " << at << "\n  got:      "
                      << page.mid(qMax<qsizetype>(0, at - 40), 120).toStdString()
                      << "\n  expected: "
                      << expected.mid(qMax<qsizetype>(0, at - 40), 120).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoldenPage,
    ::testing::Values(GoldenCase{"plain_linebreaks", 0}, GoldenCase{"short_names", 0},
                      GoldenCase{"random_names", 0}, GoldenCase{"search_template", 0},
                      GoldenCase{"results_template", 0}, GoldenCase{"both_templates", 0},
                      GoldenCase{"missing_marker", 1}, GoldenCase{"background_image", 0},
                      GoldenCase{"background_color", 0}, GoldenCase{"advanced_page", 0},
                      GoldenCase{"hostile", 0}),
    [](const ::testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.fixture); });

}  // namespace
