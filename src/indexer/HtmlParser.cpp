// The HTML parser of the indexer: a character machine over the page text that collects the
// visible text, the title and the META data, and hands every link it meets to the link rules.
// It builds no document tree and recognises the tags it needs by the beginning of their text.
#include "indexer/Crawler.h"

#include "indexer/LinkRules.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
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

// The labelled META names and the advanced setting that switches each on.
struct MetaName {
    const char *name;
    int setting;
    const char *label;
};
const MetaName kMetaNames[] = {
    {"DESCRIPTION", 6, "Description: "}, {"KEYWORDS", 6, "Keywords: "},
    {"RATING", 7, "Rating: "},           {"GENERATOR", 8, "Generator: "},
    {"AUTHOR", 9, "Author: "},           {"ROBOTS", 54, nullptr},
    {"DC.TITLE", 10, "DC.Title: "},      {"DC.CREATOR", 11, "DC.Creator: "},
    {"DC.SUBJECT", 12, "DC.Subject: "},  {"DC.DESCRIPTION", 13, "DC.Description: "},
    {"DC.PUBLISHER", 14, "DC.Publisher: "}, {"DC.CONTRIBUTOR", 15, "DC.Contributor: "},
    {"DC.DATE", 16, "DC.Date: "},        {"DC.TYPE", 17, "DC.Type: "},
    {"DC.FORMAT", 18, "DC.Format: "},    {"DC.IDENTIFIER", 19, "DC.Identifier: "},
    {"DC.SOURCE", 20, "DC.Source: "},    {"DC.LANGUAGE", 21, "DC.Language: "},
    {"DC.RELATION", 22, "DC.Relation: "}, {"DC.COVERAGE", 23, "DC.Coverage: "},
    {"DC.RIGHTS", 24, "DC.Rights: "},
};

