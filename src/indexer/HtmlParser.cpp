// The HTML parser of the indexer: a character machine over the page text that collects the
// visible text, the title and the META data, and notes every link it meets as a step for the
// crawl. It builds no document tree and recognises the tags it needs by the beginning of their
// text, an ignored element only by its whole name, and counts the elements of that name inside
// one to find its end. The second half of the file is the crawl's
// side: the steps of a parsed page taken in order, where the page had them.
#include "indexer/Crawler.h"

#include "indexer/LinkRules.h"
#include "settings/Globals.h"
#include "settings/OsWrappers.h"
#include "settings/ScriptFrame.h"
#include "settings/TextRoutines.h"
#include "settings/TextScan.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace quill {

namespace {

enum ParserState { Text = 1, Tag = 2, TitleText = 3, Comment = 8, Ignored = 9, TagInIgnored = 92 };

inline char16_t asciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Tag names are compared as the upper-cased tag text would be: letters in any case.
inline bool startsCI(QStringView text, const char *upper) {
    qsizetype i = 0;
    for (; upper[i]; ++i)
        if (i >= text.size() || asciiUpper(text[i].unicode()) != char16_t(upper[i])) return false;
    return true;
}
inline bool startsCI(QStringView text, QStringView prefix) {
    if (text.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (asciiUpper(text[i].unicode()) != asciiUpper(prefix[i].unicode())) return false;
    return true;
}

// Whether a tag's text (what lies between "<" and ">") is a tag of the element `name`, in any
// case: the name is followed by the tag's end, a blank or "/", so "B" is not "BODY" nor "BR". A
// closing tag is asked for with its "/" in front of the name.
inline bool namesElement(QStringView tag, QStringView name) {
    if (!startsCI(tag, name)) return false;
    if (tag.size() == name.size()) return true;
    const char16_t next = tag[name.size()].unicode();
    return next <= u' ' || next == u'/';
}

// The labelled META names and the advanced setting that switches each on.
struct MetaName {
    const char *name;
    int setting;
    const char *label;
};
const MetaName kMetaNames[] = {
    {"DESCRIPTION", AdvancedSettings::MetaKeywords, "Description: "},
    {"KEYWORDS", AdvancedSettings::MetaKeywords, "Keywords: "},
    {"RATING", AdvancedSettings::MetaRating, "Rating: "},
    {"GENERATOR", AdvancedSettings::MetaGenerator, "Generator: "},
    {"AUTHOR", AdvancedSettings::MetaAuthor, "Author: "},
    {"ROBOTS", AdvancedSettings::MetaRobots, nullptr},
    {"DC.TITLE", AdvancedSettings::DublinCoreTitle, "DC.Title: "},
    {"DC.CREATOR", AdvancedSettings::DublinCoreCreator, "DC.Creator: "},
    {"DC.SUBJECT", AdvancedSettings::DublinCoreSubject, "DC.Subject: "},
    {"DC.DESCRIPTION", AdvancedSettings::DublinCoreDescription, "DC.Description: "},
    {"DC.PUBLISHER", AdvancedSettings::DublinCorePublisher, "DC.Publisher: "},
    {"DC.CONTRIBUTOR", AdvancedSettings::DublinCoreContributor, "DC.Contributor: "},
    {"DC.DATE", AdvancedSettings::DublinCoreDate, "DC.Date: "},
    {"DC.TYPE", AdvancedSettings::DublinCoreType, "DC.Type: "},
    {"DC.FORMAT", AdvancedSettings::DublinCoreFormat, "DC.Format: "},
    {"DC.IDENTIFIER", AdvancedSettings::DublinCoreIdentifier, "DC.Identifier: "},
    {"DC.SOURCE", AdvancedSettings::DublinCoreSource, "DC.Source: "},
    {"DC.LANGUAGE", AdvancedSettings::DublinCoreLanguage, "DC.Language: "},
    {"DC.RELATION", AdvancedSettings::DublinCoreRelation, "DC.Relation: "},
    {"DC.COVERAGE", AdvancedSettings::DublinCoreCoverage, "DC.Coverage: "},
    {"DC.RIGHTS", AdvancedSettings::DublinCoreRights, "DC.Rights: "},
};

// Reads an attribute value starting right after "name=" or "content=" at position i: quoted in
// either quote, or unquoted. `spaceEnds`: an unquoted value ends at a space. Characters below
// code 32 are dropped; `escape` passes the rest through the one-character escape.
QString readValue(QStringView tag, qsizetype i, bool spaceEnds, bool escape) {
    bool singleQuoted = false, quoted = false;
    if (i < tag.size() && tag[i] == u'"') { quoted = true; ++i; }
    else if (i < tag.size() && tag[i] == u'\'') { quoted = singleQuoted = true; ++i; }
    QString value;
    for (; i < tag.size(); ++i) {
        const QChar c = tag[i];
        if (c == u'"') break;
        if (singleQuoted && c == u'\'') break;
        if (spaceEnds && !quoted && c == u' ') break;
        if (c.unicode() < 32) continue;
        if (escape) HtmlPageParser::EscapeChar(c, value);
        else value.append(c);
    }
    return value;
}

// The one-character escape of every character taken from a page.
inline void escapeInto(QChar c, TextBuilder &out) {
    switch (c.unicode()) {
    case u'"': out.append(u"&quot;"); break;
    case u'\\': out.append(u"\\\\"); break;
    case u'<': out.append(u"&lt;"); break;
    case u'>': out.append(u"&gt;"); break;
    default: out.append(c);
    }
}

// Elements whose text stands apart from the text around them, opening or closing: the block
// elements, list items, table parts and line breaks of the HTML standard's rendering rules.
// Inline elements (A, B, SPAN, EM ...) keep their text joined to what surrounds it. Sorted.
constexpr const char *kSeparatingElements[] = {
    "ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "BODY", "BR", "CAPTION", "CENTER", "COL",
    "COLGROUP", "DD", "DETAILS", "DIALOG", "DIR", "DIV", "DL", "DT", "FIELDSET", "FIGCAPTION",
    "FIGURE", "FOOTER", "FORM", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD",
    "HEADER", "HGROUP", "HR", "HTML", "LEGEND", "LI", "LISTING", "MAIN", "MENU", "NAV", "OL",
    "OPTGROUP", "OPTION", "P", "PLAINTEXT", "PRE", "SEARCH", "SECTION", "SUMMARY", "TABLE",
    "TBODY", "TD", "TFOOT", "TH", "THEAD", "TR", "UL", "XMP"};

// An element name of at most 11 letters and digits packed into one number, a byte a character:
// every tag of a page is looked up, and numbers compare at once.
using PackedName = unsigned __int128;
constexpr qsizetype kPackedNameMax = 11;

// kSeparatingElements packed, in ascending order.
const std::vector<PackedName> &separatingNames() {
    static const std::vector<PackedName> names = [] {
        std::vector<PackedName> packed;
        for (const char *name : kSeparatingElements) {
            PackedName key = 0;
            for (const char *c = name; *c; ++c) key = (key << 8) | uchar(*c);
            packed.push_back(key);
        }
        std::sort(packed.begin(), packed.end());
        return packed;
    }();
    return names;
}

// Whether a tag (its text between "<" and ">", a closing one too) separates words: its element
// name, up to a blank, "/" or the end, is one of kSeparatingElements in any case.
bool separatesWords(QStringView tag) {
    qsizetype i = tag.startsWith(u'/') ? 1 : 0;
    PackedName key = 0;
    qsizetype n = 0;
    for (; i < tag.size(); ++i) {
        const char16_t c = asciiUpper(tag[i].unicode());
        if (c == u' ' || c == u'/') break;
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) || n == kPackedNameMax) return false;
        key = (key << 8) | c;
        ++n;
    }
    if (n == 0) return false;
    const std::vector<PackedName> &names = separatingNames();
    return std::binary_search(names.begin(), names.end(), key);
}

