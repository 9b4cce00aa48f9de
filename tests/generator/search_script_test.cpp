// The text of the search functions: the one-line form, the names of the build's scheme, the
// settings fixed into the script and the outside texts kept from ending the script element.
// What the functions do is tested in a real browser (tests/browser).
#include "GeneratorFakes.h"
#include "generator/SearchScript.h"
#include "settings/Globals.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSettings>

#include <functional>

using namespace quill;
using script::PageContext;
using script::Role;
using script::ScriptNames;

namespace {

class SearchScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::FreshGeneratorState();
        // The "Translation" group of the user-scope INI settings is removed before each test
        // because OutsideTextCannotEndTheScript stores keys in it; otherwise those texts would
        // reach the scripts built by later tests.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze")
            .remove("Translation");
    }
    // Writes the search functions into the context and returns its whole output, so each call
    // needs a fresh context; anything already in ctx.out would be returned with the functions.
    static QString functions(PageContext &ctx) {
        script::WriteSearchFunctions(ctx);
        return ctx.out;
    }
};

TEST_F(SearchScriptTest, LineBreaksOnlyBetweenFunctionsAndOnlyWhenAskedFor) {
    g().advanced[AdvancedSettings::EncryptScript] = "No";
    PageContext plain(g());
    const QString text = functions(plain);
    // Every function (and the helpers' declaration) starts a line of its own; none is broken.
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    // With empty pieces skipped, the count of lines equals the count of CRLF pairs only when no
    // two breaks are adjacent; for example, "\r\nfunction a\r\nfunction b" gives two lines and two
    // breaks.
    EXPECT_EQ(lines.size(), text.count("\r\n"));
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith("function ") || line.startsWith("var ")) << qPrintable(line.left(60));
    EXPECT_EQ(text.count("\r\nfunction "), 29);  // 16 search functions and 13 helpers

    g().advanced[AdvancedSettings::EncryptScript] = "Yes";
    PageContext joined(g());
    // Looking for a lone '\n' also rules out CRLF, so the joined form is a single line.
    EXPECT_FALSE(functions(joined).contains('\n'));
}

TEST_F(SearchScriptTest, NoPlainNameLeaksUnderTheOtherSchemes) {
    for (int scheme = 0; scheme < 2; ++scheme) {
        g().advanced[AdvancedSettings::EncryptScript] = "Yes";
        PageContext ctx(g());
        // Scheme 0 uses the short names and scheme 1 the random ones; EncryptScript is set before
        // each context is built.
        if (scheme == 0) ctx.names.setShortNames();
        else ctx.names.setRandomNames("quillmazeword", 7);
        const QString text = functions(ctx);
        // The "\b" boundaries match a plain name only as a whole identifier, so a renamed
        // identifier that merely holds such a name inside a longer word does not count as a leak.
        for (const char *plain : {"SearchElement", "WriteQuote", "DoSortResults", "sOutput",
                                  "MatchPosition", "HTMLDecode", "FoldCase", "EntityCache",
                                  "SearchAgain", "WriteHere"})
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(plain))))
                << plain << " scheme " << scheme;
        // The renamed form of startsearch must still head a function with no parameters.
        EXPECT_TRUE(text.contains("function " + ctx.n(Role::startsearch) + "()"));
        // The helpers' names differ from every name of the table.
        const script::HelperNames h = script::MakeHelperNames(ctx);
        // Each helper name is compared with every role's name, so no helper can share an
        // identifier with a search function under either scheme.
        for (const QString &helper :
             {h.decode, h.fold, h.elementText, h.elementUpper, h.entityCache, h.sortKeys,
              h.caught, h.savedPage, h.docType, h.writeHere, h.searchAgain, h.linkHref,
              h.wordPatterns, h.matchLengths, h.searchRun, h.searchState, h.sliceTime, h.later,
              h.busy, h.busyBar, h.writePieces, h.rawPatterns, h.rawProbes, h.spanCache,
              h.spanOpaque, h.rawSearch, h.lastText, h.showGroups, h.outputParts,
              h.outputGroups})
            for (int r = 0; r < script::RoleCount; ++r)
                EXPECT_NE(helper, ctx.n(Role(r)));
    }
}

