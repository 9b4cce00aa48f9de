#include <gtest/gtest.h>

#include "settings/TextRoutines.h"
#include "settings/TextScan.h"

#include <QBuffer>
#include <QStringList>
#include <algorithm>

using namespace quill::text;
namespace textScan = quill::textScan;

namespace {

struct TextCase {
    const char *input;
    const char *prepared;  // PrepareIndexText
    const char *decoded;   // DecodeEntities
};

QString u(const char *s) { return QString::fromUtf8(s); }

}  // namespace

TEST(TextRoutines, PrepareAndDecodeTable) {
    const TextCase cases[] = {
        {"", "", ""},
        {"  one   two  ", "one two ", "  one   two  "},
        {"line one\r\n\tline two", "line one line two", "line one\r\n\tline two"},
        // A reference needs eight characters after the "&": at the very end it stays.
        {"caf&eacute;", "caf&eacute;", "caf&eacute;"},
        {"caf&eacute; au lait", "café au lait", "café au lait"},
        {"&Eacute;clair au caf&eacute; noir", "Éclair au café noir", "Éclair au café noir"},
        {"&EACUTE;clair and more text", "&EACUTE;clair and more text",
         "&EACUTE;clair and more text"},
        {"&#233;t&#xE9; long enough", "été long enough", "été long enough"},
        {"&#xe9;t&#xE9; long enough", "&#xe9;té long enough", "&#xe9;té long enough"},
        {"&#XE9; and more text", "&#XE9; and more text", "&#XE9; and more text"},
        {"&#0233; and more text", "&#0233; and more text", "&#0233; and more text"},
        {"A &amp; B and others", "A &amp; B and others", "A &amp; B and others"},
        {"&sup2; and some more text", "&sup2; and some more text", "&sup2; and some more text"},
        {"&times; and some more text", "&times; and some more text", "&times; and some more text"},
        {"&Szlig;&Iquest;&szlig; more", "ß¿ß more", "ß¿ß more"},
        {"&; nothing to see here", "&; nothing to see here", "&; nothing to see here"},
        {"x &nbsp;yes, and more", "x  yes, and more", "x &nbsp;yes, and more"},
        {"x&nbsp;  yes, and more", "x yes, and more", "x&nbsp;  yes, and more"},
        {"x&#xA0;y&Nbsp;z&#160;and more", "x y z and more", "x&#xA0;y&Nbsp;z&#160;and more"},
        {"price 5&euro; per item", "price 5€ per item", "price 5&euro; per item"},
        {"price 5&#128; per item", "price 5€ per item", "price 5&#128; per item"},
        {"say \"hi\" <b>now</b>", "say &quot;hi&quot; &lt;b&gt;now&lt;/b&gt;",
         "say \"hi\" <b>now</b>"},
        {"<p>&nbsp;caf&eacute; ok</p>", "&lt;p&gt; café ok&lt;/p&gt;", "<p>&nbsp;café ok</p>"},
        // A single space copied with the words around it, before a blank, a stop or the end.
        {"a word \n and \"quoted\" \tmore text at its end ", "a word and &quot;quoted&quot; more text at its end ",
         "a word \n and \"quoted\" \tmore text at its end "},
        {"one two three four five six &nbsp;seven", "one two three four five six  seven",
         "one two three four five six &nbsp;seven"},
        // Non-Latin text is never taken for blanks.
        {"日本語  テキスト", "日本語 テキスト", "日本語  テキスト"},
    };
    for (const TextCase &c : cases) {
        EXPECT_EQ(PrepareIndexText(u(c.input)), u(c.prepared)) << c.input;
        EXPECT_EQ(DecodeEntities(u(c.input)), u(c.decoded)) << c.input;
    }
}