// The characters that end a run of page text copied as it is (blanks other than a single space
// end it too): the start of a tag, and what the content escapes.
constexpr char16_t kTextStops[] = {u'<', u'>', u'"', u'\\'};
constexpr char16_t kTagEnd[] = {u'>'};
constexpr char16_t kTagStart[] = {u'<'};
constexpr char16_t kTagEdges[] = {u'<', u'>'};

// Whether a "<" followed by `next` opens a tag: only before a letter, "/", "!" or "?", as a
// browser reads it; any other "<" (and one at the end of the text) is text.
inline bool opensTag(const QChar *s, qsizetype p, qsizetype n) {
    if (p >= n) return false;
    const char16_t c = s[p].unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'/' || c == u'!' || c == u'?';
}

// The white space of HTML: a space, tab, line feed, form feed or carriage return.
inline bool isHtmlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; }

// Where a tag whose text starts at p (right after its "<") ends: the position of its ">", or n
// when the text ends first. A tag ends at the first ">" outside a quoted attribute value, as a
// browser's tokenizer reads it: a quote opens a value only right after an attribute's "=" (blanks
// between), and the value runs to the next quote of its kind however far that is, so one quote
// left open takes the page's text into the tag as it does in a browser. Every character is
// looked at once. Comments, declarations and processing instructions end at their first ">".
qsizetype tagEndAt(const QChar *s, qsizetype p, qsizetype n) {
    static constexpr char16_t kEndOrQuote[] = {u'>', u'"', u'\''};
    const qsizetype first = textScan::findAny<false>(s, p, n, kEndOrQuote);
    if (first == n || s[first] == u'>') return first;  // no quote before the ">": most tags
    qsizetype i = p;
    if (s[i] == u'/') ++i;
    const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (i >= n || !letter(s[i].unicode())) {
        static constexpr char16_t kEnd[] = {u'>'};
        return textScan::findAny<false>(s, first, n, kEnd);
    }
    while (i < n && !isHtmlBlank(s[i].unicode()) && s[i] != u'/' && s[i] != u'>') ++i;  // the name
    enum { BeforeName, Name, AfterName, BeforeValue, Unquoted } state = BeforeName;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'>') return i;
        switch (state) {
        case BeforeName:
            // A "=" here begins an attribute's name.
            if (!isHtmlBlank(c) && c != u'/') state = Name;
            break;
        case Name:
        case AfterName:
            if (c == u'=') state = BeforeValue;
            else if (c == u'/') state = BeforeName;
            else if (isHtmlBlank(c)) state = AfterName;
            else state = Name;
            break;
        case BeforeValue:
            if (c == u'"' || c == u'\'') {
                const char16_t quote[] = {c};
                i = textScan::findAny<false>(s, i + 1, n, quote);
                if (i == n) return n;
                state = BeforeName;
            } else if (!isHtmlBlank(c)) {
                state = Unquoted;
            }
            break;
        case Unquoted:
            if (isHtmlBlank(c)) state = BeforeName;
            break;
        }
    }
    return n;
}

// The address a refresh META's content leads to, read as a browser reads it ("5; URL=a.html",
// "0;url='a.html'", "30, b.html"): a number, a ";" or "," and the address, after an optional
// "URL=" and in optional quotes. A content a browser does not read, but with "URL=" in it, leads
// to what follows that. Null when it names no address.
QStringView refreshTarget(QStringView content) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype n = content.size();
    qsizetype i = 0;
    while (i < n && blank(content[i])) ++i;
    const qsizetype time = i;
    while (i < n && digit(content[i])) ++i;
    bool read = i > time || (i < n && content[i] == u'.');
    while (read && i < n && (digit(content[i]) || content[i] == u'.')) ++i;
    if (read && i < n) {
        if (content[i] != u';' && content[i] != u',' && !blank(content[i])) {
            read = false;
        } else {
            while (i < n && blank(content[i])) ++i;
            if (i < n && (content[i] == u';' || content[i] == u',')) ++i;
            while (i < n && blank(content[i])) ++i;
        }
    }
    if (!read) {
        const qsizetype u = content.indexOf(QLatin1StringView("URL="), 0, Qt::CaseInsensitive);
        if (u < 0 || n < 5) return {};
        return content.sliced(u + 4);
    }
    if (i == n) return {};  // the page itself, again
    qsizetype url = i;
    if (content.sliced(i).startsWith(QLatin1StringView("url"), Qt::CaseInsensitive)) {
        qsizetype j = i + 3;
        while (j < n && blank(content[j])) ++j;
        if (j < n && content[j] == u'=') {
            ++j;
            while (j < n && blank(content[j])) ++j;
            url = j;
        }
    }
    if (url < n && (content[url] == u'\'' || content[url] == u'"')) {
        const QChar quote = content[url++];
        const qsizetype close = content.indexOf(quote, url);
        return content.sliced(url, (close < 0 ? n : close) - url);
    }
    return content.sliced(url);
}


// Whether a comment's text, as collected, ends with "--" (its end when a ">" follows).
inline bool endsWithDashes(QStringView t) { return t.size() >= 2 && t[t.size() - 1] == u'-' && t[t.size() - 2] == u'-'; }