// Reads an attribute value starting right after "name=" or "content=" at position i: quoted in
// either quote, or unquoted. `spaceEnds`: an unquoted value ends at a space. Characters below
// code 32 are dropped; `escape` passes the rest through the one-character escape.
QString readValue(const QString &tag, qsizetype i, bool spaceEnds, bool escape) {
    bool singleQuoted = false, quoted = false;
    if (i < tag.size() && tag[i] == u'"') { quoted = true; ++i; }
    else if (i < tag.size() && tag[i] == u'\'') { quoted = singleQuoted = true; ++i; }
    QString value;
    for (; i < tag.size(); ++i) {
        const QChar c = tag[i];
        if (c == u'"' || c == u'>') break;
        if (singleQuoted && c == u'\'') break;
        if (spaceEnds && !quoted && c == u' ') break;
        if (c.unicode() < 32) continue;
        if (escape) Crawler::EscapeChar(c, value);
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

// Copies a builder's text into `out`, reusing out's storage.
void copyInto(const TextBuilder &b, QString &out) {
    out.resize(b.size());
    if (b.size()) std::copy(b.view().begin(), b.view().end(), out.data());
}

}  // namespace

void TextBuilder::reset(qsizetype expected) {
    if (buf_.size() < expected || buf_.isEmpty()) buf_.resize(qMax<qsizetype>(expected, 256));
    data_ = buf_.data();
    size_ = 0;
}

void TextBuilder::grow(qsizetype more) {
    if (!data_) reset(more);
    if (size_ + more <= buf_.size()) return;
    buf_.resize(qMax(buf_.size() * 2, size_ + more));
    data_ = buf_.data();
}

void TextBuilder::append(QStringView s) {
    if (size_ + s.size() > buf_.size() || !data_) grow(s.size());
    std::copy(s.begin(), s.end(), data_ + size_);
    size_ += s.size();
}

void TextBuilder::release() {
    buf_ = QString();
    data_ = nullptr;
    size_ = 0;
}

void Crawler::EscapeChar(QChar c, QString &out) {
    switch (c.unicode()) {
    case u'"': out += QLatin1StringView("&quot;"); break;
    case u'\\': out += QLatin1StringView("\\\\"); break;
    case u'<': out += QLatin1StringView("&lt;"); break;
    case u'>': out += QLatin1StringView("&gt;"); break;
    default: out += c;
    }
}

void Crawler::EscapeChar(QChar c, TextBuilder &out) { escapeInto(c, out); }

bool Crawler::ParseHTML() {
    const Globals &gl = g();
    const RunFlags &flags = gl.flags;
    const QString text = gl.exchange.receivedText;  // shared, not copied
    parserState = Text;
    pageContent.resize(0);  // keeps its storage for this page's content
    pageTitle.clear();
    pageDescription.clear();
    metaText.clear();
    titleClosed = false;
    bool blank = true;
    contentBuilder_.reset(text.size() + text.size() / 8);
    tagBuilder_.reset();

    const QChar *s = text.constData();
    const qsizetype n = text.size();
    for (qsizetype p = 0; p < n; ++p) {
        if (p % 50 == 0) {
            LetEventsRun();
            if (flags.closing || flags.indexState == RunFlags::Cancelling || flags.stopIndexing) return false;
        }
        const QChar c = s[p];
        switch (parserState) {
        case Text:
            if (c == u'<') {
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
        case Tag:
            if (c == u'>') {
                copyInto(tagBuilder_, lastTag);
                ProcessTag();  // a comment goes on collecting into the tag builder
            } else {
                tagBuilder_.append(c.unicode() < 33 ? QChar(u' ') : c);
            }
            break;
        case TitleText:
            if (c == u'<') {
                tagBuilder_.reset();
                parserState = Tag;
            } else if (c.unicode() >= 32 && !titleClosed) {
                EscapeChar(c, pageTitle);
            }
            break;
        case Comment:
            if (c == u'>') {
                const QStringView built = tagBuilder_.view();
                if (built.size() >= 2 && built[built.size() - 1] == u'-' && built[built.size() - 2] == u'-') {
                    copyInto(tagBuilder_, lastTag);
                    parserState = Text;
                }
            } else {
                tagBuilder_.append(c);
            }
            break;
        case Ignored:
            if (c == u'<') {
                tagBuilder_.reset();
                parserState = TagInIgnored;
            }
            break;
        case TagInIgnored:
            if (c == u'<') {
                tagBuilder_.reset();
            } else if (c == u'>') {
                copyInto(tagBuilder_, lastTag);
                parserState = startsCI(QStringView(lastTag), QStringView(closingTag)) ? Text : Ignored;
            } else {
                tagBuilder_.append(c);
            }
            break;
        default:
            break;
        }
    }

    // The builders keep their storage for the next page.
    text::PrepareIndexText(contentBuilder_.view(), pageContent);
    if (!metaText.isEmpty()) pageContent += text::PrepareIndexText(metaText);
    return true;
}

void Crawler::ProcessTag() {
    const Globals &gl = g();
    const QStringView t(lastTag);
    const qsizetype n = t.size();

    // A comment: closed inside the tag text already, or running on to a later "--".
    if (n > 2 && t[0] == u'!' && t[1] == u'-' && t[2] == u'-') {
        parserState = (t[n - 1] == u'-' && t[n - 2] == u'-') ? Text : Comment;
        return;
    }

    // An ignored element (SCRIPT, STYLE, ...): its content is skipped up to its closing tag.
    // The match is on the beginning of the tag text, so a tag with attributes opens it too.
    // Empty entries (from doubled blanks in the setting) and the "(void)" of an empty setting
    // name no element.
    for (const QString &e : gl.ignoredTags) {
        if (e.isEmpty() || !startsCI(t, QStringView(e)) || e == QLatin1String("(void)")) continue;
        {
            parserState = Ignored;
            closingTag = u'/' + e;
            return;
        }
    }

    parserState = Text;
    if (separatesWords(t)) contentBuilder_.append(QChar(u' '));
    if (n <= 4) return;

    const bool individual = gl.flags.individualPages;
    if (startsCI(t, "TITLE")) {
        if (!titleClosed) pageTitle.clear();
        parserState = TitleText;
    } else if (startsCI(t, "A ")) {
        if (!individual) {
            FollowHref();
            contentBuilder_.append(QChar(u' '));
        }
    } else if (startsCI(t, "AREA")) {
        if (!individual) FollowHref();
    } else if (n == 5) {
        // nothing more to recognise
    } else if (startsCI(t, "BASE H")) {
        SetBaseHref();
    } else if (startsCI(t, "/TITLE")) {
        titleClosed = true;
    } else if (startsCI(t, "FRAME ")) {
        if (!individual) FollowFrameSrc();
    } else if (startsCI(t, "META")) {
        ProcessMeta();
    } else if (startsCI(t, "OPTION") && gl.advanced.isOn(50)) {
        FollowOptionValue();
    }
}

// ---------------------------------------------------------------------------------------------
// META and link attributes

QString Crawler::GetMetaContent() const {
    const qsizetype p = lastTag.indexOf(QLatin1StringView("content="), 0, Qt::CaseInsensitive);
    if (p < 0) return QString();
    // A space does not end the value, even an unquoted one. Whatever cannot be read gives an
    // empty text.
    return readValue(lastTag, p + 8, false, true);
}

void Crawler::ProcessMeta() {
    Globals &gl = g();
    const qsizetype p = lastTag.indexOf(QLatin1StringView("name="), 0, Qt::CaseInsensitive);
    if (p >= 0) {
        const QString name = readValue(lastTag, p + 5, true, false).toUpper();
        if (name == gl.advanced[47].toUpper()) {
            pageDescription = GetMetaContent();
            return;
        }
        for (const MetaName &m : kMetaNames) {
            if (name != QLatin1StringView(m.name)) continue;
            if (!gl.advanced.isOn(m.setting)) return;
            if (m.label) {
                metaText += QLatin1StringView(m.label) + GetMetaContent() + u' ';
            } else {
                const QString r = GetMetaContent().toUpper();
                if (r.contains(QLatin1StringView("NOFOLLOW"))) gl.exchange.pageFlags.noFollowFound = true;
                if (r.contains(QLatin1StringView("NOINDEX"))) gl.exchange.pageFlags.noIndexFound = true;
            }
            return;
        }
        return;
    }
    // A refresh META: its target is a link.
    if (!lastTag.contains(QLatin1StringView("HTTP-EQUIV=\"REFRESH\""), Qt::CaseInsensitive)) return;
    if (!lastTag.contains(QLatin1StringView("content="), Qt::CaseInsensitive)) return;
    const QString value = GetMetaContent();
    const qsizetype u = value.indexOf(QLatin1StringView("URL="), 0, Qt::CaseInsensitive);
    if (u >= 0 && value.size() >= 5) FollowLink(value.mid(u + 4));
}

void Crawler::SetBaseHref() {
    QString folder = links::AddressFolder(links::GetAttributeValue(lastTag, QLatin1StringView("href=")));
    if (!links::isSeparator(folder.back())) folder += u'/';
    baseFolder = folder;
}

void Crawler::FollowHref() {
    const RunFlags &flags = g().flags;
    LetEventsRun();
    if (flags.closing) return;
    if (flags.indexState == RunFlags::Indexing) FollowAttribute(QLatin1StringView("href="));
}

void Crawler::FollowAttribute(QLatin1StringView name) {
    // Links are read in place; only a value with control characters in it needs a copy.
    QStringView value;
    if (links::AttributeValueView(lastTag, name, value)) {
        if (value.data()) FollowLink(value);  // no data: the tag has no such attribute
    } else {
        FollowLink(links::GetAttributeValue(lastTag, name));
    }
}

void Crawler::FollowFrameSrc() {
    if (g().flags.indexState == RunFlags::Indexing) FollowAttribute(QLatin1StringView("src="));
}

void Crawler::FollowOptionValue() {
    const RunFlags &flags = g().flags;
    LetEventsRun();
    if (flags.closing) return;
    if (flags.indexState != RunFlags::Indexing || !lastTag.contains(QLatin1StringView("value="), Qt::CaseInsensitive))
        return;
    const QString v = links::GetAttributeValue(lastTag, QLatin1StringView("value="));
    if (LooksLikePage(v)) FollowLink(v);
}

bool Crawler::LooksLikePage(const QString &value) const {
    return value.size() >= 2 && value.contains(u'.') &&
           (value.startsWith(u'/') || links::IsWebAddress(value)) && ValidExtension(value);
}

// ---------------------------------------------------------------------------------------------
// Plain-text pages

bool Crawler::NormalizePageText() {
    const RunFlags &flags = g().flags;
    pageContent.clear();
    // Only a Stop or Back from before the call is seen here: no events run while it works.
    if (flags.indexState == RunFlags::Cancelling || flags.stopIndexing) return g().exchange.receivedText.isEmpty();
    pageContent = NormalizeText(g().exchange.receivedText);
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
            EscapeChar(c, out);
        }
    }
    return out;
}

}  // namespace quill
