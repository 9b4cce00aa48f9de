// The HTML parser: text, title, ignored elements, comments, word-separating tags, META data,
// the links of A, AREA, FRAME, OPTION and refresh, BASE HREF; the plain-text normaliser.
#include <gtest/gtest.h>

#include "IndexerTestSupport.h"

using namespace quill;

namespace {

class Parser : public ::testing::Test {
protected:
    void SetUp() override {
        pump = test::resetIndexerGlobals();
        g().flags.indexState = IndexState::Indexing;
        g().wizard.scope = CrawlScope::AllPages;
        admin.pumpIntervalMs = 0;
        admin.defaultFile = "index.html";
        admin.startFolder = "http://site/";
        admin.startDomain = admin.siteDomain = "http://site/";
    }
    bool parse(const QString &html) {
        g().exchange.receivedText = html;
        admin.baseFolder = "http://site/dir/";
        return admin.ParseHTML();
    }
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        for (const auto &r : admin.queue().rows()) out.push_back(r.address.toStdString());
        return out;
    }
    std::shared_ptr<test::ScriptedPump> pump;
    Crawler admin;
};

}  // namespace

TEST_F(Parser, TextTitleAndTags) {
    struct Case { const char *html, *content, *title; };
    const Case cases[] = {
        {"", "", ""},
        {"  one   two  ", "one two ", ""},
        {"<title>A <b>B</b> C</title>", "B C", "A "},
        {"<title>One</title><title>Two</title>Body", "Body", "One"},
        {"<TITLE>x  \"y\"\t&amp;</TITLE>", "", "x  &quot;y&quot;&amp;"},
        {"a<!-- x > y -->b", "ab", ""},
        {"a<!---->b<!-->c", "abc", ""},
        {"<!DOCTYPE html>x", "x", ""},
        {"a<script type=x>if (a<b) x</script>b", "ab", ""},
        {"a<SCRIPT>x</ script>y</script >z", "az", ""},
        {"a<scripts>hidden</scripts>b", "ab", ""},
        {"a<style>never closed", "a", ""},
        {"a<br>b", "a b", ""},
        {"a<br/>b", "a b", ""},
        {"a<p>b<p class=x>c<li>d<td>e</td>f<hr>g</option>h<div>i", "a b c d e f g h i", ""},
        {"x > y \"q\" \\", "x &gt; y &quot;q&quot; \\\\", ""},
        {"caf&eacute; au lait", "café au lait", ""},
        {"a <b unclosed text", "a ", ""},
        // A single space before a tag, a quote or a line break, and blanks after a tag.
        {"one <b> two</b>\t \"three\" <i>four</i> \n five ", "one two &quot;three&quot; four five ", ""},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(parse(c.html));
        EXPECT_EQ(admin.pageContent, QString(c.content)) << c.html;
        EXPECT_EQ(admin.pageTitle, QString(c.title)) << c.html;
    }
}