// Copies a builder's text into `out`, reusing out's storage.
void copyInto(const TextBuilder &b, QString &out) {
    out.resize(b.size());
    if (b.size()) std::copy(b.view().begin(), b.view().end(), out.data());
}

}  // namespace

void TextBuilder::reset(qsizetype expected) {
    if (buf_.size() < expected || buf_.isEmpty()) {
        buf_ = QString(qMax<qsizetype>(expected, 256), Qt::Uninitialized);
        os::AdviseHugePages(buf_.constData(), buf_.size() * qsizetype(sizeof(QChar)));
    }
    data_ = buf_.data();
    size_ = 0;
}

void TextBuilder::grow(qsizetype more) {
    if (!data_) reset(more);
    if (size_ + more <= buf_.size()) return;
    QString larger(qMax(buf_.size() * 2, size_ + more), Qt::Uninitialized);
    os::AdviseHugePages(larger.constData(), larger.size() * qsizetype(sizeof(QChar)));
    std::copy(data_, data_ + size_, larger.data());
    buf_ = std::move(larger);
    data_ = buf_.data();
}

void TextBuilder::append(QStringView s) {
    if (size_ + s.size() > buf_.size() || !data_) grow(s.size());
    std::copy(s.begin(), s.end(), data_ + size_);
    size_ += s.size();
}

void TextBuilder::appendBlanked(QStringView s) {
    if (size_ + s.size() > buf_.size() || !data_) grow(s.size());
    textScan::copyBlanked(s.data(), s.size(), data_ + size_);
    size_ += s.size();
}

void TextBuilder::release() {
    buf_ = QString();
    data_ = nullptr;
    size_ = 0;
}

bool IsVoidElement(QStringView name) {
    // The elements HTML gives no closing tag, the obsolete ones browsers still read so among them.
    static const char *const kVoid[] = {"AREA",  "BASE", "BASEFONT", "BGSOUND", "BR",   "COL",
                                        "EMBED", "FRAME", "HR",      "IMAGE",   "IMG",  "INPUT",
                                        "KEYGEN", "LINK", "META",    "PARAM",   "SOURCE", "TRACK",
                                        "WBR"};
    for (const char *v : kVoid)
        if (qsizetype(std::strlen(v)) == name.size() && startsCI(name, v)) return true;
    return false;
}

namespace {

bool inNameList(QStringView name, std::initializer_list<const char *> names) {
    for (const char *v : names)
        if (qsizetype(std::strlen(v)) == name.size() && startsCI(name, v)) return true;
    return false;
}

// What a browser's tree builder knows of an element, for the elements whose end it implies.
enum ElementFlag : quint32 {
    Special = 1u << 0,       // a start tag of LI, DD or DT does not close one beyond it
    ClosesP = 1u << 1,       // its start tag ends an open paragraph
    Boundary = 1u << 2,      // an end tag does not reach past it (a table, a cell, an object)
    ListItem = 1u << 3,      // LI
    DefItem = 1u << 4,       // DD, DT
    Para = 1u << 5,          // P
    Heading = 1u << 6,       // H1 to H6
    Cell = 1u << 7,          // TD, TH
    Row = 1u << 8,           // TR
    TableSection = 1u << 9,  // THEAD, TBODY, TFOOT
    Caption = 1u << 10,
    Colgroup = 1u << 11,
    Col = 1u << 12,
    Table = 1u << 13,
    Option = 1u << 14,
    Optgroup = 1u << 15,
    Select = 1u << 16,
    SelectCloser = 1u << 17,  // its start tag ends an open SELECT (INPUT, TEXTAREA, ...)
    ClosesItself = 1u << 18,  // its start tag ends an open one of its name (A, BUTTON, NOBR)
    Form = 1u << 19,
    AncestorEnd = 1u << 20,   // its end tag ends whatever is open inside it
    List = 1u << 21,          // OL, UL: LI's end tag does not reach past it
    Permeable = 1u << 22,     // ADDRESS, DIV, P: LI, DD and DT start tags look past it
    Button = 1u << 23,
    Datalist = 1u << 24,
};
constexpr quint32 kTablePart = Cell | Row | TableSection | Caption | Colgroup | Col | Table;
constexpr quint32 kInSelect = Option | Optgroup | Select;

// An element name packed into one number: up to 15 ASCII characters upper-cased, a byte each;
// a longer name (a custom element's) is its hash with the top bit set.
using ElementKey = unsigned __int128;
ElementKey packName(QStringView name) {
    ElementKey key = 0;
    if (name.size() <= 15) {
        bool ascii = true;
        for (QChar c : name) {
            if (c.unicode() >= 128) { ascii = false; break; }
            key = (key << 8) | asciiUpper(c.unicode());
        }
        if (ascii) return key;
    }
    return ElementKey(qHash(name.toString().toUpper())) | (ElementKey(1) << 127);
}

struct NamedFlags {
    const char *name;
    quint32 flags;
};
constexpr quint32 kBlock = Special | ClosesP | AncestorEnd;
const NamedFlags kElementFlags[] = {
    {"A", ClosesItself}, {"ADDRESS", kBlock | Permeable}, {"APPLET", Special | Boundary | AncestorEnd},
    {"ARTICLE", kBlock}, {"ASIDE", kBlock}, {"BLOCKQUOTE", kBlock}, {"BODY", Special},
    {"BUTTON", Special | AncestorEnd | ClosesItself | Button}, {"CAPTION", Special | Boundary | Caption | AncestorEnd},
    {"CENTER", kBlock}, {"COL", Col}, {"COLGROUP", Special | Colgroup | AncestorEnd}, {"DATALIST", Datalist},
    {"DD", kBlock | DefItem}, {"DETAILS", kBlock}, {"DIALOG", ClosesP | AncestorEnd}, {"DIR", kBlock},
    {"DIV", kBlock | Permeable}, {"DL", kBlock}, {"DT", kBlock | DefItem}, {"FIELDSET", kBlock},
    {"FIGCAPTION", kBlock}, {"FIGURE", kBlock}, {"FOOTER", kBlock}, {"FORM", kBlock | Form},
    {"FRAMESET", Special}, {"H1", kBlock | Heading}, {"H2", kBlock | Heading}, {"H3", kBlock | Heading},
    {"H4", kBlock | Heading}, {"H5", kBlock | Heading}, {"H6", kBlock | Heading}, {"HEAD", Special},
    {"HEADER", kBlock}, {"HGROUP", kBlock}, {"HR", Special | ClosesP}, {"HTML", Special | Boundary},
    {"INPUT", Special | SelectCloser}, {"KEYGEN", Special | SelectCloser}, {"LI", kBlock | ListItem},
    {"LISTING", kBlock}, {"MAIN", kBlock}, {"MARQUEE", Special | Boundary | AncestorEnd}, {"MENU", kBlock},
    {"NAV", kBlock}, {"NOBR", ClosesItself}, {"OBJECT", Special | Boundary | AncestorEnd},
    {"OL", kBlock | List}, {"OPTGROUP", Optgroup}, {"OPTION", Option}, {"P", Special | ClosesP | Para | Permeable},
    {"PLAINTEXT", Special | ClosesP}, {"PRE", kBlock}, {"SEARCH", kBlock}, {"SECTION", kBlock},
    {"SELECT", Special | Select | SelectCloser | AncestorEnd}, {"SUMMARY", kBlock},
    {"TABLE", Special | ClosesP | Boundary | Table | AncestorEnd}, {"TBODY", Special | TableSection | AncestorEnd},
    {"TD", Special | Boundary | Cell | AncestorEnd}, {"TEMPLATE", Special | Boundary | AncestorEnd},
    {"TEXTAREA", Special | SelectCloser}, {"TFOOT", Special | TableSection | AncestorEnd},
    {"TH", Special | Boundary | Cell | AncestorEnd}, {"THEAD", Special | TableSection | AncestorEnd},
    {"TR", Special | Row | AncestorEnd}, {"UL", kBlock | List}, {"XMP", Special | ClosesP},
};

quint32 elementFlags(ElementKey key) {
    static const std::vector<std::pair<ElementKey, quint32>> table = [] {
        std::vector<std::pair<ElementKey, quint32>> t;
        for (const NamedFlags &e : kElementFlags) t.emplace_back(packName(QString::fromLatin1(e.name)), e.flags);
        std::sort(t.begin(), t.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return t;
    }();
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const auto &e, ElementKey k) { return e.first < k; });
    return it != table.end() && it->first == key ? it->second : 0;
}

