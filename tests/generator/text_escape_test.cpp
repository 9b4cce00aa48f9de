#include "generator/JsBuilder.h"

#include <gtest/gtest.h>

#include <random>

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

// The UTF-8 forms must be the bytes of the text forms' toUtf8(), for any text: the page file is
// written from them, and its bytes are those of the whole page's toUtf8().
TEST(TextEscapeTest, Utf8FormsAreTheBytesOfTheTextForms) {
    const auto u = [](std::initializer_list<char16_t> units) {
        return QString(reinterpret_cast<const QChar *>(units.begin()), qsizetype(units.size()));
    };
    const QString a15(15, 'a'), a16(16, 'a'), a31(31, 'a');
    const QString cases[] = {
        "", "plain", a16 + a16 + "x", "a &quot;b&quot; c:\\\\d &lt;e&gt;",
        // Characters that need a repair, at the start and on either side of a block's end.
        "\"" + a31, a15 + "\"" + a16, a16 + "<" + a15, a31 + ">", a15 + "\r" + a16, a16 + "\n",
        a15 + "\\" + a16, a15 + "\\\\" + a16, a16 + "\\\\\\" + a16, QString(40, '\\'), QString(41, '\\'),
        "x //  End of Quillmaze script.", a15 + "Quillmaze" + a16, a16 + "Quillmaz", a16 + "Q" + a16,
        "Quillmaze", a31 + "Quillmaze", "QQuillmazeQ",
        a15 + QChar(0x2028) + a16, QChar(0x2029) + a31, a16 + QChar(0x2027) + QChar(0x202A),
        // Every length of UTF-8 character, where a block ends and inside one.
        a15 + "\u00e9" + a16 + "\u20ac" + a16 + "\u07ff\u0800\u0080\u007f", "\ufeff\uffff\ufffe" + a31,
        QString("caf\u00e9 \u20ac") + a16, a16 + QChar(0) + a15,
        // Surrogates: pairs (also across a block's end), lone halves, halves out of order.
        a15 + "\U0001F600" + a16, a16 + "\U00010000\U0010FFFF", u({0xD800}), u({0xDC00}),
        a31 + u({0xD83D}), a15 + u({0xD83D}) + a16, u({0xDE00, 0xD83D}), u({0xD83D, 0xD83D, 0xDE00}),
        u({0xD83D, 0x0022, 0xDE00}), u({0xD83D, 0x005C, 0x005C}) + "Quillmaze",
    };
    for (const QString &c : cases) {
        QByteArray bytes = "pre:";
        AppendUtf8(bytes, c);
        EXPECT_EQ(bytes, "pre:" + c.toUtf8()) << c.toStdString();
        bytes = "pre:";
        AppendSafeStoredUtf8(bytes, c);
        QString text = "pre:";
        AppendSafeStoredText(text, c);
        EXPECT_EQ(bytes, text.toUtf8()) << c.toStdString();
        // The same text as the index holds it, one byte a character when it can be.
        bytes = "pre:";
        AppendSafeStoredUtf8(bytes, quill::StoredText(c));
        EXPECT_EQ(bytes, text.toUtf8()) << c.toStdString();
    }
    // A surrogate half without its partner is "?", as toUtf8() writes it.
    QByteArray lone;
    AppendUtf8(lone, u({0xDC00, 0x0041, 0xD800}));
    EXPECT_EQ(lone, "?A?");

    // Random texts of the same parts, of every length up to some blocks.
    const QString parts[] = {"a", "b c", "&quot;", "\\", "\\\\", "\"", "<", ">", "\r", "\n",
                             "Q", "Quillmaze", "Quillmaz", "\u00e9", "\u00ff", "\u0080", "\u00a0",
                             "\u20ac", QString(QChar(0x2028)),
                             QString(QChar(0x2029)), "\U0001F600", u({0xD83D}), u({0xDE00}), a16};
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        QString c;
        const int pieces = int(random() % 24);
        for (int i = 0; i < pieces; ++i) {
            const std::size_t at = random() % 64;
            c += at < std::size(parts) ? parts[at] : QString(QChar(char16_t(u'a' + at % 26)));
        }
        QByteArray bytes;
        AppendSafeStoredUtf8(bytes, c);
        QString text;
        AppendSafeStoredText(text, c);
        ASSERT_EQ(bytes, text.toUtf8()) << c.toStdString();
        bytes.clear();
        AppendSafeStoredUtf8(bytes, quill::StoredText(c));
        ASSERT_EQ(bytes, text.toUtf8()) << c.toStdString();
        bytes.clear();
        AppendUtf8(bytes, c);
        ASSERT_EQ(bytes, c.toUtf8()) << c.toStdString();
    }
}

TEST(TextEscapeTest, StoredFormOfRawAddress) {
    EXPECT_EQ(StoredFormOf("http://h/a\"b\\c<d>.html?x=1&y=2"),
              "http://h/a&quot;b\\\\c&lt;d&gt;.html?x=1&amp;y=2");
    EXPECT_EQ(StoredFormOf("a\r\nb"), "a  b");
    // A page line keeps an address's line breaks, as script escapes, so its link names the file.
    EXPECT_EQ(StoredLinkOf(QStringLiteral("a\"\\\r\nb\u2028c\u2029.html")),
              QStringLiteral("a&quot;\\\\\\r\\nb\\u2028c\\u2029.html"));
    // Every "&" is stored as "&amp;": a name holding the text of a reference keeps it, and HTML,
    // which reads the old names without ";" too ("&copy", "&sect"), reads no reference where
    // the address holds none.
    const struct { const char *raw, *stored; } names[] = {
        {"a&lt;b.html", "a&amp;lt;b.html"},
        {"x&amp;y.html", "x&amp;amp;y.html"},
        {"a<b.html", "a&lt;b.html"},
        {"n&#60;1&#x3c;2.html", "n&amp;#60;1&amp;#x3c;2.html"},
        {"p.php?a=1&b=2&lt=3&amp", "p.php?a=1&amp;b=2&amp;lt=3&amp;amp"},
        {"page.html?a=1&section=2", "page.html?a=1&amp;section=2"},
        {"k&copy.html", "k&amp;copy.html"},
        {"&b;&#;&#x;&#12345678;&1a;", "&amp;b;&amp;#;&amp;#x;&amp;#12345678;&amp;1a;"},
    };
    for (const auto &n : names) {
        EXPECT_EQ(StoredLinkOf(n.raw), QString(n.stored)) << n.raw;
        EXPECT_EQ(StoredFormOf(n.raw), QString(n.stored)) << n.raw;
    }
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