TEST_F(Parser, BlockElementsAndLineBreaksSeparateWordsInlineElementsDoNot) {
    struct Case { const char *html, *content; };
    const Case cases[] = {
        {"<h1>Alpha</h1><div>Beta</div>", "Alpha Beta "},
        {"first<br/>second<BR />third<br clear=all>fourth", "first second third fourth"},
        {"<ul><li>one</li><li>two</ul><ol><li>three</ol>", "one two three "},
        {"<table><tr><th>h</th><td>c1</td><td>c2</td></tr><tr><td>c3</td></tr></table>", "h c1 c2 c3 "},
        {"<dl><dt>term</dt><dd>meaning</dd></dl><pre>code</pre><blockquote>q</blockquote>", "term meaning code q "},
        {"<section><article><header>h</header><p>p</p><footer>f</footer></article></section>", "h p f "},
        {"x<H6 id=t>six</H6>y<hr/>z<address>a</address>", "x six y z a "},
        // Inline elements keep their text joined, as a browser shows it.
        {"<p>bo<b>ld</b> it<i>al</i><span>ic</span><em>s</em><code>c</code><sup>2</sup></p>", "bold italicsc2 "},
        // Names that only begin like a separating one, and a tag without a name, add nothing.
        {"a<pre-x>b</divx>c<h7>d<tdx>e</>g", "abcdeg"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(parse(c.html));
        EXPECT_EQ(admin.pageContent, QString(c.content)) << c.html;
    }
}

// A "<" opens a tag only before an ASCII letter, "/", "!" or "?"; any other is text a browser
// shows, and the text after it stays.
TEST_F(Parser, LessThanThatStartsNoTagIsText) {
    struct Case { const char *html, *content, *title; };
    const Case cases[] = {
        {"b<>0", "b&lt;&gt;0", ""},
        {"WHERE docid<$limit AND rank<=3 AND x<-1 AND y< 2<br>z",
         "WHERE docid&lt;$limit AND rank&lt;=3 AND x&lt;-1 AND y&lt; 2 z", ""},
        {"a < b", "a &lt; b", ""},
        {"ends with <", "ends with &lt;", ""},
        {"x<\xc3\xa9t<1", "x&lt;\xc3\xa9t&lt;1", ""},
        {"<title>a<1 & <2</title>body", "body", "a&lt;1 & &lt;2"},
        // Still tags: a letter, "/", "!" or "?" after the "<".
        {"a<b>c</b>d<!--x-->e<?xml v?>f<B>g", "acdefg", ""},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(parse(QString::fromUtf8(c.html)));
        EXPECT_EQ(admin.pageContent, QString::fromUtf8(c.content)) << c.html;
        EXPECT_EQ(admin.pageTitle, QString(c.title)) << c.html;
    }
}

TEST_F(Parser, ElementsNotIgnoredAreText) {
    g().ignoredTags = {"(void)"};
    parse("a<script>if (a<b) x; c>d</script>e");
    EXPECT_EQ(admin.pageContent, QString("aif (ade"));
    // Doubled blanks in the setting give an empty entry, which names no element.
    g().ignoredTags = {"SCRIPT", "", "STYLE", ""};
    parse("a<p>b<style>c</style>d");
    EXPECT_EQ(admin.pageContent, QString("a bd"));
}

TEST_F(Parser, MetaData) {
    parse("<meta name=\"description\" content=\"A &amp; B <x \\ it's\">"
          "<meta name='KEYWORDS' content='one \"two'>"
          "<meta name=author content=\"Ann Lee\">"
          "<meta name=\"DC.Title\" content=\"T\">"
          "<meta name=\"rating\" content=\"general\">"
          "<meta name=\"unknown\" content=\"u\">"
          "<meta name=\"generator\" content=>"
          "Body");
    EXPECT_EQ(admin.pageDescription, QString("A &amp; B &lt;x \\\\ it's"));
    // Rating and generator are off in a new project; the unreadable content gives no "False".
    EXPECT_EQ(admin.pageContent, QString("BodyKeywords: one Author: Ann Lee DC.Title: T "));

    g().advanced[AdvancedSettings::DescriptionMeta] = "abstract";
    g().advanced[AdvancedSettings::MetaGenerator] = "Yes";
    parse("<meta name=\"description\" content=\"D\"><meta name=\"abstract\" content=\"first\">"
          "<meta name=\"ABSTRACT\" content=\"second\"><meta name=\"generator\" content=>x");
    EXPECT_EQ(admin.pageDescription, QString("second"));
    EXPECT_EQ(admin.pageContent, QString("xDescription: D Generator: "));
}

TEST_F(Parser, RobotsMarks) {
    parse("<a href=\"before.htm\">b</a><meta name=\"robots\" content=\"NoIndex, nofollow\">"
          "<a href=\"after.htm\">a</a>");
    const PageFlags &f = g().exchange.pageFlags;
    EXPECT_TRUE(f.noIndexFound);
    EXPECT_TRUE(f.noFollowFound);
    EXPECT_EQ(queued(), std::vector<std::string>({"http://site/dir/before.htm"}));

    g().exchange.pageFlags.clear();
    g().advanced[AdvancedSettings::MetaRobots] = "No";
    parse("<meta name=\"robots\" content=\"noindex\">");
    EXPECT_FALSE(g().exchange.pageFlags.noIndexFound);
}

TEST_F(Parser, LinksOfEveryKind) {
    parse("<a href=\"a.htm\">A</a>"
          "<area shape=rect href=\"area.htm\">"
          "<frame src=\"frame.htm\">"
          "<select><option value=\"/opt.htm\">o</option><option value=\"rel.htm\">r</option>"
          "<option value=\"http://site/web.htm\">w</option></select>"
          "<meta http-equiv=\"refresh\" content=\"5; URL=next.htm\">"
          "<meta http-equiv='refresh' content=\"5; URL=no1.htm\">"
          "<meta http-equiv=\"refresh\" content=\"5;url='quoted.htm'\">"
          "<base href=\"http://other/b/c.htm\">"
          "<a href=\"after.htm\">x</a>"
          "<a href=\"p.php?u=http://x/&amp;v=1\">q</a>");
    EXPECT_EQ(queued(), std::vector<std::string>({"http://site/dir/a.htm", "http://site/dir/area.htm",
                                     "http://site/dir/frame.htm", "http://site/opt.htm",
                                     "http://site/web.htm", "http://site/dir/next.htm",
                                     "http://other/b/after.htm",
                                     "http://other/b/p.php?u=http://x/&v=1"}));
    // The refresh target in apostrophes keeps them, so the type filter turns it down.
    // Setting 50 switches OPTION values off.
    g().advanced[AdvancedSettings::FollowOptionValues] = "No";
    admin.queue().clear();
    parse("<option value=\"/opt2.htm\">");
    EXPECT_TRUE(queued().empty());
    // A BASE value without a separator leaves no usable folder.
    parse("<base href=\"nothing\">");
    EXPECT_EQ(admin.baseFolder, QString("error://"));
}

TEST_F(Parser, ALinkRepeatedInThePageIsTakenOncePerFolder) {
    // The parser marks a link the page named before (up to "#") since its last BASE HREF; the
    // crawl passes such a link by, so each link is queued once from each folder it is relative to.
    const QString html = "<a href=\"x.htm\">1</a><a href=\"x.htm#f\">2</a><frame src=\"x.htm\">"
                         "<a href=\"#top\">t</a><a href=\"#top\">t</a><base href=\"http://site/other/\">"
                         "<a href=\"x.htm\">3</a><a href=\"y.htm\">4</a><a href=\"x.htm#g\">5</a>";
    HtmlPageParser parser;
    ParsedPage page;
    parser.ParseHTML(html, ParseSettings::Current(), page);
    std::vector<bool> repeats;
    for (const ParsedPage::Step &step : page.steps)
        if (step.kind != ParsedPage::StepKind::BaseHref) repeats.push_back(step.repeat);
    EXPECT_EQ(repeats, std::vector<bool>({false, true, true, false, true, false, false, true}));
    parse(html);
    EXPECT_EQ(queued(), std::vector<std::string>({"http://site/dir/x.htm", "http://site/other/x.htm",
                                                  "http://site/other/y.htm"}));
}

TEST_F(Parser, IndividualPagesFollowNothing) {
    g().flags.individualPages = true;
    parse("word<a href=\"x.htm\">link</a><frame src=\"f.htm\"><meta http-equiv=\"refresh\" content=\"0;URL=r.htm\">");
    EXPECT_EQ(admin.pageContent, QString("wordlink"));
    EXPECT_TRUE(queued().empty());
    g().flags.individualPages = false;
    parse("word<a href=\"x.htm\">link</a>");
    EXPECT_EQ(admin.pageContent, QString("word link"));
}

TEST_F(Parser, EventsEveryFiftyCharactersAndStop) {
    parse("");
    EXPECT_EQ(pump->count, 0);
    parse(QString(120, 'x'));
    EXPECT_EQ(pump->count, 3);  // at characters 1, 51 and 101

    // A Stop seen at a check leaves the content empty and says the parse was cut short; the
    // title read so far stays.
    pump->count = 0;
    pump->onPump = [](int n) { if (n == 2) g().flags.stopIndexing = true; };
    EXPECT_FALSE(parse("<title>Early</title>" + QString(100, 'y')));
    EXPECT_EQ(admin.pageContent, QString());
    EXPECT_EQ(admin.pageTitle, QString("Early"));

    // Back (state 3) in the events of a link stops the links; the parse goes on.
    g().flags.stopIndexing = false;
    pump->count = 0;
    admin.queue().clear();
    pump->onPump = [](int n) { if (n == 2) g().flags.indexState = IndexState::Cancelling; };
    EXPECT_TRUE(parse("<a href=\"one.htm\">1</a>"));
    EXPECT_TRUE(queued().empty());
}

TEST_F(Parser, PumpingIsThrottled) {
    admin.pumpIntervalMs = 60000;
    admin.LetEventsRun(true);
    pump->count = 0;
    parse(QString(5000, 'x'));
    EXPECT_EQ(pump->count, 0);
    g().flags.stopIndexing = true;  // the flags are still tested at every check
    EXPECT_FALSE(parse(QString(100, 'x')));
}

TEST_F(Parser, PlainTextNormaliser) {
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"", ""}, {"   \t", ""}, {"  a\r\n\tb  ", "a b "}, {"\"q\" <x> \\ &amp;", "&quot;q&quot; &lt;x&gt; \\\\ &amp;"},
    };
    for (const Case &c : cases) EXPECT_EQ(Crawler::NormalizeText(c.in), QString(c.out)) << c.in;

    g().exchange.receivedText = "some text";
    EXPECT_TRUE(admin.NormalizePageText());
    EXPECT_EQ(admin.pageContent, QString("some text"));
    g().flags.indexState = IndexState::Cancelling;
    EXPECT_FALSE(admin.NormalizePageText());
    EXPECT_EQ(admin.pageContent, QString());
}