// The name a start or end tag's text gives (without the end tag's "/"): from its first letter up
// to a blank or "/". Empty for a comment, a declaration or a "</" not followed by a letter.
QStringView tagName(QStringView tag) {
    if (tag.isEmpty()) return {};
    const char16_t first = asciiUpper(tag[0].unicode());
    if (first < u'A' || first > u'Z') return {};
    qsizetype i = 1;
    while (i < tag.size() && tag[i].unicode() > u' ' && tag[i] != u'/') ++i;
    return tag.first(i);
}

// How far up the open elements a browser's rules are followed: deeper than a browser builds its
// tree, and shallow enough that a page of tags cannot make every tag walk the whole of it.
constexpr qsizetype kWalkLimit = 512;

}  // namespace

bool IsRawTextElement(QStringView name) {
    // Their text is read up to their first closing tag: what looks like a tag inside them (a
    // "<div>" in a script's string) is text.
    return inNameList(name, {"SCRIPT", "STYLE", "XMP", "IFRAME", "NOEMBED", "NOFRAMES", "NOSCRIPT", "TEXTAREA", "TITLE"});
}

ParseSettings ParseSettings::Current() {
    const Globals &gl = g();
    ParseSettings s;
    s.ignoredTags = gl.ignoredTags;
    s.eventAttributes = gl.eventAttributes;
    s.descriptionName = gl.advanced[AdvancedSettings::DescriptionMeta].toUpper();
    for (const MetaName &m : kMetaNames)
        if (gl.advanced.isOn(m.setting)) s.metaOn |= quint64(1) << m.setting;
    s.optionValues = gl.advanced.isOn(AdvancedSettings::FollowOptionValues);
    s.individualPages = gl.flags.individualPages;
    return s;
}

void ParsedPage::clear() {
    length = 0;
    title.clear();
    description.clear();
    content.resize(0);
    recordContent.clear();
    values.resize(0);
    steps.clear();
    ownSearchPage = false;
}

bool WrittenByQuillmaze(QStringView text) {
    static const QString kStart = script::StartBanner(), kEnd = script::EndBanner(), kOpening = script::ScriptTag();
    const qsizetype start = text.indexOf(kStart);
    if (start < 0 || text.indexOf(kEnd, start + kStart.size()) < 0) return false;
    // Before the banner: "<!--" and the opening tag, blanks (of any line ends) between them.
    QStringView before = text.left(start);
    const auto trimEnd = [](QStringView s) {
        while (!s.isEmpty() && s.back().unicode() <= u' ') s.chop(1);
        return s;
    };
    before = trimEnd(before);
    if (!before.endsWith(QLatin1StringView("<!--"))) return false;
    before = trimEnd(before.chopped(4));
    return before.endsWith(kOpening, Qt::CaseInsensitive);
}

void HtmlPageParser::EscapeChar(QChar c, QString &out) {
    switch (c.unicode()) {
    case u'"': out += QLatin1StringView("&quot;"); break;
    case u'\\': out += QLatin1StringView("\\\\"); break;
    case u'<': out += QLatin1StringView("&lt;"); break;
    case u'>': out += QLatin1StringView("&gt;"); break;
    default: out += c;
    }
}