TEST(TextRoutines, BackslashRunsAreMadeEven) {
    const std::pair<const char *, const char *> cases[] = {
        {"a\\b", "a\\\\b"},         {"a\\\\b", "a\\\\b"},
        {"a\\\\\\b", "a\\\\\\\\b"}, {"end\\", "end\\\\"},
        {"\\", "\\\\"},             {"x\\ \\\\y", "x\\\\ \\\\y"},
    };
    for (const auto &[in, out] : cases) {
        EXPECT_EQ(PrepareIndexText(u(in)), u(out)) << in;
        EXPECT_EQ(DecodeEntities(u(in)), u(in)) << in;
    }
}

TEST(TextRoutines, EveryTableNameDecodes) {
    // Spot checks across the table: each name, decimal and hex form of a row gives its character.
    const std::tuple<const char *, int> rows[] = {
        {"iexcl", 161}, {"yen", 165}, {"copy", 169}, {"reg", 174}, {"iquest", 191},
        {"Agrave", 192}, {"Ouml", 214}, {"Oslash", 216}, {"THORN", 222}, {"divide", 247},
        {"yuml", 255},
    };
    for (const auto &[name, code] : rows) {
        const QString expected = QString(QChar(code)) + u(" tail text");
        const QString forms[] = {u(name), QStringLiteral("#%1").arg(code),
                                 QStringLiteral("#x") + QString::number(code, 16).toUpper()};
        for (const QString &form : forms) {
            const QString in = QLatin1Char('&') + form + u("; tail text");
            EXPECT_EQ(PrepareIndexText(in), expected) << in.toStdString();
            EXPECT_EQ(DecodeEntities(in), expected) << in.toStdString();
        }
    }
}

TEST(TextRoutines, EveryNumericFormDecodesExactlyItsRows) {
    // Rows: 161-165, 169, 174, 191-255 without 215; the index form adds the no-break space (160,
    // decimal and hexadecimal) and the euro (decimal 128 only).
    const auto hasRow = [](int code) {
        return (code >= 161 && code <= 165) || code == 169 || code == 174 ||
               (code >= 191 && code <= 255 && code != 215);
    };
    const QString tail = u("; tail text");
    for (int code = 0; code < 1000; ++code) {
        const QString decimal = QStringLiteral("a&#%1").arg(code, 3, 10, QLatin1Char('0')) + tail;
        const QString row = hasRow(code) ? u("a") + QChar(code) + u(" tail text") : decimal;
        // The no-break space gives a blank, and the blank after it is dropped.
        const QString indexRow = code == 160   ? u("a tail text")
                                 : code == 128 ? u("a€ tail text")
                                               : row;
        EXPECT_EQ(PrepareIndexText(decimal), indexRow) << code;
        EXPECT_EQ(DecodeEntities(decimal), row) << code;
        if (code > 0xFF) continue;
        const QString upperHex = u("a&#x") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper() + tail;
        const QString hexRow = hasRow(code) ? u("a") + QChar(code) + u(" tail text") : upperHex;
        EXPECT_EQ(PrepareIndexText(upperHex), code == 160 ? u("a tail text") : hexRow) << code;
        EXPECT_EQ(DecodeEntities(upperHex), hexRow) << code;
        // A lower-case hexadecimal digit makes no name.
        const QString lowerHex = QStringLiteral("a&#x%1").arg(code, 2, 16, QLatin1Char('0')) + tail;
        if (lowerHex != upperHex) {
            EXPECT_EQ(PrepareIndexText(lowerHex), lowerHex) << code;
        }
    }
    // Names are looked up exactly: neighbours in sort order, prefixes and case variants miss.
    const std::pair<const char *, const char *> names[] = {
        {"AElig", "Æ"}, {"Aacute", "Á"}, {"ETH", "Ð"}, {"eth", "ð"}, {"yuml", "ÿ"}, {"iexcl", "¡"},
        {"Aelig", nullptr}, {"Eth", nullptr}, {"yum", nullptr}, {"yumlx", nullptr}, {"A", nullptr},
        {"zzzzzz", nullptr}, {"AAAAAA", nullptr}, {"euroX", nullptr}, {"NBSP", nullptr},
    };
    for (const auto &[name, decoded] : names) {
        const QString in = u("&") + u(name) + tail;
        const QString out = decoded ? u(decoded) + u(" tail text") : in;
        EXPECT_EQ(PrepareIndexText(in), out) << name;
        EXPECT_EQ(DecodeEntities(in), out) << name;
    }
}

