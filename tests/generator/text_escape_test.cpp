#include "generator/JsBuilder.h"

#include <gtest/gtest.h>

using namespace quill::script;

namespace {

struct Pair {
    QString in, out;
};

TEST(TextEscapeTest, EscapeJSString) {
    const Pair cases[] = {
        {"", ""},
        {"a\"b\\c", "a\\\"b\\\\c"},
        {"it's", "it\\'s"},
        {"one\r\ntwo", "one\\r\\ntwo"},
        {QString("a") + QChar(0x2028) + "b" + QChar(0x2029), "a\\u2028b\\u2029"},
        {"x</script>y</SCRIPT >", "x\\x3C/script>y\\x3C/SCRIPT >"},
        {"<script src=x>", "\\x3Cscript src=x>"},
        {"<!-- c --> <b>", "\\x3C!-- c --> <b>"},
        {"//  End of Quillmaze script.", "/\\/  End of Quillmaze script."},
        {"Caf\u00e9 \u20ac", "Caf\u00e9 \u20ac"},
    };
    for (const Pair &c : cases) EXPECT_EQ(EscapeJSString(c.in), c.out) << c.in.toStdString();
}

TEST(TextEscapeTest, SplitScriptEndTagKeepsTheTagForTheResults) {
    EXPECT_EQ(SplitScriptEndTag("a</SCRIPT>b</script>", "sOutput"),
              "a</scr\"; sOutput +=\"ipt>b</scr\"; sOutput +=\"ipt>");
    EXPECT_EQ(SplitScriptEndTag("no tag", "sQk"), "no tag");
}

TEST(TextEscapeTest, SafeStoredTextRepairsOnlyWhatBreaks) {
    const Pair cases[] = {
        // Well-formed stored text passes unchanged.
        {"a &quot;b&quot; c:\\\\d &lt;e&gt;", "a &quot;b&quot; c:\\\\d &lt;e&gt;"},
        {"\\\\\\\\", "\\\\\\\\"},
        // Stray characters that would end the string or open markup.
        {"lone \\ and end\\", "lone \\\\ and end\\\\"},
        {"three \\\\\\x", "three \\\\\\\\x"},
        {"raw \"q\" <img>", "raw &quot;q&quot; &lt;img&gt;"},
        {"l1\nl2\r", "l1\\nl2\\r"},
        {QString("p") + QChar(0x2028), "p\\u2028"},
        {"x //  End of Quillmaze script.", "x /\\/  End of Quillmaze script."},
    };
    for (const Pair &c : cases) {
        EXPECT_EQ(SafeStoredText(c.in), c.out) << c.in.toStdString();
        QString appended = "pre:";
        AppendSafeStoredText(appended, c.in);
        EXPECT_EQ(appended, "pre:" + c.out) << c.in.toStdString();
    }
}

TEST(TextEscapeTest, StoredFormOfRawAddress) {
    EXPECT_EQ(StoredFormOf("http://h/a\"b\\c<d>.html?x=1&y=2"),
              "http://h/a&quot;b\\\\c&lt;d&gt;.html?x=1&y=2");
    EXPECT_EQ(StoredFormOf("a\r\nb"), "a  b");
}

TEST(TextEscapeTest, AttributeValues) {
    EXPECT_EQ(QuotedAttribute("Find it"), "\"Find it\"");
    EXPECT_EQ(QuotedAttribute("a\"b<c>&d"), "\"a&quot;b&lt;c&gt;&amp;d\"");
}

TEST(TextEscapeTest, WholeNumberRoundsHalvesToEven) {
    const std::pair<const char *, int> cases[] = {
        {"25", 25}, {" 25 ", 25}, {"25.5", 26}, {"24.5", 24}, {"-1", -1}, {"2.4999", 2}};
    for (const auto &[text, value] : cases) EXPECT_EQ(WholeNumber(text), value) << text;
    for (const char *bad : {"", "abc", "12abc", "1e12", "nan"})
        EXPECT_THROW(WholeNumber(bad), BuildFailure) << bad;
}

}  // namespace