TEST_F(SearchScriptTest, WildcardCodeOnlyWithWildcards) {
    g().advanced[AdvancedSettings::WildcardSearch] = "No";
    PageContext off(g());
    const QString text = functions(off);
    // With wildcards off, the wildcard check emits nothing, and the function text holds none of
    // the wildcard variables or the error text.
    EXPECT_TRUE(script::EmitCheckWildcard(off).isEmpty());
    EXPECT_FALSE(text.contains("iWildcard"));
    EXPECT_FALSE(text.contains("bWildcardError"));
    EXPECT_FALSE(text.contains("ERROR: The wildcard"));

    g().advanced[AdvancedSettings::WildcardSearch] = "Yes";
    PageContext on(g());
    EXPECT_TRUE(functions(on).contains("function CheckWildcard()"));
}

TEST_F(SearchScriptTest, OutsideTextCannotEndTheScript) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze");
    store.setValue("Translation/12", "Back \"</SCRIPT><script>alert(1)</script>");
    store.setValue("Translation/14", "a\\b");
    // sync writes the stored texts to the INI file before the context is built from the settings.
    store.sync();
    g().wizard.newWindowName = "x\"y";
    g().wizard.clickAction = ClickAction::Named;
    g().wizard.frameName = "f</script>";
    g().wizard.resultsWindow = ResultsWindow::Frame;
    g().formatting.row(8).setting = "Style";
    g().formatting.row(8).details = "a</script>";
    PageContext ctx(g());
    // The checks below ignore letter case, so an upper-case tag in any of these texts counts the
    // same as a lower-case one.
    ctx.resultsHead = "<html><head><SCRIPT>x=1</SCRIPT>";
    const QString text = functions(ctx);
    EXPECT_FALSE(text.contains("</script", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("<script", Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains("<!--"));
}

// The script strings of a function's text, each decoded to what the script sees. The functions
// looked at here hold no regular expression, so every double quote outside a string opens one.
QStringList scriptStrings(const QString &text) {
    QStringList strings;
    for (qsizetype p = 0; p < text.size(); ++p) {
        // Text outside a string is skipped up to the next double quote, which opens a string.
        if (text[p] != '"') continue;
        QString s;
        // The inner loop stops at the next unescaped quote. For example, the text "x\ny" with a
        // backslash escape yields x, a line break, then y.
        for (++p; p < text.size() && text[p] != '"'; ++p) {
            if (text[p] != '\\') {
                s += text[p];
                continue;
            }
            const QChar e = text[++p];
            if (e == 'n') s += '\n';
            else if (e == 'r') s += '\r';
            else if (e == 'x') s += QChar(text.mid(p + 1, 2).toUShort(nullptr, 16)), p += 2;
            else if (e == 'u') s += QChar(text.mid(p + 1, 4).toUShort(nullptr, 16)), p += 4;
            else s += e;
        }
        // A string with no closing quote is still added with what was read.
        strings << s;
    }
    return strings;
}

void setRow(int row, const char *setting, const QString &details) {
    g().formatting.row(row).setting = setting;
    g().formatting.row(row).details = details;
}

// "&amp;" is replaced last, so "&amp;lt;" reads back as "&lt;" and not as "<".
QString htmlUnescape(QString v) {
    return v.replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
}

// Values the owner types that the results document receives as attribute values: whatever
// they hold, each must stay one double-quoted attribute value and read back as typed.
TEST_F(SearchScriptTest, OwnerValuesStayInsideTheirResultsDocumentAttributes) {
    // The values mix ordinary ones with ones holding quotes, angle brackets, handler text, a
    // backslash, references and a line break.
    const char *const values[] = {
        "results", "styles/r.css?a=1&b=2", "#FFFFCC",                   // ordinary
        "w\" onclick=alert(5) x=", "x onmouseover=alert(7)", "#FF\"<b>",  // hostile
        "b\"</script>.css", "a'b\\\"c", "&quot;>&lt;", "line\nbreak",
    };
    // before is the text just ahead of the opening quote in the decoded document; set stores a
    // value in the globals, and write emits the function whose strings carry the attribute.
    struct Field {
        const char *name;
        const char *before;  // the text in front of the attribute in the results document
        std::function<void(const QString &)> set;
        std::function<QString(PageContext &)> write;
    };
    // Background colour and image go into row 9 as "Key=value" details; style class and font face
    // set rows 1 to 8.
    const Field fields[] = {
        {"link target", "<a target=",
         [](const QString &v) { g().wizard.clickAction = ClickAction::Named; g().wizard.newWindowName = v; },
         script::EmitWritePage},
        {"stylesheet", "<link href=", [](const QString &v) { g().wizard.resultsStylesheet = v; },
         script::EmitWriteDocTop},
        {"background colour", " bgcolor=",
         [](const QString &v) { setRow(9, "Specify", "Color=" + v); }, script::EmitWriteDocTop},
        {"background image", " background=",
         [](const QString &v) { setRow(9, "Specify", "Image=" + v); }, script::EmitWriteDocTop},
        {"style class", "<span class=",
         [](const QString &v) { for (int r = 1; r <= 8; ++r) setRow(r, "Style", v); }, script::EmitWritePage},
        {"font face", "<font face=",
         [](const QString &v) { for (int r = 1; r <= 8; ++r) setRow(r, "Specify", "Font=" + v + ",Bold,Size=3"); },
         script::EmitWritePage},
    };
    for (const Field &f : fields) {
        for (const char *raw : values) {
            QString value = QString::fromUtf8(raw);
            // The image ends at a comma, a face at a comma; neither can hold one.
            if (QString(f.name) == "background image" || QString(f.name) == "font face")
                value.remove(',');
            // The state is reset for each pair, so the previous value cannot show in the next
            // script.
            test::FreshGeneratorState();
            f.set(value);
            PageContext ctx(g());
            const QString text = f.write(ctx);
            const std::string where = std::string(f.name) + ": " + raw;
            // Joining the decoded strings gives the results document as the script writes it, so
            // an attribute split across strings is still found.
            const QString doc = scriptStrings(text).join(QString());
            const qsizetype at = doc.indexOf(f.before);
            // open must land on the opening quote, and close is the next quote after it. For
            // example, with doc `<a target="w">`, before has 10 characters, so open is 10 and
            // close is 12, and attr is "w".
            const qsizetype open = at < 0 ? -1 : at + qsizetype(strlen(f.before));
            const qsizetype close = open < 0 ? -1 : doc.indexOf('"', open + 1);
            if (open < 0 || doc.mid(open, 1) != "\"" || close < 0) {
                ADD_FAILURE() << where << ": no quoted attribute in " << qPrintable(doc);
                continue;
            }
            const QString attr = doc.mid(open + 1, close - open - 1);
            // A raw quote would end attr early, and the round-trip check below would then fail; a
            // raw angle bracket fails here.
            EXPECT_FALSE(attr.contains('<') || attr.contains('>')) << where;
            // Unescaping must give back exactly the value typed: nothing cut, nothing altered.
            EXPECT_EQ(htmlUnescape(attr).toStdString(), value.toStdString()) << where;
            EXPECT_FALSE(text.contains("</script", Qt::CaseInsensitive)) << where;
        }
    }
    // Ordinary values read as before.
    test::FreshGeneratorState();
    setRow(9, "Specify", "Color=#FFFFCC");
    g().wizard.resultsStylesheet = "results.css";
    PageContext ctx(g());
    const QString top = script::EmitWriteDocTop(ctx);
    // top is the script text itself, not decoded, so the attribute's quotes appear
    // backslash-escaped.
    EXPECT_TRUE(top.contains(R"(<link href=\"results.css\" type=text/css rel=stylesheet>)")) << qPrintable(top);
    EXPECT_TRUE(top.contains(R"(<body bgcolor=\"#FFFFCC\">)")) << qPrintable(top);
}

TEST_F(SearchScriptTest, SettingsThatAreNoNumbersFailTheBuildStep) {
    for (auto [setting, window] : {std::pair{3, ResultsWindow::Same}, {25, ResultsWindow::New},
                                   {26, ResultsWindow::New}}) {
        test::FreshGeneratorState();
        // A setting that is no number must make WriteSearchFunctions throw BuildFailure rather
        // than write the word into the script.
        g().advanced[setting] = "wide";
        g().wizard.resultsWindow = window;
        PageContext ctx(g());
        EXPECT_THROW(script::WriteSearchFunctions(ctx), script::BuildFailure) << setting;
    }
    // Nor does a number out of its setting's range reach the script: a negative quote length
    // wrote "x--5", which no browser parses.
    for (auto [setting, value] : {std::pair{3, "-5"}, {3, "10001"}, {25, "-1"}, {26, "2147483648"}}) {
        test::FreshGeneratorState();
        g().advanced[setting] = value;
        g().wizard.resultsWindow = ResultsWindow::New;
        PageContext ctx(g());
        EXPECT_THROW(script::WriteSearchFunctions(ctx), script::BuildFailure) << setting << " " << value;
    }
}

TEST_F(SearchScriptTest, NewWindowFeaturesFollowTheirSettingsInOrder) {
    g().wizard.resultsWindow = ResultsWindow::New;
    {
        PageContext ctx(g());
        // With the defaults every feature is yes and the window is 590 by 500.
        EXPECT_TRUE(script::EmitWriteHTML(ctx).contains(
            R"(window.open("","Object","resizable=yes,scrollbars=yes,toolbar=yes,menubar=yes,)"
            R"(location=yes,directories=yes,status=yes,width=590,height=500"))"));
    }
    // Settings 27, 33, 29, 28, 30, 31, 32 in that order; sizes as whole numbers.
    for (int n : {27, 28, 30, 32}) g().advanced[n] = "No";
    // The blanks are trimmed and 640.5 rounds half to even, giving 640.
    g().advanced[AdvancedSettings::NewWindowWidth] = " 640.5 ";
    g().advanced[AdvancedSettings::NewWindowHeight] = "480";
    PageContext ctx(g());
    EXPECT_TRUE(script::EmitWriteHTML(ctx).contains(
        R"("resizable=no,scrollbars=yes,toolbar=yes,menubar=no,location=no,directories=yes,)"
        R"(status=no,width=640,height=480")"));
}