bool HtmlPageParser::ParseHTML(QStringView text, const ParseSettings &settings, ParsedPage &page,
                               const std::atomic<bool> *cancel, bool withContent) {
    settings_ = &settings;
    page_ = &page;
    page.clear();
    page.length = text.size();
    if (WrittenByQuillmaze(text)) {
        page.ownSearchPage = true;
        return true;
    }
    seenLinks_ = decltype(seenLinks_)(64, SameLink{&linkKeys_}, SameLink{&linkKeys_});
    linkKeys_.clear();
    parserState = Text;
    metaText.clear();
    titleClosed = false;
    bool blank = true;
    contentBuilder_.reset(text.size() + text.size() / 8);
    tagBuilder_.reset();
    page.values.reserve(text.size() / 8);

    // Each state takes the run of characters it only collects or passes over in one piece, and
    // then the character that ends the run.
    const QChar *s = text.data();
    const qsizetype n = text.size();
    qsizetype nextCancelLook = 0;
    qsizetype p = 0;
    while (p < n) {
        if (cancel && p >= nextCancelLook) {
            if (cancel->load(std::memory_order_relaxed)) return false;
            nextCancelLook = p + 65536;
        }
        switch (parserState) {
        case Text: {
            const qsizetype q = textScan::findCollapsedRunEnd(s, p, n, kTextStops, blank);
            if (q > p) {
                contentBuilder_.append(QStringView(s + p, q - p));
                blank = s[q - 1] == u' ';  // a run may end in one space
                p = q;
                if (p == n) break;
            }
            const QChar c = s[p++];
            if (c == u'<' && opensTag(s, p, n)) {
                tagBuilder_.reset();
                parserState = Tag;
            } else if (c.unicode() < 33) {
                if (!blank) {
                    contentBuilder_.append(QChar(u' '));
                    blank = true;
                }
            } else {
                blank = false;
                escapeInto(c, contentBuilder_);
            }
            break;
        }
        case Tag: {
            const qsizetype q = tagEndAt(s, p, n);
            tagBuilder_.appendBlanked(QStringView(s + p, q - p));
            p = q;
            if (p == n) break;
            copyInto(tagBuilder_, lastTag);
            // The builder took the tag's text in one piece: the page's own characters are
            // right before the ">", where attribute values are read from.
            rawTag_ = QStringView(s + p - lastTag.size(), lastTag.size());
            ProcessTag(p++);  // a comment goes on collecting into the tag builder
            break;
        }
        case TitleText: {
            const QChar c = s[p++];
            if (c == u'<' && opensTag(s, p, n)) {
                tagBuilder_.reset();
                parserState = Tag;
            } else if (titleClosed) {
                // the text of a second title is lost
            } else if (isHtmlBlank(c.unicode())) {
                // White space in a title is one blank, as a browser shows it: a title over several
                // lines keeps its words apart.
                // A browser's title has no blank at either end.
                if (!page.title.isEmpty() && !page.title.endsWith(u' ')) page.title += u' ';
            } else if (c.unicode() >= 32) {
                EscapeChar(c, page.title);
            }
            break;
        }
        case Comment: {
            const qsizetype q = textScan::findAny<false>(s, p, n, kTagEnd);
            tagBuilder_.append(QStringView(s + p, q - p));
            p = q;
            if (p == n) break;
            ++p;
            if (endsWithDashes(tagBuilder_.view())) {
                copyInto(tagBuilder_, lastTag);
                parserState = Text;
            }
            break;
        }
        case Ignored: {
            p = textScan::findAny<false>(s, p, n, kTagStart);
            if (p == n) break;
            ++p;
            if (ignoredRaw_ || !rawTextInIgnored_.isEmpty()) {
                // A script or the like: only its own closing tag ends it, and any "<" may begin it.
                tagBuilder_.reset();
                parserState = TagInIgnored;
                break;
            }
            if (!opensTag(s, p, n)) break;
            if (n - p >= 3 && s[p] == u'!' && s[p + 1] == u'-' && s[p + 2] == u'-') {
                // A comment: tags written in it open and close nothing. It ends at a ">" after
                // "--", the dashes of "<!--" counting ("<!-->" is one).
                qsizetype q = p + 3;
                while ((q = textScan::findAny<false>(s, q, n, kTagEnd)) < n && !(s[q - 1] == u'-' && s[q - 2] == u'-'))
                    ++q;
                p = q == n ? n : q + 1;
                break;
            }
            const qsizetype q = tagEndAt(s, p, n);
            if (q == n) {
                p = n;
                break;
            }
            tagBuilder_.reset();
            tagBuilder_.appendBlanked(QStringView(s + p, q - p));
            copyInto(tagBuilder_, lastTag);
            rawTag_ = QStringView(s + p, q - p);
            p = q + 1;
            TagInIgnoredElement(q);  // a start tag that ends the element is read as any tag
            break;
        }
        case TagInIgnored: {
            const qsizetype q = textScan::findAny<false>(s, p, n, kTagEdges);
            tagBuilder_.append(QStringView(s + p, q - p));
            p = q;
            if (p == n) break;
            const QChar c = s[p++];
            if (c == u'<') {
                tagBuilder_.reset();
            } else {
                copyInto(tagBuilder_, lastTag);
                TagInIgnoredElement(p - 1);
            }
            break;
        }
        default:
            p = n;
            break;
        }
    }

    if (page.title.endsWith(u' ')) page.title.chop(1);

    // The builders keep their storage for the next page.
    // Without the page's content, the text is prepared into a buffer kept from page to page and
    // stored from there.
    QString &prepared = withContent ? page.content : recordBuffer_;
    text::PrepareIndexText(contentBuilder_.view(), prepared);
    if (!metaText.isEmpty()) prepared += text::PrepareIndexText(metaText);
    page.recordContent = text::TrimBlanks(prepared);
    return true;
}

void HtmlPageParser::TagInIgnoredElement(qsizetype at) {
    const QStringView t(lastTag);
    parserState = Ignored;
    if (!rawTextInIgnored_.isEmpty()) {
        // Inside a script or the like, only its own closing tag means anything.
        if (namesElement(t, QStringView(rawTextInIgnored_))) rawTextInIgnored_.clear();
        return;
    }
    if (ignoredRaw_) {
        if (namesElement(t, QStringView(closingTag))) parserState = Text;
        return;
    }
    const bool closing = !t.isEmpty() && t[0] == u'/';
    const QStringView name = tagName(closing ? t.sliced(1) : t);
    if (name.isEmpty()) return;  // a declaration, "<?...>" or "</ ...>": nothing opens or closes
    const ElementKey key = packName(name);
    const quint32 flags = elementFlags(key);
    // The element's own closing tag ends it and nothing else; any other tag that ends it (the
    // next list item, the list's end) is then read as any tag.
    const bool own = key == ignoredOpen_[0].key;
    Ends ends = Ends::No;
    if (closing) ends = EndTagInIgnored(key, flags) ? Ends::Yes : Ends::No;
    else ends = StartTagInIgnored(key, flags, name);
    if (ends == Ends::No) return;
    parserState = Text;
    ignoredOpen_.clear();
    if (ends == Ends::Yes && !(closing && own)) ProcessTag(at);
}

