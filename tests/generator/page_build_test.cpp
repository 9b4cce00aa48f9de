/*
 * Unit tests for building the search page: formatting tags, background details, template loading
 * and placement, the page array lines, declarations, the search form, the written page's bytes and
 * size, and what a failed or interrupted build leaves. Most tests run on PageBuildTest, which
 * resets the shared generator state and clears the Translation section of the user-scope settings
 * store, so each test starts from default texts. script::BuildSearchPage leaves either the whole
 * page in g().engineText or, for a framed build, a frame in g().engineFrame that SaveBuiltPage
 * writes out, and several tests compare the two forms byte for byte. Warnings are caught by the
 * recording message port, and event turns are counted by a CountingEventPump set into
 * g().ports.events.
 */
#include "GeneratorFakes.h"
#include "generator/PageWrite.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <random>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace quill;
using script::PageContext;
using script::Role;

namespace {

// A build that keeps the page as a frame, as a command-line run's do.
script::PageBuild framed() {
    // A framed build keeps the page in g().engineFrame instead of g().engineText, so it must be
    // written with SaveBuiltPage to be seen.
    script::PageBuild build;
    build.form = PageForm::Framed;
    return build;
}

class PageBuildTest : public ::testing::Test {
protected:
    // The Translation section is removed so that texts stored by one test, such as
    // TranslatedTextsComeFromTheStore, cannot change the form of the next.
    void SetUp() override {
        messages = test::FreshGeneratorState();
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze")
            .remove("Translation");
    }
    // Uses EXPECT rather than ASSERT so the path still comes back for the test to use when the
    // open fails; the file is closed when f goes out of scope.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    std::shared_ptr<test::RecordingMessagePort> messages;
    // One temporary folder per test, removed with the fixture, so written templates and pages
    // never collide between tests.
    QTemporaryDir dir;
};

// ---- Formatting tags ----

TEST_F(PageBuildTest, FontTags) {
    // Preset rows have fixed faces and sizes; linkFont drops the colour of row 8 and of a Specify
    // row, but row 1's preset keeps it. Specify parses "Font=family,style,Size=n Color=c": Bold
    // opens <b>, Bold Italic opens <b><i> and closes them in reverse. A bracketed suffix is
    // dropped from the family, and "Sans Serif", "Serif" and "Monospace" become the generic names
    // browsers know.
    struct Case {
        const char *setting, *details;
        int row;
        bool linkFont;
        const char *open, *close;
    } cases[] = {
        {"Preset", "", 1, false, "<font face=\"Arial\" size=\"3\" color=#0000FF>", "</font>"},
        {"Preset", "", 5, false, "<font face=\"Arial\" size=\"2\" color=gray>", "</font>"},
        {"Preset", "", 8, true, "<font face=\"Arial\" size=\"2\">", "</font>"},
        {"Preset", "", 1, true, "<font face=\"Arial\" size=\"3\" color=#0000FF>", "</font>"},
        {"None", "", 3, false, "", ""},
        {"Style", "hl", 2, false, "<span class=\"hl\">", "</span>"},
        {"Style", "a\"b", 2, false, "<span class=\"a&quot;b\">", "</span>"},
        {"Specify", "Font=Arial,Bold,Size=3 Color=#0000FF", 1, false,
         "<font face=\"Arial\" size=\"3\" color=\"#0000FF\"><b>", "</b></font>"},
        {"Specify", "Color=#0000FF", 4, false, "<font color=\"#0000FF\">", "</font>"},
        {"Specify", "Color=#0000FF", 4, true, "<font >", "</font>"},
        {"Specify", "Font=Verdana,Regular,Size=2", 6, false, "<font face=\"Verdana\" size=\"2\">",
         "</font>"},
        {"Specify", "Font=Verdana,Bold Italic,Size=2", 6, false,
         "<font face=\"Verdana\" size=\"2\"><b><i>", "</i></b></font>"},
        // Configurations saved with the font dialog's own names: the family as browsers know it.
        {"Specify", "Font=Nimbus Sans [urw],Regular,Size=2", 6, false, "<font face=\"Nimbus Sans\" size=\"2\">",
         "</font>"},
        {"Specify", "Font=Sans Serif,Regular,Size=2 Color=#0000FF", 6, false,
         "<font face=\"sans-serif\" size=\"2\" color=\"#0000FF\">", "</font>"},
        {"Specify", "Font=Serif,Regular,Size=2", 6, false, "<font face=\"serif\" size=\"2\">", "</font>"},
        {"Specify", "Font=Monospace,Regular,Size=2", 6, false, "<font face=\"monospace\" size=\"2\">", "</font>"},
    };
    // closingMarkup is read after fontTag, since it holds the closing tags of the row last opened.
    for (const Case &c : cases) {
        g().formatting.row(c.row).setting = c.setting;
        g().formatting.row(c.row).details = c.details;
        PageContext ctx(g());
        ctx.linkFontFlag = c.linkFont;
        EXPECT_EQ(ctx.fontTag(c.row), c.open) << c.setting << " " << c.details;
        EXPECT_EQ(ctx.closingMarkup, c.close) << c.setting << " " << c.details;
    }
}

// Image and Color are read from a comma list; "Watermark" sets the flag, and an "Image=" with
// nothing after it gives no image.
TEST_F(PageBuildTest, BackgroundDetails) {
    struct Case {
        const char *details, *image, *color;
        bool watermark;
    } cases[] = {
        {"Image=back.jpg,Watermark,Color=#FFFFCC", "back.jpg", "#FFFFCC", true},
        {"Image=dir/back image.jpg", "dir/back image.jpg", "", false},
        {"Color=#FFFFCC", "", "#FFFFCC", false},
        {"Image=", "", "", false},  // six characters or fewer: nothing
        {"", "", "", false},
    };
    for (const Case &c : cases) {
        const script::Background b = script::ParseBackground(c.details);
        EXPECT_EQ(b.image, c.image) << c.details;
        EXPECT_EQ(b.color, c.color) << c.details;
        EXPECT_EQ(b.watermark, c.watermark) << c.details;
    }
}

// ---- Templates ----

TEST_F(PageBuildTest, HtmlGuards) {
    // The start guard accepts an opening html tag in any case; the end guard wants a lowercase
    // "</html>", trailing white space allowed, so "x</HTML>" gets one more.
    EXPECT_EQ(script::EnsureHtmlStart(""), "");
    EXPECT_EQ(script::EnsureHtmlStart("<HTML lang=en><p>"), "<HTML lang=en><p>");
    EXPECT_EQ(script::EnsureHtmlStart("<p>"), "<html><p>");
    EXPECT_EQ(script::EnsureHtmlEnd(""), "");
    EXPECT_EQ(script::EnsureHtmlEnd("x</html>\n"), "x</html>\n");
    EXPECT_EQ(script::EnsureHtmlEnd("x</HTML>"), "x</HTML></html>");
}

TEST_F(PageBuildTest, TemplatesSplitAtTheFirstMarkerInAnyCase) {
    // Only the first marker splits, whatever its case; the marker itself is dropped and a later
    // one stays in the tail.
    g().wizard.searchTemplate = writeFile("s.html", "<p>a<!--qmz-->b<!--QMZ-->c");
    // The é bytes are not valid UTF-8, and the expectation shows the loader reads them as
    // Windows-1252 é.
    g().wizard.resultsTemplate = writeFile("r.html", "\xE9t\xE9<!--QMZ-->");  // Windows-1252
    script::LoadTemplates();
    EXPECT_EQ(g().searchTemplateHead, "<p>a");
    EXPECT_EQ(g().searchTemplateTail, "b<!--QMZ-->c");
    EXPECT_EQ(g().resultsTemplateHead, QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_EQ(g().resultsTemplateTail, "");
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(PageBuildTest, UnusableTemplatesWarnOncePerBuild) {
    // Both boxes empty: nothing read, no warning.
    script::LoadTemplates();
    EXPECT_TRUE(messages->shown.empty());

    // An empty search template and a missing results template together give a single warning, and
    // the stale head from an earlier build is cleared.
    g().wizard.searchTemplate = writeFile("empty.html", "");
    g().wizard.resultsTemplate = dir.filePath("missing.html");
    g().searchTemplateHead = "stale";
    script::LoadTemplates();
    EXPECT_TRUE(g().searchTemplateHead.isEmpty());
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text,
              "There was a problem including the template HTML files.\r\nPlease check the files "
              "are available and include the <!--QMZ--> text marker.");
    EXPECT_EQ(messages->shown[0].title, "Quillmaze");

    // A command-line run loads the same unusable templates without showing a second message.
    g().flags.batchRun = true;
    script::LoadTemplates();
    EXPECT_EQ(messages->shown.size(), 1);
}

// A template path naming a pipe or a device is refused at once, never read: the page is built
// with the warning, as for a missing file.
TEST_F(PageBuildTest, TemplatesAreOnlyRegularFiles) {
    // Reading a pipe would block until a writer came, and /dev/zero never ends, so both paths must
    // be refused by their file type, still with just one warning.
    const QString fifo = dir.filePath("fifo.html");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    g().wizard.searchTemplate = fifo;
    g().wizard.resultsTemplate = QStringLiteral("/dev/zero");
    script::LoadTemplates();
    EXPECT_TRUE(g().searchTemplateHead.isEmpty());
    EXPECT_TRUE(g().resultsTemplateHead.isEmpty());
    EXPECT_EQ(messages->shown.size(), 1);
}

// One placement case: the template, the stylesheet setting, and how the built page must begin.
struct Placement {
    const char *name;
    std::string templateText;
    const char *stylesheet;
    std::string expectedStart;  // what the page begins with, up to and including the script opening
    bool linkAfterScript;       // the stylesheet link follows the moved script element
};
// A case reads as its name in test names and failures, not as a dump of its bytes.
void PrintTo(const Placement &p, std::ostream *os) { *os << p.name; }

// The charset and viewport declarations the build puts in, each ended by CRLF.
const std::string kMetas = "<meta charset=\"utf-8\">\r\n<meta name=\"viewport\" "
                           "content=\"width=device-width, initial-scale=1\">\r\n";
// 1507 characters, enough to push what follows past the first 1024 bytes of the page.
const std::string kLongComment = "<!--" + std::string(1500, 'c') + "-->";

class TemplatePlacement : public PageBuildTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(TemplatePlacement, ScriptMovesIntoAPlainHeadTag) {
    const Placement p = GetParam();
    g().wizard.searchTemplate = writeFile("t.html", QByteArray::fromStdString(p.templateText));
    g().wizard.searchStylesheet = p.stylesheet;
    script::BuildSearchPage();
    const QString &page = g().engineText;
    EXPECT_TRUE(page.startsWith(QString::fromStdString(p.expectedStart)))
        << p.name << "\n" << page.left(200).toStdString();
    // The end of the first script element: the index of "</script>" plus its 9 characters.
    const qsizetype scriptEnd = page.indexOf("</script>") + 9;
    EXPECT_EQ(page.mid(scriptEnd, 11) == "<link href=", p.linkAfterScript) << p.name;
    EXPECT_EQ(page.contains("<link href="), p.linkAfterScript) << p.name;
    EXPECT_TRUE(page.contains("<form name=formSearch"));
    EXPECT_TRUE(page.contains("window.addEventListener(\"load\",QMZSetFocus);"));
    // Browsers look for the encoding in the first 1024 bytes only; one viewport, the template's
    // own where it has one.
    const QByteArray bytes = page.toUtf8();
    EXPECT_EQ(bytes.count("<meta charset=\"utf-8\">"), 1) << p.name;
    // The charset declaration, 22 characters long, must end within the first 1024 bytes.
    EXPECT_LE(bytes.indexOf("<meta charset=\"utf-8\">") + 22, 1024) << p.name;
    EXPECT_EQ(page.count(QRegularExpression("<meta name=\"?viewport")), 1) << p.name;
}

// A plain head tag in any case gets the declarations and the script, with the stylesheet link
// after it; a head with attributes gets the declarations but the script after "</head>" and no
// link; without a head the declarations go first; after a document type they follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplatePlacement,
    ::testing::Values(
        Placement{"capitals", "<HEAD><title>t</title></HEAD><!--QMZ--></html>", "s.css",
                  "<html><HEAD>" + kMetas + "<script language=JavaScript>", true},
        Placement{"no stylesheet", "<html><head></head><body><!--QMZ--></body></html>", "",
                  "<html><head>" + kMetas + "<script language=JavaScript>", false},
        Placement{"head with attributes", "<html><head lang=en></head><!--QMZ-->", "s.css",
                  "<html><head lang=en>" + kMetas + "</head><script language=JavaScript>",
                  false},
        // Without a head the declarations come first, however much template precedes the marker.
        Placement{"no head", "<html><body><!--QMZ--></body></html>", "s.css",
                  kMetas + "<html><body><script language=JavaScript>", false},
        Placement{"no head, long body", "<html><body>" + kLongComment + "<!--QMZ--></body></html>", "",
                  kMetas + "<html><body>" + kLongComment + "<script language=JavaScript>", false},
        // A head too far into the page still gets the script; the declarations come first, after
        // the document type, which must stay in front.
        Placement{"late head", "<!DOCTYPE html>\n" + kLongComment + "<html><head></head><body><!--QMZ-->", "s.css",
                  "<!DOCTYPE html>" + kMetas + "\n" + kLongComment + "<html><head><script language=JavaScript>", true},
        Placement{"own viewport", "<html><head><meta name=viewport content=\"width=500\"></head><body><!--QMZ-->", "",
                  "<html><head><meta charset=\"utf-8\">\r\n<script language=JavaScript>", false}),
    [](const ::testing::TestParamInfo<Placement> &i) {
        // Test names may hold only letters, digits and underscores, so "no head, long body"
        // becomes "no_head__long_body".
        std::string n = i.param.name;
        for (char &c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

TEST_F(PageBuildTest, HeadInsideTheScriptIsNoAnchor) {
    g().wizard.searchTemplate = writeFile("t.html", "<html><body><!--QMZ--></body></html>");
    // The results document's own head, written by the script, lies after the start banner.
    script::PageBuild build;
    // Writes "<html><head>" as text inside the script, to show that a head after the start banner
    // is not taken as the place for the declarations.
    build.searchFunctions = [](PageContext &ctx) {
        ctx.addFunction(Role::WriteDocTop, {}, ctx.n(Role::sOutput) + "+=\"<html><head>\";");
    };
    script::BuildSearchPage(build);
    ASSERT_TRUE(g().engineText.contains("+=\"<html><head>\";"));
    EXPECT_TRUE(g().engineText.startsWith(
        QString::fromStdString(kMetas + "<html><body><script language=JavaScript>")));
}

// The search box is named for assistive technology by the page's prompt, as plain text.
TEST_F(PageBuildTest, SearchBoxIsNamedByThePrompt) {
    // Tags are stripped and a line break with its spaces becomes one space; raw quotes become
    // &quot; while stored references stay. A prompt with no text left ("<br>") gives way to the
    // button text, and with both empty the label is "Search".
    const struct {
        const char *prompt, *button, *label;
    } cases[] = {
        {nullptr, nullptr, "Search this site:"},
        {"<b>Find</b> on\r\n our <i>site</i> &eacute;t&eacute; \"now\"", nullptr,
         "Find on our site &eacute;t&eacute; &quot;now&quot;"},
        {"<br>", "Go &amp; find", "Go &amp; find"},
        {"", "", "Search"},
    };
    for (const auto &c : cases) {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze");
        store.remove("Translation");
        if (c.prompt) store.setValue("Translation/01", c.prompt);
        if (c.button) store.setValue("Translation/02", c.button);
        store.sync();
        PageContext ctx(g());
        EXPECT_TRUE(script::EmitSearchForm(ctx).contains(
            QStringLiteral("<input name=txtSearch aria-label=\"%1\">").arg(QString::fromUtf8(c.label))))
            << c.label << "\n" << script::EmitSearchForm(ctx).toStdString();
    }
}

// A results template gets the viewport after its head tag, or first, unless it has its own.
TEST_F(PageBuildTest, ResultsTemplateGetsAViewport) {
    // The viewport goes after the head tag, or after the document type when there is no head; any
    // viewport already there, in any case or quoting, leaves the text as it is, and empty text
    // stays empty.
    const std::pair<const char *, const char *> cases[] = {
        {"<html><head><title>R</title>", "<html><head><meta name=\"viewport\""},
        {"<!doctype html><html><body>", "<!doctype html><meta name=\"viewport\""},
        {"<html><HEAD lang=en><META NAME='Viewport' content='width=600'>",
         "<html><HEAD lang=en><META NAME='Viewport' content='width=600'>"},
        {"", ""},
    };
    for (const auto &[html, start] : cases) {
        const QString out = script::WithViewportMeta(QString::fromUtf8(html));
        EXPECT_TRUE(out.startsWith(QString::fromUtf8(start))) << html << " -> " << out.toStdString();
        // Exactly one viewport whenever the input is not empty.
        EXPECT_EQ(out.count("viewport", Qt::CaseInsensitive), *html ? 1 : 0) << html;
    }
}

// ---- Index lines ----

TEST_F(PageBuildTest, RemovedPagesUseNoNumberAndEmptyTitlesAreFilledIn) {
    // 41 characters, one over the 40 a title is cut to.
    const QString d41 = QString(40, 'd') + "e";
    g().index.append(test::Page("1", "a.html", "A", "", "x"));
    g().index.append(test::Page("(removed)", "", "", "", ""));
    g().index.append(test::Page("3", "", "", d41, "three"));
    g().index.append(test::Page("4", "", "", QString(40, 'd'), ""));
    g().index.append(test::Page("5", "", "", "", ""));
    g().index.append(test::Page("6", "w\"x.html", "", "", ""));
    g().index.append(test::Page("7", "list.html?lang=en&region=us", "", "", ""));
    PageContext ctx(g());
    ctx.lineBreaks = true;
    // The removed record takes no number, so the third record becomes page[2]. An empty title
    // comes from the description (cut to 40 and given " ..." when longer), then from the address,
    // then "Untitled"; a quote in an address becomes &quot;.
    const QString lines = script::EmitPageArrays(ctx, g().index);
    // An empty address (the start folder's own page) links "./", the folder the search page is
    // in; every "&" of an address, in its link and in the title made of it, is "&amp;".
    EXPECT_EQ(lines,
              "page[1]=new Array(\"a.html\",\"A\",\"\",\"x\");\r\n"
              "page[2]=new Array(\"./\",\"" + QString(40, 'd') + " ...\",\"" + d41 + "\",\"three\");\r\n"
              "page[3]=new Array(\"./\",\"" + QString(40, 'd') + "\",\"" + QString(40, 'd') + "\",\"\");\r\n"
              "page[4]=new Array(\"./\",\"Untitled\",\"\",\"\");\r\n"
              "page[5]=new Array(\"w&quot;x.html\",\"w&quot;x.html\",\"\",\"\");\r\n"
              "page[6]=new Array(\"list.html?lang=en&amp;region=us\",\"list.html?lang=en&amp;region=us\",\"\",\"\");\r\n");
    // The filled-in titles stay in the index for later builds and the exports.
    EXPECT_EQ(g().index.field(3, IndexTable::Title), QString(40, 'd') + " ...");
    // Record numbers here count from 1 and include the removed record, which keeps its empty
    // title.
    EXPECT_EQ(g().index.field(5, IndexTable::Title), "Untitled");
    EXPECT_EQ(g().index.field(6, IndexTable::Title), "w&quot;x.html");
    EXPECT_EQ(g().index.field(7, IndexTable::Title), "list.html?lang=en&amp;region=us");
    EXPECT_EQ(g().index.field(2, IndexTable::Title), "");
}

TEST_F(PageBuildTest, CutTitleNeverEndsInAnEscapingBackslash) {
    // A 40-character cut would fall between the two backslashes, leaving one to escape the closing
    // quote; the expected title keeps the pair whole before " ...".
    g().index.append(test::Page("1", "", "", QString(39, 'a') + "\\\\tail of it", ""));
    PageContext ctx(g());
    const QString lines = script::EmitPageArrays(ctx, g().index);
    EXPECT_TRUE(lines.contains("\"" + QString(39, 'a') + "\\\\ ...\"")) << lines.toStdString();
}

// With 36 letters first, a cut at 40 falls inside "&quot;" and "&amp;", so the title goes back to
// before the reference; "&lt;" ends exactly at 40 and stays.
TEST_F(PageBuildTest, CutTitleNeverSplitsAReference) {
    // The stored text keeps quotes and angle brackets as references; half of one would show
    // as its raw letters ("&quo ...").
    const QString a36(36, 'a');
    g().index.append(test::Page("1", "", "", a36 + "&quot;b&quot; and more text", ""));
    g().index.append(test::Page("2", "", "", a36 + "R&amp;D and more text here", ""));
    g().index.append(test::Page("3", "", "", a36 + "&lt;" + QString(10, 'c'), ""));  // ends at 40
    PageContext ctx(g());
    script::EmitPageArrays(ctx, g().index);
    EXPECT_EQ(g().index.field(1, IndexTable::Title), a36 + " ...");
    EXPECT_EQ(g().index.field(2, IndexTable::Title), a36 + "R ...");
    EXPECT_EQ(g().index.field(3, IndexTable::Title), a36 + "&lt; ...");
}

// Nine lines give no event turn; the tenth gives the first.
TEST_F(PageBuildTest, EventsRunAfterEveryTenthLine) {
    auto pump = std::make_shared<test::CountingEventPump>();
    g().ports.events = pump;
    for (int n = 1; n <= 9; ++n) g().index.append(test::Page("k", "u", "t", "", ""));
    PageContext ctx(g());
    script::EmitPageArrays(ctx, g().index);
    EXPECT_EQ(pump->count, 0);
    g().index.append(test::Page("k", "u", "t", "", ""));
    script::EmitPageArrays(ctx, g().index);
    EXPECT_EQ(pump->count, 1);
}

// A command-line run writes the page arrays straight from the index as UTF-8: the file must hold
// the bytes of the same page built whole as text, whatever the stored texts hold.
TEST_F(PageBuildTest, WrittenPageHoldsTheBytesOfThePageBuiltAsText) {
    // Builds a QString from raw UTF-16 units, which lets the test store lone or reversed surrogate
    // halves.
    const auto u = [](std::initializer_list<char16_t> units) {
        return QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()));
    };
    const QString a20(20, 'a');
    const QString tricky[] = {
        "", "plain &quot;stored&quot; text &lt;b&gt; C:\\\\dir", "raw \"quote\" <i>x</i>",
        a20 + "\\" + a20, a20 + "\\\\\\" + a20, QString(33, '\\'), "l1\r\nl2\rl3\nl4",
        a20 + QChar(0x2028) + a20, QChar(0x2029) + a20, "//  Script generated by Quillmaze: x",
        "x //  End of Quillmaze script. y", "Quillmaze" + a20, a20 + "Quillmaz",
        "caf\u00e9 \u20ac \u4e2d\u6587 \U0001F600 \u07ff\u0800\ufeff\uffff", a20 + QChar(0) + a20,
        u({0xD83D}), a20 + u({0xDE00}) + a20, u({0xDE00, 0xD83D}), a20 + u({0xD83D}),
        u({0xD83D, 0x0022, 0xDE00}), u({0xD83D, 0x005C, 0xDE00}),
    };
    const QString urls[] = {"a.html", "javascript:alert(1)", "d/\"q\".html", "c:\\x\\y.html",
                            "a\r\nb.html", "e" + QString(QChar(0x2028)) + ".html", "\u00e9/\U0001F600.html",
                            "h" + u({0xD800}) + ".html", "//  End of Quillmaze script."};
    // Every address is paired with every tricky text; each fifth key gets an empty title, so the
    // title is then filled in from the description.
    int key = 0;
    for (const QString &url : urls)
        for (const QString &t : tricky) {
            ++key;
            g().index.append(test::Page(QString::number(key), url, key % 5 ? t : QString(), t, a20 + t));
        }
    // A large index of random texts of the same parts, some records long, some removed.
    const QString parts[] = {"word ", "&quot;", "\\\\", "\\", "\"", "<", ">", "\r\n", "Q", "Quillmaze",
                             "\u00e9", "\u20ac", QString(QChar(0x2028)), QString(QChar(0x2029)),
                             "\U0001F600", u({0xD83D}), u({0xDE00}), "the search engine finds pages ", a20};
    // A fixed seed makes the large random index the same on every run, so a failure can be
    // repeated.
    std::mt19937 random(2026);
    // Joins up to most-1 pieces; a pick from 0 to 39 lands on one of the 19 parts about half the
    // time and on the filler otherwise.
    const auto text = [&](int most) {
        QString t;
        for (int n = int(random() % most); n > 0; --n) {
            const std::size_t at = random() % 40;
            t += at < std::size(parts) ? parts[at] : QStringLiteral("text of a page ");
        }
        return t;
    };
    // 1500 more records: about one in 50 removed, one in eight without a title, and one in 30 with
    // content up to 2999 pieces long.
    for (int n = 0; n < 1500; ++n) {
        const bool removed = random() % 50 == 0;
        g().index.append(test::Page(removed ? "(removed)" : QString::number(++key), text(4) + ".html",
                                    random() % 8 ? text(6) : QString(), text(20),
                                    text(random() % 30 ? 60 : 3000)));
    }
    const IndexTable original = g().index;
    // Both EncryptScript settings are checked, each against its own whole page.
    for (const char *oneLine : {"No", "Yes"}) {
        SCOPED_TRACE(oneLine);
        g().advanced[AdvancedSettings::EncryptScript] = oneLine;
        g().index = original;
        script::BuildSearchPage();
        ASSERT_FALSE(g().engineText.isEmpty());
        // SaveBuiltPage is given CRLF as its line ending, and the file ends with it, so the
        // expected bytes are the whole page plus CRLF.
        const QByteArray expected = g().engineText.toUtf8() + "\r\n";
        const IndexTable filled = g().index;

        // Made and written by this thread alone, and with helper threads making the lines.
        for (const int helpers : {0, 2}) {
            SCOPED_TRACE(helpers);
            g().index = original;
            script::BuildSearchPage(framed());
            ASSERT_TRUE(g().engineFrame);
            auto pump = std::make_shared<test::CountingEventPump>();
            g().ports.events = pump;
            const QString path = dir.filePath("search.html");
            const bool saved = script::SaveBuiltPage(path, u"\r\n", nullptr, helpers);
            ASSERT_TRUE(saved);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray written = file.readAll();
            if (written != expected) {
                qsizetype at = 0;
                while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
                ADD_FAILURE() << "the written page differs at byte " << at << " of " << expected.size()
                              << "\n  written:  " << written.mid(qMax<qsizetype>(0, at - 40), 100).toStdString()
                              << "\n  expected: " << expected.mid(qMax<qsizetype>(0, at - 40), 100).toStdString();
            }
            EXPECT_EQ(g().index, filled);
            // Events run while the lines are written, not only once they all are.
            EXPECT_GE(pump->count, expected.size() / (512 * 1024));
        }
    }
}

// A write that fails part way (here past a file size limit) reports the failure, whatever is
// still being made, and leaves the page that was there.
TEST_F(PageBuildTest, FailedPageWriteKeepsTheOldPage) {
    // 400 records of 4000 letters make a page of well over 1.6 MB, sure to pass the 512 KiB limit
    // set below.
    for (int n = 0; n < 400; ++n)
        g().index.append(test::Page(QString::number(n + 1), QString("p%1.html").arg(n), "Title",
                                    "Description", QString(4000, 'w')));
    const QString path = writeFile("search.html", "the old page");
    script::BuildSearchPage(framed());
    ASSERT_TRUE(g().engineFrame);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the file size limit the default action of SIGXFSZ ends the process; ignoring it makes
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const int helpers : {0, 2}) {
        SCOPED_TRACE(helpers);
        rlimit small = saved;
        small.rlim_cur = 512 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString why;
        const bool written = script::SaveBuiltPage(path, u"\r\n", &why, helpers);
        // The limit is put back before any check, so a failing expectation cannot leave later
        // tests under it.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(written);
        EXPECT_FALSE(why.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the old page");
        // No temporary file is left next to the old page.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"search.html"});
    }
    std::signal(SIGXFSZ, oldHandler);
}

// The size of the page with every content cut to a limit, told before anything is cut, is the
// size of the page then built and written: for contents whose cut or encoding is not one unit
// one byte (a line break kept whole, a combining mark, a surrogate pair, a lone half, a run of
// backslashes made even, quotes, the program's name), at each limit, in both page forms and with
// removed pages left out.
TEST_F(PageBuildTest, TheSizeOfACutPageIsToldExactly) {
    // Contents whose cut or UTF-8 size is not one byte per unit: line breaks, combining marks,
    // surrogate pairs and lone halves, backslash runs, references and raw quotes, the program's
    // name, a long run and an empty text.
    const QString tricky[] = {
        "plain text of a page",
        "ab\r\ncd\r\n\r\nef",
        QString("e") + QChar(0x301) + "e" + QChar(0x301) + QChar(0x302) + "x",
        QString("\U0001F600\U0001F600a\U0001F600"),
        QString("a") + QChar(0xD83D) + "b" + QChar(0xDE00) + "c",
        "a\\\\b\\\\\\c",
        "caf\u00e9 \u20ac \u4e2d\u6587 &quot;q&quot; \"raw\" <b>",
        "the Quillmaze page Quillmaze",
        QString(3000, 'w'),
        "",
    };
    int key = 0;
    for (const QString &t : tricky) g().index.append(test::Page(QString::number(++key), "a.html", "T", "D", t));
    g().index.append(test::Page("(removed)", "r.html", "T", "D", QString(5000, 'r')));
    const IndexTable original = g().index;
    for (const bool frame : {true, false}) {
        SCOPED_TRACE(frame ? "framed" : "whole");
        g().index = original;
        ASSERT_TRUE(script::BuildSearchPage(frame ? framed() : script::PageBuild{}));
        const qint64 uncut = script::BuiltPageSize(u"\r\n");
        // The cut sizes are computed before any cut; longest() is 3000 because the 5000-letter
        // content belongs to the removed record and is left out.
        const script::ContentCutSizes cuts(g().index.pages);
        EXPECT_EQ(cuts.longest(), 3000);
        const QString path = dir.filePath("search.html");
        ASSERT_TRUE(script::SaveBuiltPage(path, u"\r\n"));
        EXPECT_EQ(QFileInfo(path).size(), uncut);
        // Nothing is saved at 3000, since no kept content is longer.
        EXPECT_EQ(cuts.savedAt(3000), 0);
        // Each limit from 0 to 40 is applied with TruncateAtCharacter to every content, the page
        // is rebuilt and written, and its size must be the uncut size less savedAt(limit).
        for (qsizetype limit = 0; limit <= 40; ++limit) {
            SCOPED_TRACE(limit);
            g().index = original;
            for (IndexTable::Record &r : g().index.pages) {
                QString content = r[IndexTable::Content];
                text::TruncateAtCharacter(content, limit);
                r[IndexTable::Content] = content;
            }
            ASSERT_TRUE(script::BuildSearchPage(frame ? framed() : script::PageBuild{}));
            ASSERT_TRUE(script::SaveBuiltPage(path, u"\r\n"));
            EXPECT_EQ(QFileInfo(path).size(), uncut - cuts.savedAt(limit));
        }
    }
}

// ---- Declarations ----

TEST_F(PageBuildTest, DeclarationsOfANewConfiguration) {
    // The exact declarations of a configuration with nothing changed, the script setting being
    // "No".
    g().advanced[AdvancedSettings::EncryptScript] = "No";
    PageContext ctx(g());
    EXPECT_EQ(script::EmitDeclarations(ctx),
              "var URL=0;var Title=1;var Description=2;var Content=3;var MatchElement=4;"
              "var MatchCount=5;var SortIndex=6;var SortPointer=7;var MatchPosition=8;"
              "var sOutput;var sTarget;var iWildcard;var bWildcardError; var sOriginal ; "
              "var SortResults=true;var SortOrderTitle=1;var SortOrderDescription=2;"
              "var SortOrderURL=3;var SortOrderContent=4;var ShowDetailedOutput=false;"
              "var ShowQuoteCount=true;var SearchTitle=true;var SearchDescription=true;"
              "var SearchURL=true;var SearchContent=true;var CaseSensitive=false;"
              "var MaxResults=-1;var SearchMode=0;var iMatched;");
}

// With every field offered on the advanced page, those variables are declared without values so
// the form can set them; CaseSensitive is still given a value, and with wildcards off no iWildcard
// is declared.
TEST_F(PageBuildTest, AdvancedPageLeavesOfferedVariablesToTheForm) {
    g().flags.advancedPageMode = true;
    g().advancedPageFields.fill(true);
    g().advanced[AdvancedSettings::WildcardSearch] = "No";
    g().advanced[AdvancedSettings::MaxPagesShown] = "10";
    PageContext ctx(g());
    const QString d = script::EmitDeclarations(ctx);
    for (const char *bare : {"var SortResults;", "var ShowDetailedOutput;", "var ShowQuoteCount;",
                             "var SearchTitle;", "var SearchDescription;", "var SearchURL;",
                             "var SearchContent;", "var MaxResults;", "var SearchMode;"})
        EXPECT_TRUE(d.contains(bare)) << bare;
    EXPECT_TRUE(d.contains("var CaseSensitive=true;"));
    EXPECT_FALSE(d.contains("iWildcard"));
}

// ---- Form ----

TEST_F(PageBuildTest, TranslatedTextsComeFromTheStore) {
    // Key 01 is the prompt above the search box and 02 the button text; key 18, not stored, falls
    // back to its default.
    QSettings store(QSettings::IniFormat, QSettings::UserScope, "Quillmaze", "Quillmaze");
    store.setValue("Translation/01", "Suche:");
    store.setValue("Translation/02", "Find it");
    store.sync();
    PageContext ctx(g());
    const QString form = script::EmitSearchForm(ctx);
    EXPECT_TRUE(form.contains("<p>\r\nSuche:\r\n"));
    EXPECT_TRUE(form.contains("type=submit value=\"Find it\">"));
    EXPECT_EQ(ctx.translation(18), "Search results for");
}

// ---- Build failure ----

TEST_F(PageBuildTest, FailedBuildKeepsTheLastPage) {
    g().index.append(test::Page("k", "u", "t", "d", "c"));
    script::BuildSearchPage();
    const QString good = g().engineText;
    ASSERT_TRUE(good.endsWith("</html>"));
    EXPECT_FALSE(g().flags.errorOccurred);

    // A non-numeric "lots" makes the build fail; the page of the last build must stay, with one
    // warning.
    g().advanced[AdvancedSettings::MaxPagesShown] = "lots";
    g().index.append(test::Page("k2", "u2", "t2", "d2", "c2"));
    script::BuildSearchPage();
    EXPECT_EQ(g().engineText, good);
    EXPECT_TRUE(g().flags.errorOccurred);
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_EQ(messages->shown[0].text,
              "There was an error creating the HTML and JavaScript.\r\nThe search page was not "
              "changed: it still holds the page of the last build.");
    EXPECT_EQ(messages->shown[0].icon, MessagePort::Icon::Exclamation);

    // A command-line run shows nothing but still records the failure.
    g().flags.batchRun = true;
    g().flags.errorOccurred = false;
    script::BuildSearchPage();
    EXPECT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(g().flags.errorOccurred);
}

// The window closing at an event turn of the build, which empties the index: the build reads
// none of the records it let go, ends without a page and without the failure warning, and the
// page of the last build stays. At a turn inside the page arrays, and at the last one.
TEST_F(PageBuildTest, AWindowClosedDuringTheBuildLeavesTheLastPage) {
    // Turn 2 falls inside the page arrays and turn 11 is the last of the build.
    for (const int closeAt : {2, 11}) {
        SCOPED_TRACE(closeAt);
        messages = test::FreshGeneratorState();
        g().index.append(test::Page("k", "u", "t", "d", "c"));
        script::BuildSearchPage();
        const QString good = g().engineText;
        for (int n = 1; n <= 100; ++n)
            g().index.append(test::Page(QString::number(n), QString("p%1.html").arg(n), QString(),
                                        "Description", QString("text of page %1 ").arg(n).repeated(50)));
        auto pump = std::make_shared<test::CountingEventPump>();
        // At the chosen turn the pump marks the window closing and empties the index, as a closed
        // window does.
        pump->onPump = [closeAt](long long turn) {
            if (turn != closeAt) return;
            g().flags.closing = true;
            g().index.clear();
        };
        g().ports.events = pump;
        script::BuildSearchPage();
        // The pump count equals closeAt only if no turn came after the closing.
        EXPECT_EQ(pump->count, closeAt) << "the build went on after the closing";
        EXPECT_EQ(g().engineText, good);
        EXPECT_FALSE(g().engineFrame);
        EXPECT_FALSE(g().flags.errorOccurred);
        EXPECT_TRUE(messages->shown.isEmpty());
    }
}

TEST_F(PageBuildTest, FailureInTheSearchFunctionsLeavesNoPage) {
    script::PageBuild failing;
    // A failure thrown by the search functions leaves no page; this test had no earlier build, so
    // engineText is empty.
    failing.searchFunctions = [](PageContext &) { throw script::BuildFailure("bad"); };
    script::BuildSearchPage(failing);
    EXPECT_TRUE(g().engineText.isEmpty());
    ASSERT_EQ(messages->shown.size(), 1);
    EXPECT_TRUE(messages->shown[0].text.endsWith("No search page was made."));
}

TEST_F(PageBuildTest, StatusLineAndRepeatability) {
    QStringList statuses;
    // The connection is held in listening so the status lambda stays connected for the rest of the
    // test.
    const auto listening = g().onFinishedStatus.connect([&](const QString &s) { statuses << s; });
    g().index.append(test::Page("k", "u", "", "", ""));
    script::BuildSearchPage();
    const QString first = g().engineText;
    script::BuildSearchPage();
    EXPECT_EQ(g().engineText, first);
    EXPECT_EQ(statuses, QStringList({"Finalizing HTML code ...", "Finalizing HTML code ..."}));
    // An empty index still gives a complete page with a declared, empty page array.
    g().index.clear();
    script::BuildSearchPage();
    // An empty index still declares an empty page array.
    EXPECT_TRUE(g().engineText.contains("sQ1=new Array();var sQb=0;"));
    EXPECT_TRUE(g().engineText.endsWith("</html>"));
}

}  // namespace