TEST_F(SearchScriptTest, CloseOrBackLinkByWindowAndSettings) {
    struct Case {
        ResultsWindow window;
        const char *s37, *s38;
        bool close, back;
    } cases[] = {
        {ResultsWindow::New, "Yes", "Yes", true, false},
        {ResultsWindow::New, "Yes", "No", false, false},  // the back link is the same window's
        {ResultsWindow::Same, "Yes", "Yes", false, true},
        {ResultsWindow::Same, "No", "Yes", false, false},
        {ResultsWindow::Frame, "Yes", "Yes", false, false},
    };
    for (const Case &c : cases) {
        g().wizard.resultsWindow = c.window;
        g().advanced[AdvancedSettings::SearchAgainLink] = c.s37;
        g().advanced[AdvancedSettings::CloseWindowLink] = c.s38;
        PageContext ctx(g());
        const QString end = script::EmitWriteDocEnd(ctx);
        // The close link and its "Close Window" text both follow c.close, so they must appear
        // together or not at all.
        EXPECT_EQ(end.contains(R"(<a href=\"javascript:self.close();\">)"), c.close) << qPrintable(end);
        EXPECT_EQ(end.contains("Search Again"), c.back) << qPrintable(end);
        EXPECT_EQ(end.contains("Close Window"), c.close) << qPrintable(end);
    }
}

}  // namespace