// The elements open inside an ignored one are kept as a browser keeps them, for the elements
// whose end tag HTML lets a page leave out (LI, DD, DT, P, OPTION, TR, TD, TH, THEAD, TBODY, TFOOT,
// CAPTION, COLGROUP), for those a start tag of their own kind ends (A, BUTTON, NOBR, a heading in a
// heading) and for the end tags that end what is open inside their element (a list's, a table's, a
// DIV's, ...): the ignored element ends where a browser's tree builder ends it, and where that
// would be at a start tag, the tag itself is read as any tag, its text kept and its links followed.
// What lies outside the ignored element is not known: an end tag of a block, a list or a table
// part that nothing inside it opened is taken as its parent's, which ends it; other end tags that
// match nothing inside it are passed over, as a browser passes over stray ones.
HtmlPageParser::Ends HtmlPageParser::StartTagInIgnored(ElementKey key, quint32 flags, QStringView name) {
    std::vector<OpenElement> &open = ignoredOpen_;
    const auto floorOf = [&] { return std::max<qsizetype>(0, qsizetype(open.size()) - kWalkLimit); };
    // Ends the elements from position i up; true when that takes in the ignored element itself.
    const auto endFrom = [&](qsizetype i) {
        if (i == 0) return true;
        open.resize(size_t(i));
        return false;
    };
    const bool raw = IsRawTextElement(name);

    if (open[0].flags & kInSelect) {
        // Inside a select a browser keeps only options and groups of them; other tags are
        // passed over. A select, an input or a text area ends the select.
        if (flags & SelectCloser) {
            for (qsizetype i = qsizetype(open.size()) - 1; i >= 0; --i)
                if ((open[size_t(i)].flags & Select) && endFrom(i))
                    return (flags & Select) ? Ends::YesAndDropped : Ends::Yes;
            if (!(open[0].flags & Select)) return (flags & Select) ? Ends::YesAndDropped : Ends::Yes;
        }
        static const ElementKey kHr = packName(u"HR");
        if ((flags & (Option | Optgroup)) || key == kHr) {
            if ((open.back().flags & Option) && endFrom(qsizetype(open.size()) - 1)) return Ends::Yes;
            if (!(flags & Option) && (open.back().flags & Optgroup) && endFrom(qsizetype(open.size()) - 1))
                return Ends::Yes;
            if (flags & (Option | Optgroup)) open.push_back({key, flags});
        } else if (raw) {
            rawTextInIgnored_ = u'/' + name.toString();
        }
        return Ends::No;
    }

    // A list item ends the open one of its kind, unless a list or other block (not a DIV, P or
    // ADDRESS) opened inside it holds the new one.
    if (flags & (ListItem | DefItem)) {
        const quint32 kind = flags & (ListItem | DefItem);
        for (qsizetype i = qsizetype(open.size()) - 1; i >= floorOf(); --i) {
            const quint32 f = open[size_t(i)].flags;
            if (f & kind) {
                if (endFrom(i)) return Ends::Yes;
                break;
            }
            if ((f & Special) && !(f & Permeable)) break;
        }
    }
    // A block ends the open paragraph, unless a table, a cell or a button holds the block.
    if (flags & ClosesP) {
        for (qsizetype i = qsizetype(open.size()) - 1; i >= floorOf(); --i) {
            const quint32 f = open[size_t(i)].flags;
            if (f & Para) {
                if (endFrom(i)) return Ends::Yes;
                break;
            }
            if (f & (Boundary | Button)) break;
        }
    }
    // A heading right in a heading, an option right in an option, and a colgroup's anything but
    // a column end the open one.
    const quint32 last = open.back().flags;
    if (((flags & Heading) && (last & Heading)) || ((flags & (Option | Optgroup)) && (last & Option)) ||
        ((last & Colgroup) && !(flags & Col))) {
        if (endFrom(qsizetype(open.size()) - 1)) return Ends::Yes;
    }
    // A link in a link, a button in a button.
    if (flags & ClosesItself) {
        for (qsizetype i = qsizetype(open.size()) - 1; i >= floorOf(); --i) {
            if (open[size_t(i)].key == key) {
                if (endFrom(i)) return Ends::Yes;
                break;
            }
            if (open[size_t(i)].flags & Boundary) break;
        }
    }
    // Table parts: a cell ends the open cell, a row the open row and its cell, a section the open
    // section; a table in a table (not in a cell) ends it. A table inside a cell holds its own.
    if (flags & kTablePart) {
        qsizetype end = -1;
        for (qsizetype i = qsizetype(open.size()) - 1; i >= floorOf(); --i) {
            const quint32 f = open[size_t(i)].flags;
            if (flags & Cell) {
                if (f & (Cell | Caption)) end = i;
                else if (f & (Row | TableSection | Table)) break;
            } else if (flags & Row) {
                if (f & (Cell | Row | Caption)) end = i;
                else if (f & (TableSection | Table)) break;
            } else if (flags & Table) {
                if (f & (Cell | Caption)) break;
                if (f & Table) {
                    end = i;
                    break;
                }
            } else {
                if (f & (Cell | Row | TableSection | Caption | Colgroup)) end = i;
                else if (f & Table) break;
            }
            if ((f & Boundary) && !(f & kTablePart)) break;
        }
        if (end >= 0 && endFrom(end)) return Ends::Yes;
    }
    if (flags & SelectCloser) {
        for (qsizetype i = qsizetype(open.size()) - 1; i >= floorOf(); --i)
            if (open[size_t(i)].flags & Select) {
                endFrom(i);  // never the ignored element: that case is above
                break;
            }
    }

    if (raw) {
        rawTextInIgnored_ = u'/' + name.toString();
        return Ends::No;
    }
    if (IsVoidElement(name)) return Ends::No;
    // A form in a form is passed over; so is a table part outside any table.
    if (flags & (Form | Cell | Row | TableSection | Caption | Colgroup)) {
        const quint32 wanted = (flags & Form) ? Form : quint32(kTablePart);
        bool within = false;
        for (qsizetype i = qsizetype(open.size()) - 1; i >= 0 && !within; --i) within = open[size_t(i)].flags & wanted;
        if ((flags & Form) ? within : !within) return Ends::No;
    }
    open.push_back({key, flags});
    return Ends::No;
}