TEST_F(Parser, BuildersGrowWithoutLosingText) {
    // Escapes make the content longer than the page; the builder grows as it fills.
    parse(QString(3000, '"'));
    EXPECT_EQ(admin.pageContent, QString("&quot;").repeated(3000));
    QString expected;
    for (int i = 0; i < 2500; ++i) {
        const QString piece = QString::number(i) + u',';
        admin.AppendTag(piece);
        expected += piece;
    }
    EXPECT_EQ(admin.GetTag(), expected);
}

TEST(PageBytes, Decoding) {
    struct Case { QByteArray bytes; bool sniff; QByteArray type; const char *text; };
    const Case cases[] = {
        // A page that declares UTF-16 but reached us as 8-bit bytes is UTF-8.
        {"<meta charset=\"utf-16\">caf\xc3\xa9", true, {}, "<meta charset=\"utf-16\">café"},
        {"<meta charset = 'UTF-16LE'>\xe9", true, {}, "<meta charset = 'UTF-16LE'>\xef\xbf\xbd"},
        // A text file's META-like text declares nothing.
        {"<meta charset=\"windows-1252\">caf\xc3\xa9", false, {}, "<meta charset=\"windows-1252\">café"},
        {"caf\xc3\xa9", true, {}, "café"},
        {"caf\xe9 \x80", false, {}, "café €"},
        {"\xEF\xBB\xBFx\xc3\xa9", false, {}, "xé"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", false, {}, "x"},
        {QByteArray("\xFF\xFEh\0i\0", 6), false, {}, "hi"},
        {"<meta charset=\"iso-8859-1\">\xc3\xa9", true, {}, "<meta charset=\"iso-8859-1\">Ã©"},
        {"<META http-equiv=Content-Type content=\"text/html; charset=koi8-r\">\xc1", true, {},
         "<META http-equiv=Content-Type content=\"text/html; charset=koi8-r\">а"},
        {"<meta charset=utf-8>caf\xe9!\xc3", true, {}, "<meta charset=utf-8>caf\xef\xbf\xbd!\xef\xbf\xbd"},
        {"caf\xe9", true, "text/html; charset=UTF-8", "caf\xef\xbf\xbd"},
        {"caf\xc3\xa9", true, "text/html; charset=latin1", "cafÃ©"},
        {"", false, {}, ""},
    };
    // A crawl decodes into the text of the page before: longer, shorter, or still shared.
    QString reused(4000, u'x');
    for (const Case &c : cases) {
        EXPECT_EQ(DecodePageBytes(c.bytes, c.sniff, c.type), QString::fromUtf8(c.text)) << c.text;
        DecodePageBytes(c.bytes, c.sniff, c.type, reused);
        EXPECT_EQ(reused, QString::fromUtf8(c.text)) << c.text;
        const QString held = reused;
        DecodePageBytes(c.bytes + "\n", c.sniff, c.type, reused);
        EXPECT_EQ(held, QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(reused, DecodePageBytes(c.bytes + "\n", c.sniff, c.type)) << c.text;
    }
}