TEST(TextRoutines, SplitText) {
    struct Case {
        const char *text;
        QStringList expected;
    };
    const Case cases[] = {
        {"a b c", {"", "a", "b", "c"}},
        {"a b c ", {"", "a", "b", "c"}},
        {"a b c  ", {"", "a", "b", "c", ""}},
        {"html", {"html"}},
        {"html ", {"html"}},
        {" ", {""}},
        {" a", {"", "", "a"}},
        {"a  b", {"", "a", "", "b"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitText(u(c.text), u(" ")), c.expected) << c.text;

    EXPECT_EQ(SplitText(u("a b c d"), u(" "), 2), (QStringList{"", "a", "b", "c d"}));
    EXPECT_TRUE(SplitText(u("a b"), u(" "), 0).isEmpty());
    EXPECT_TRUE(SplitText(u("a b"), u(" "), -2).isEmpty());
    EXPECT_EQ(SplitText(u("a b"), u(""), -1), QStringList{u("a b")});
    // The compare mode reaches only the trailing test; the cutting stays case-sensitive.
    EXPECT_EQ(SplitText(u("aXbx"), u("X"), -1, 1), (QStringList{"", "a", "b"}));
    EXPECT_EQ(SplitText(u("axbX"), u("X"), -1, 0), QStringList{u("axb")});
}

TEST(TextRoutines, ReplaceText) {
    struct Case {
        const char *text, *search, *replacement;
        int start, count;
        const char *expected;
    };
    const Case cases[] = {
        {"a&amp;b&amp;c", "&amp;", "&", 1, -1, "a&b&c"},
        {"a&amp;b&amp;c", "&amp;", "&", 1, 1, "a&b&amp;c"},
        {"xa xa xa", "xa", "y", 4, 1, "xa y xa"},
        {"aaa", "a", "aa", 1, -1, "aaaaaa"},
        {"abc", "b", "", 1, -1, "ac"},
        {"aXa", "x", "y", 1, -1, "aXa"},
        {"abab", "ab", "x", 1, 0, "abab"},
        {"abab", "ab", "x", 1, -2, "abab"},
        {"", "a", "b", 1, -1, ""},
        // An empty search text leaves the text as it is.
        {"keep me", "", "x", 1, -1, "keep me"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReplaceText(u(c.text), u(c.search), u(c.replacement), c.start, c.count),
                  u(c.expected))
            << c.text << " / " << c.search;
}

TEST(TextRoutines, ReplaceTextReachesBeyondShortPositions) {
    QString text(40000, QLatin1Char('x'));
    text.replace(34999, 3, QStringLiteral("abc"));
    const QString result = ReplaceText(text, QStringLiteral("abc"), QStringLiteral("Z"));
    EXPECT_EQ(result.size(), 39998);
    EXPECT_EQ(result.indexOf(QLatin1Char('Z')), 34999);
    EXPECT_FALSE(result.contains(QStringLiteral("abc")));
}

TEST(TextRoutines, CutsFallBetweenCharacters) {
    struct Case {
        const char *text;
        qsizetype limit, cut;
    };
    const Case cases[] = {
        {"xy\xF0\x9F\x98\x80zz", 3, 2},  // inside the pair of an emoji: before it
        {"xy\xF0\x9F\x98\x80zz", 4, 4},  // after it
        {"xy\xF0\x9F\x98\x80zz", 2, 2},
        {"\xF0\x9F\x98\x80", 1, 0},
        {"cafe\xCC\x81s", 4, 3},         // "e" and its combining acute stay together
        {"cafe\xCC\x81s", 5, 5},
        {"a\xCC\x81\xCC\xA3" "b", 2, 0},  // a letter with two marks
        {"a\xCC\x81\xCC\xA3" "b", 3, 3},
        {"abc", 2, 2},
        {"abc", 3, 3},
        {"abc", 9, 3},
        {"abc", 0, 0},
        {"", 0, 0},
        {"ab\r\ncd", 3, 2},  // a line break is one character
        {"ab\r\ncd", 4, 4},
        {"ab\n\rcd", 3, 3},
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!x", 4, 4},  // after a flag (two regional indicators)
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!x", 2, 0},
        {"a\xE2\x80\x8D" "b", 1, 0},  // a joiner stays with what it follows
    };
    for (const Case &c : cases) {
        const QString text = u(c.text);
        EXPECT_EQ(CharacterCut(text, c.limit), c.cut) << c.text << " at " << c.limit;
        QString cut = text;
        EXPECT_EQ(TruncateAtCharacter(cut, c.limit), text.size() - c.cut);
        EXPECT_EQ(cut, text.left(c.cut));
        EXPECT_TRUE(cut.isValidUtf16());
    }
}

TEST(TextRoutines, WriteUtf8InPiecesGivesTheBytesOfToUtf8) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two halves
    const QString texts[] = {
        "", "plain", u("café, €, 日本"), "a" + pair + "b" + pair, pair + pair + pair,
        QString("x") + QChar(0xD800), QString(QChar(0xDC00)) + "x" + QChar(0xD800) + "y",
        QString(5000, u'é') + pair,
    };
    for (const QString &text : texts) {
        // Counted without writing, the same bytes, in either form a stored text takes.
        EXPECT_EQ(Utf8Size(text), text.toUtf8().size()) << text.size();
        if (const QByteArray latin = text.toLatin1(); QString::fromLatin1(latin) == text)
            EXPECT_EQ(Utf8Size(QLatin1StringView(latin)), text.toUtf8().size()) << text.size();
        for (qsizetype piece : {1, 2, 3, 16 * 1024}) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            EXPECT_TRUE(WriteUtf8(out, text, piece));
            EXPECT_EQ(out.data(), text.toUtf8()) << text.size() << " in pieces of " << piece;
        }
    }
    QBuffer closed;  // a device that takes nothing
    EXPECT_FALSE(WriteUtf8(closed, u("text")));
}

TEST(TextRoutines, ScansFindWhatACharacterLoopFinds) {
    // Runs of every length around the eight characters a step takes, with the character sought
    // at every place, and characters whose code has the top bit set (never "below 33").
    const char16_t stops[] = {u'<', u'>', u'"', u'\\'};
    const char16_t fillers[] = {u'a', 0x00E9, 0x8000, 0xFFFF, 0xD83D, u'!'};
    const char16_t finds[] = {u'<', u'>', u'"', u'\\', u' ', u'\t', 0, 32, 33};
    for (qsizetype length = 0; length <= 19; ++length) {
        for (const char16_t filler : fillers) {
            for (const char16_t find : finds) {
                for (qsizetype at = 0; at <= length; ++at) {
                    QString text(length, QChar(filler));
                    if (at < length) text[at] = QChar(find);
                    const QChar *s = text.constData();
                    for (qsizetype from = 0; from <= length; ++from) {
                        qsizetype blankOrStop = from, stop = from;
                        while (blankOrStop < length && text[blankOrStop].unicode() >= 33 &&
                               !std::count(std::begin(stops), std::end(stops), text[blankOrStop].unicode()))
                            ++blankOrStop;
                        while (stop < length && !std::count(std::begin(stops), std::end(stops), text[stop].unicode()))
                            ++stop;
                        ASSERT_EQ(textScan::findAny<true>(s, from, length, stops), blankOrStop) << length << ' ' << at;
                        ASSERT_EQ(textScan::findAny<false>(s, from, length, stops), stop) << length << ' ' << at;
                    }
                    QString blanked(length, Qt::Uninitialized);
                    textScan::copyBlanked(s, length, blanked.data());
                    QString expected = text;
                    for (QChar &c : expected)
                        if (c.unicode() < 33) c = u' ';
                    ASSERT_EQ(blanked, expected);
                }
            }
        }
    }
}

TEST(TextRoutines, CollapsedRunsEndWhereACharacterLoopEndsThem) {
    // A run of copied text where blanks collapse ends at a stop, a blank other than a space, or a
    // space followed by a blank or the end; after a blank, a space ends it at once. Runs of every
    // length around the eight characters a step takes, with a space and another character at
    // every pair of places.
    const char16_t stops[] = {u'<', u'>', u'"', u'\\'};
    const char16_t fillers[] = {u'a', 0x8000};
    const char16_t others[] = {u'<', u'\\', u' ', u'\t', 0, 31, 32, 33, 0xFFFF};
    const auto stopAt = [&](const QString &text, qsizetype p, bool afterBlank) {
        if (afterBlank && p < text.size() && text[p] == u' ') return p;
        for (; p < text.size(); ++p) {
            const char16_t c = text[p].unicode();
            const bool blankNext = p + 1 == text.size() || text[p + 1].unicode() < 33;
            if (c < 32 || (c == u' ' && blankNext) || std::count(std::begin(stops), std::end(stops), c)) return p;
        }
        return text.size();
    };
    for (qsizetype length = 0; length <= 18; ++length)
        for (const char16_t filler : fillers)
            for (const char16_t other : others)
                for (qsizetype space = 0; space <= length; ++space)
                    for (qsizetype at = 0; at <= length; ++at) {
                        QString text(length, QChar(filler));
                        if (space < length) text[space] = u' ';
                        if (at < length) text[at] = QChar(other);
                        for (qsizetype from = 0; from <= length; ++from)
                            for (const bool afterBlank : {false, true})
                                ASSERT_EQ(textScan::findCollapsedRunEnd(text.constData(), from, length, stops, afterBlank),
                                          stopAt(text, from, afterBlank))
                                    << length << ' ' << space << ' ' << at << ' ' << from << ' ' << afterBlank;
                    }
}

TEST(TextRoutines, ListHasWordAsThePaddedListHoldsThePaddedWord) {
    // Each answer is that of (" " + list + " ").contains(" " + word + " "): whole words only,
    // doubled and edge spaces as written, a first partial match passed over for a later whole one.
    struct Case { const char *list, *word; bool sensitive, insensitive; };
    const Case cases[] = {
        {"html htm shtml", "htm", true, true},
        {"html htm shtml", "html", true, true},
        {"html htm shtml", "shtml", true, true},
        {"shtml xhtml", "html", false, false},
        {"htmlx html", "html", true, true},
        {"html", "HTML", false, true},
        {"a  b", "b", true, true},
        {" pdf ", "pdf", true, true},
        {"pdf", "", false, false},
        {"", "pdf", false, false},
        {"doc docx", "doc docx", true, true},
    };
    for (const Case &c : cases) {
        for (const bool sensitive : {true, false}) {
            const Qt::CaseSensitivity cs = sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
            const bool padded = !QString(c.word).isEmpty() &&
                                (u' ' + u(c.list) + u' ').contains(u' ' + u(c.word) + u' ', cs);
            EXPECT_EQ(ListHasWord(u(c.list), u(c.word), cs), sensitive ? c.sensitive : c.insensitive)
                << c.list << " / " << c.word;
            EXPECT_EQ(ListHasWord(u(c.list), u(c.word), cs), padded) << c.list << " / " << c.word;
        }
    }
}