bool HtmlPageParser::EndTagInIgnored(ElementKey key, quint32 flags) {
    std::vector<OpenElement> &open = ignoredOpen_;
    const qsizetype top = qsizetype(open.size()) - 1;
    const auto endFrom = [&](qsizetype i) {
        if (i == 0) return true;
        open.resize(size_t(i));
        return false;
    };
    if (open[0].flags & kInSelect) {
        if (flags & Option) return (open[size_t(top)].flags & Option) && endFrom(top);
        if (flags & Optgroup) {
            if (top >= 1 && (open[size_t(top)].flags & Option) && (open[size_t(top - 1)].flags & Optgroup))
                return endFrom(top - 1);
            return (open[size_t(top)].flags & Optgroup) && endFrom(top);
        }
        if (flags & Select) {
            for (qsizetype i = top; i >= 0; --i)
                if (open[size_t(i)].flags & Select) return endFrom(i);
            return true;  // the select the option is in
        }
        return (flags & Datalist) && (open[0].flags & Option);
    }
    if (flags & (Option | Optgroup)) return open[size_t(top)].key == key && endFrom(top);

    // The nearest open element of the name ends, with all opened inside it, unless an element
    // that bounds the end tag's reach comes first.
    const qsizetype floor = std::max<qsizetype>(0, top + 1 - kWalkLimit);
    for (qsizetype i = top; i >= floor; --i) {
        const OpenElement &e = open[size_t(i)];
        if (e.key == key || ((flags & Heading) && (e.flags & Heading))) return endFrom(i);
        if (!(flags & Special)) {
            if (e.flags & Special) return false;  // a stray end tag of an inline element
        } else if (flags & kTablePart) {
            if (e.flags & Table) return false;
        } else if ((e.flags & Boundary) || ((flags & ListItem) && (e.flags & List)) ||
                   ((flags & Para) && (e.flags & Button))) {
            return false;
        }
    }
    // Nothing inside the ignored element is of the name: a block's, a list's or a table part's
    // end tag is its parent's.
    return floor == 0 && (flags & AncestorEnd);
}

void HtmlPageParser::ProcessTag(qsizetype at) {
    const ParseSettings &settings = *settings_;
    const QStringView t(lastTag);
    const qsizetype n = t.size();

    // A comment: closed inside the tag text already, or running on to a later "--".
    if (n > 2 && t[0] == u'!' && t[1] == u'-' && t[2] == u'-') {
        parserState = (t[n - 1] == u'-' && t[n - 2] == u'-') ? Text : Comment;
        return;
    }

    // An ignored element (SCRIPT, STYLE, ...): its content is skipped up to its closing tag.
    // The tag must name the element as a whole, with or without attributes. Empty entries (from
    // doubled blanks in the setting) and the "(void)" of an empty setting name no element. An
    // element without a closing tag (BR, IMG) holds nothing and would never close: a name of
    // one, kept in an older setting, opens nothing.
    // An element that can hold others of its name (DIV, TABLE) ends at the closing tag that
    // matches its opening one: those between are counted.
    for (const QString &e : settings.ignoredTags) {
        if (e.isEmpty() || !namesElement(t, QStringView(e)) || e == QLatin1String("(void)")) continue;
        if (IsVoidElement(e)) continue;
        parserState = Ignored;
        closingTag = u'/' + e;
        ignoredRaw_ = IsRawTextElement(e);
        rawTextInIgnored_.clear();
        ignoredOpen_.clear();
        const ElementKey key = packName(e);
        ignoredOpen_.push_back({key, elementFlags(key)});
        return;
    }

    parserState = Text;
    if (separatesWords(t)) contentBuilder_.append(QChar(u' '));
    if (n <= 4) return;

    const bool individual = settings.individualPages;
    if (startsCI(t, "TITLE")) {
        if (!titleClosed) page_->title.clear();
        parserState = TitleText;
    } else if (startsCI(t, "A ")) {
        if (!individual) {
            FollowHref(at);
            contentBuilder_.append(QChar(u' '));
        }
    } else if (startsCI(t, "AREA")) {
        if (!individual) FollowHref(at);
    } else if (n == 5) {
        // nothing more to recognise
    } else if (startsCI(t, "BASE H")) {
        SetBaseHref(at);
    } else if (startsCI(t, "/TITLE")) {
        titleClosed = true;
    } else if (startsCI(t, "FRAME ")) {
        if (!individual) FollowFrameSrc(at);
    } else if (startsCI(t, "META")) {
        ProcessMeta(at);
    } else if (startsCI(t, "OPTION") && settings.optionValues) {
        FollowOptionValue(at);
    }
}

// ---------------------------------------------------------------------------------------------
// META and link attributes

QString HtmlPageParser::GetMetaContent(bool asWritten) const {
    const links::AttributeSpan content = links::FindAttribute(lastTag, QLatin1StringView("content"));
    if (content.at < 0) return QString();
    // A space does not end the value, even an unquoted one. Whatever cannot be read gives an
    // empty text.
    return readValue(asWritten ? rawTag_ : QStringView(lastTag), content.at, false, true);
}

void HtmlPageParser::ProcessMeta(qsizetype at) {
    const ParseSettings &settings = *settings_;
    // A META whose name attribute has a value is a named one, whatever else it says.
    const links::AttributeSpan nameSpan = links::FindAttribute(lastTag, QLatin1StringView("name"));
    if (nameSpan.found && nameSpan.at >= 0) {
        const QString name = QStringView(lastTag).sliced(nameSpan.from, nameSpan.length).toString().toUpper();
        if (name == settings.descriptionName) {
            page_->description = GetMetaContent();
            return;
        }
        for (const MetaName &m : kMetaNames) {
            if (name != QLatin1StringView(m.name)) continue;
            if (!settings.isOn(m.setting)) return;
            if (m.label) {
                metaText += QLatin1StringView(m.label) + GetMetaContent() + u' ';
            } else {
                const QString r = GetMetaContent().toUpper();
                const bool noFollow = r.contains(QLatin1StringView("NOFOLLOW"));
                const bool noIndex = r.contains(QLatin1StringView("NOINDEX"));
                if (noFollow || noIndex) {
                    AddStep(ParsedPage::StepKind::Robots, at, false, {});
                    page_->steps.back().noFollow = noFollow;
                    page_->steps.back().noIndex = noIndex;
                }
            }
            return;
        }
        return;
    }
    // A refresh META: its target is a link. The http-equiv value is read in either quote or
    // none, as a browser reads it.
    const links::AttributeSpan equiv = links::FindAttribute(lastTag, QLatin1StringView("http-equiv"));
    if (!equiv.found || equiv.length != 7 || !startsCI(QStringView(lastTag).sliced(equiv.from), "REFRESH")) return;
    // Its address loses the tabs and line breaks in it, as every link does.
    const QString value = GetMetaContent(true);
    const QStringView target = refreshTarget(value);
    if (!target.isNull()) AddStep(ParsedPage::StepKind::Refresh, at, true, target);
}

void HtmlPageParser::SetBaseHref(qsizetype at) {
    // The value as the page wrote it: the crawl resolves it against the page's address.
    AddStep(ParsedPage::StepKind::BaseHref, at, true, links::GetAttributeValue(rawTag_, QLatin1StringView("href")));
    seenLinks_.clear();  // later links are relative to another folder
}

void HtmlPageParser::FollowHref(qsizetype at) {
    AttributeStep(ParsedPage::StepKind::Href, at, QLatin1StringView("href"));
}

void HtmlPageParser::FollowFrameSrc(qsizetype at) {
    AttributeStep(ParsedPage::StepKind::FrameSrc, at, QLatin1StringView("src"));
}

void HtmlPageParser::FollowOptionValue(qsizetype at) {
    const bool has = links::FindAttribute(lastTag, QLatin1StringView("value")).found;
    AddStep(ParsedPage::StepKind::OptionValue, at, has,
            has ? links::GetAttributeValue(rawTag_, QLatin1StringView("value")) : QString());
}

void HtmlPageParser::AttributeStep(ParsedPage::StepKind kind, qsizetype at, QLatin1StringView name) {
    // Links are read in place, from the page's own characters; only a value with control
    // characters in it (a tab, a line break) needs a copy, without them.
    QStringView value;
    QString copied;
    if (!links::AttributeValueView(rawTag_, name, value)) {
        copied = links::GetAttributeValue(rawTag_, name);
        value = copied;
    } else if (!value.data()) {
        AddStep(kind, at, false, {});  // the tag has no such attribute
        return;
    }
    // Event attributes caught in the value are cut out here, so the crawl takes the link as is.
    value = links::WithoutEventAttributes(value, settings_->eventAttributes, cleaned_);
    AddStep(kind, at, true, value);
    // The crawl remembers every link it has taken by its text up to "#" and its folder: one the
    // page named before is marked, and the crawl passes it by. The text is the one the crawl
    // takes, read as a browser reads it ("a&#45;b.html" is "a-b.html", and its "#" no fragment).
    QString decoded;
    QStringView key = links::DecodedLink(value, decoded);
    const qsizetype hash = key.indexOf(u'#');
    if (hash >= 0) key.truncate(hash);
    const qsizetype keyFrom = linkKeys_.size();
    linkKeys_ += key;
    page_->steps.back().repeat = !seenLinks_.insert({keyFrom, key.size()}).second;
}

void HtmlPageParser::AddStep(ParsedPage::StepKind kind, qsizetype at, bool hasValue, QStringView value) {
    ParsedPage &page = *page_;
    page.steps.push_back({kind, hasValue, false, false, false, at, page.values.size(), value.size()});
    page.values += value;
}

// ---------------------------------------------------------------------------------------------
// The crawl's side: a page read, and its steps taken

bool Crawler::ParseHTML(const QString &text) {
    if (!pageParsed_) parser_.ParseHTML(text, ParseSettings::Current(), parsed_);
    pageParsed_ = false;
    return FollowParsedPage(parsed_);
}

bool Crawler::FollowParsedPage(const ParsedPage &page) {
    Globals &gl = g();
    const RunFlags &flags = gl.flags;
    const QString pageFolder = baseFolder;  // the page's own folder, which a BASE HREF is read in
    const QString pageName = basePage;
    pageContent.resize(0);
    pageTitle = page.title;
    pageDescription = page.description;
    if (page.ownSearchPage) {
        ownSearchPage_ = true;  // no link of it is followed: its addresses are the index's
        return true;
    }

    // Stop, Back and closing are looked for, and events let run, at every 50th character of the
    // text, as a parse on this thread would. Between two steps of the page nothing but the clock
    // moves, so with a pump interval one look stands for a whole run of such checks.
    qsizetype nextCheck = 0;
    const auto checksUpTo = [&](qsizetype last) {
        while (nextCheck <= last) {
            LetEventsRun();
            if (flags.closing || flags.indexState == IndexState::Cancelling || flags.stopIndexing) return false;
            nextCheck = pumpIntervalMs > 0 ? (last / 50 + 1) * 50 : nextCheck + 50;
        }
        return true;
    };
    const auto followable = [&] { return !pageFlags.noFollowFound && !flags.individualPages; };

    using Kind = ParsedPage::StepKind;
    for (const ParsedPage::Step &step : page.steps) {
        if (!checksUpTo(step.at)) return false;
        const QStringView value = page.value(step);
        switch (step.kind) {
        case Kind::Href:
            LetEventsRun();
            if (flags.closing) break;
            if (flags.indexState == IndexState::Indexing && step.hasValue && !step.repeat && followable())
                FollowCleanedLink(value);
            break;
        case Kind::FrameSrc:
            if (flags.indexState == IndexState::Indexing && step.hasValue && !step.repeat && followable())
                FollowCleanedLink(value);
            break;
        case Kind::OptionValue: {
            LetEventsRun();
            if (flags.closing || flags.indexState != IndexState::Indexing || !step.hasValue) break;
            const QString v = value.toString();
            if (LooksLikePage(v)) FollowLink(v);
            break;
        }
        case Kind::Refresh:
            FollowLink(value);
            break;
        case Kind::BaseHref:
            baseFolder = links::BaseFolder(value, pageFolder);
            basePage = links::BaseName(value, pageFolder, pageName);
            break;
        case Kind::Robots:
            if (step.noFollow) pageFlags.noFollowFound = true;
            if (step.noIndex) pageFlags.noIndexFound = true;
            break;
        }
    }
    if (!checksUpTo(page.length - 1)) return false;
    // The record takes the page's content as the parse stored it.
    pageContent = page.content;
    contentParsed_ = true;
    return true;
}

bool Crawler::LooksLikePage(const QString &value) const {
    return value.size() >= 2 && value.contains(u'.') &&
           (value.startsWith(u'/') || links::IsWebAddress(value)) && ValidExtension(value);
}

// ---------------------------------------------------------------------------------------------
// Plain-text pages

bool Crawler::NormalizePageText(const QString &text) {
    const RunFlags &flags = g().flags;
    pageContent.clear();
    // Only a Stop or Back from before the call is seen here: no events run while it works.
    if (flags.indexState == IndexState::Cancelling || flags.stopIndexing) return text.isEmpty();
    pageContent = NormalizeText(text);
    return true;
}

QString Crawler::NormalizeText(const QString &text) {
    QString out;
    out.reserve(text.size());
    bool blank = true;
    for (QChar c : text) {
        if (c.unicode() < 33) {
            if (!blank) out += u' ';
            blank = true;
        } else {
            blank = false;
            HtmlPageParser::EscapeChar(c, out);
        }
    }
    return out;
}

}  // namespace quill
