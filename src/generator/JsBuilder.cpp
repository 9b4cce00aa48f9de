/*
 * Makes outside text safe for the generated search page and converts settings for it. Escapers
 * cover script strings, HTML attributes and stored index text. The UTF-8 path for stored text
 * encodes in one pass and checks as it goes; if the text needs repair, it drops what it wrote and
 * encodes the SafeStoredText result instead, which keeps both paths byte-identical. The rest
 * parses settings into numbers, translations, font families and backgrounds. PageContext builds
 * opening font tags and leaves their closing text in closingMarkup, so a caller must read
 * closingMarkup after the fontTag call it belongs to.
 */
#include "generator/JsBuilder.h"

#include "generator/SearchPage.h"
#include "settings/Globals.h"
#include "settings/SettingsStore.h"


#include <algorithm>
#include <utility>
#include <cfenv>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill::script {

namespace {

// A case-insensitive test of whether the text at pos begins with `what`; EscapeJSString uses it to
// look past a "<" for the markers the HTML parser reacts to.
bool startsWithAt(const QString &text, qsizetype pos, QLatin1String what) {
    return QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// Characters that would end or bend a script string, whatever else surrounds them.
bool appendLineEscape(QString &out, QChar c) {
    // Returns true when it has appended an escape, so the caller skips the character.
    // EscapeJSString and SafeStoredText share it, so both escape the same four breaks.
    switch (c.unicode()) {
    case '\r': out += QLatin1String("\\r"); return true;
    case '\n': out += QLatin1String("\\n"); return true;
    case 0x2028: out += QLatin1String("\\u2028"); return true;
    case 0x2029: out += QLatin1String("\\u2029"); return true;
    default: return false;
    }
}

// The banners that frame the script are found by their first occurrence; a string value must
// never spell them out. "\/" is "/" to the script.
QString &breakBanners(QString &out) {
    // Only text holding the name is searched. Each banner is rewritten as "/\" followed by the
    // banner without its first character, so the literal banner no longer occurs.
    if (out.contains(QLatin1String("Quillmaze"))) {
        for (const QString &banner : {StartBanner(), EndBanner()})
            out.replace(banner, QLatin1String("/\\") + banner.mid(1));
    }
    return out;
}

// ---- UTF-8 ----
// The encoders below write the bytes QString::toUtf8() writes: a surrogate half without its
// partner becomes "?". Their output needs at most three bytes per UTF-16 unit.

// One character that is not ASCII, at p; returns where the next one starts.
const uchar *encodeWide(char *&out, const uchar *p, const uchar *) {
    *out++ = char(0xC0 | (*p >> 6));
    *out++ = char(0x80 | (*p & 0x3F));
    // A Latin-1 unit at or above 0x80 is always below 0x800, so it always takes two bytes: 0xE9
    // gives C3 A9.
    return p + 1;
}

// Handles three cases: below 0x800 two bytes, other non-surrogates three bytes, and a high
// surrogate followed by a low one four bytes. Anything else is a lone half and becomes a single
// "?".
const char16_t *encodeWide(char *&out, const char16_t *p, const char16_t *end) {
    const char16_t c = *p;
    if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || c > 0xDFFF) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F
        // 98 80: four bytes for two units, within the three-per-unit budget.
        const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
        *out++ = char(0xF0 | (u >> 18));
        *out++ = char(0x80 | ((u >> 12) & 0x3F));
        *out++ = char(0x80 | ((u >> 6) & 0x3F));
        *out++ = char(0x80 | (u & 0x3F));
        // Both halves of the pair are consumed.
        return p + 2;
    } else {
        *out++ = '?';
    }
    return p + 1;
}

#if defined(__SSE2__)
// Sixteen units per SSE step: one 16-byte load for Latin-1, two 8-unit loads for UTF-16.
constexpr qsizetype kBlock = 16;

// The kBlock units at p when all are ASCII and, with `stored`, none is one a stored text must be
// looked at for: stored as their bytes at out, true. Else false, nothing written.
template <bool stored, class Unit>
inline bool plainBlock(char *out, const Unit *p) {
    __m128i bytes;
    if constexpr (sizeof(Unit) == 1) {
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Any byte with its top bit set is non-ASCII, so the block takes the slow path.
        if (_mm_movemask_epi8(bytes)) return false;
    } else {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 8));
        // OR-ing both halves and masking everything above 0x7F leaves a lane nonzero exactly when
        // one of its two units is non-ASCII.
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
        // The comparison makes each zero lane 0xFFFF; the byte mask is 0xFFFF only when all eight
        // lanes are zero.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
        // Every lane is below 0x80 here, so the saturating pack keeps each value exactly.
        bytes = _mm_packus_epi16(a, b);
    }
    if constexpr (stored) {
        const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        // "<" and ">" are the two bytes that are ">" with bit 1 set.
        const __m128i angle = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(2)), _mm_set1_epi8('>'));
        const __m128i quoteOrSlash = _mm_or_si128(is('\\'), is('"'));
        const __m128i lineBreak = _mm_or_si128(is('\r'), is('\n'));
        // A "Q" or a backslash sends the block unit by unit, so that the full name and the parity
        // of backslash runs are checked there.
        const __m128i odd = _mm_or_si128(_mm_or_si128(quoteOrSlash, lineBreak), _mm_or_si128(is('Q'), angle));
        if (_mm_movemask_epi8(odd)) return false;
    }
    // The store comes only after every check, which is why a false return leaves `out` untouched.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
    return true;
}
#endif

// Encodes [p, end), UTF-16 or Latin-1 units. With `stored`, it is stored text: nullptr when
// SafeStoredText would change it (a quote, an angle bracket, a line break, U+2028/U+2029, an odd
// run of backslashes or a "Quillmaze"), else the end of what was written.
template <bool stored, class Unit>
char *encodeUtf8(char *out, const Unit *p, const Unit *end) {
    // The nine units of the name; std::equal compares them with Latin-1 or UTF-16 units alike.
    static constexpr char16_t kName[] = u"Quillmaze";
    while (p < end) {
        // Without SSE2, `stop` stays at `end` and the whole text goes unit by unit.
        const Unit *stop = end;
#if defined(__SSE2__)
        while (end - p >= kBlock && plainBlock<stored, Unit>(out, p)) p += kBlock, out += kBlock;
        // A block that needs a look is done one unit at a time.
        stop = qMin(end, p + kBlock);
#endif
        // After the SSE loop this covers at most one block; then the outer loop tries whole blocks
        // again.
        while (p < stop) {
            const char16_t c = *p;
            if (c >= 0x80) {
                // These two need a script escape, so stored text holding them needs repair.
                if (stored && (c == 0x2028 || c == 0x2029)) return nullptr;
                p = encodeWide(out, p, end);
                continue;
            }
            if constexpr (stored) {
                switch (c) {
                case u'"': case u'<': case u'>': case u'\r': case u'\n': return nullptr;
                case u'\\': {
                    const Unit *run = p;
                    while (p < end && *p == u'\\') *out++ = '\\', ++p;
                    if ((p - run) % 2) return nullptr;
                    continue;
                }
                case u'Q':
                    // The name needs nine remaining units, so a "Q" near the end cannot start it.
                    if (end - p >= 9 && std::equal(kName, kName + 9, p)) return nullptr;
                    break;
                default: break;
                }
            }
            *out++ = char(c);
            ++p;
        }
    }
    return out;
}

// Room for the encoding of `units` UTF-16 units at the end of out; returns where it starts.
char *utf8Room(QByteArray &out, qsizetype units) {
    const qsizetype at = out.size();
    // Three bytes per unit is the worst case, so the encoder never writes past the room.
    // AppendUtf8 shrinks the array afterwards.
    out.resize(at + 3 * units);
    return out.data() + at;
}

const char16_t *units(QStringView text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

// The stored text [p, p + n) in UTF-8, appended to out as it stands when it needs no repair, else
// as SafeStoredText makes it of the text `whole` gives. A Latin-1 unit takes at most two bytes.
template <class Unit, class Whole>
void appendSafeStoredUnits(QByteArray &out, const Unit *p, qsizetype n, Whole &&whole) {
    // Reserves the worst case (two bytes per Latin-1 unit, three per UTF-16 unit) and writes into
    // it directly.
    const qsizetype at = out.size();
    out.resize(at + (sizeof(Unit) == 1 ? 2 : 3) * n);
    if (char *end = encodeUtf8<true>(out.data() + at, p, p + n)) {
        // Keeps only the bytes actually written.
        out.resize(end - out.constData());
        return;
    }
    // Throws away the partial output before appending the repaired text. `whole` is called only
    // here, so a StoredText becomes a QString only when repair is needed.
    out.resize(at);
    AppendUtf8(out, SafeStoredText(whole()));
}

}  // namespace

void AppendUtf8(QByteArray &out, QStringView text) {
    // A plain encoding with no checks, so it never returns nullptr.
    char *end = encodeUtf8<false>(utf8Room(out, text.size()), units(text), units(text) + text.size());
    out.resize(end - out.constData());
}

void AppendSafeStoredUtf8(QByteArray &out, const StoredText &stored) {
    // Deferred so the conversion to QString is paid only on the repair path.
    const auto whole = [&] { return stored.toString(); };
    if (stored.isLatin1())
        appendSafeStoredUnits(out, reinterpret_cast<const uchar *>(stored.latin1().data()), stored.size(), whole);
    else
        appendSafeStoredUnits(out, units(stored.utf16()), stored.size(), whole);
}

void AppendSafeStoredUtf8(QByteArray &out, const QString &stored) {
    appendSafeStoredUnits(out, units(stored), stored.size(), [&] { return stored; });
}

QString EscapeJSString(const QString &text) {
    QString out;
    // One extra unit per eight is a guess at the escapes; the string grows further if needed.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QChar c = text[p];
        if (appendLineEscape(out, c)) continue;
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        // Only the three markers are escaped; a lone "<" stays, and the script reads "\x3C" as
        // "<".
        case '<':
            // The HTML parser looks for these inside a script element, string or not.
            if (startsWithAt(text, p, QLatin1String("</script")) ||
                startsWithAt(text, p, QLatin1String("<script")) ||
                startsWithAt(text, p, QLatin1String("<!--")))
                out += QLatin1String("\\x3C");
            else
                out += c;
            break;
        default: out += c;
        }
    }
    // Banners are broken after escaping; the backslash this adds is one more escape the script
    // drops.
    return breakBanners(out);
}

QString SplitScriptEndTag(const QString &text, const QString &outputName) {
    static const QLatin1String endTag("</script>");
    // The replacement closes the current string, ends the statement, and appends "ipt>" to
    // outputName. With "d": "a</script>b" becomes a</scr"; d +="ipt>b.
    const QString replacement =
        QLatin1String("</scr\"; ") + outputName + QLatin1String(" +=\"ipt>");
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = result.indexOf(endTag, from, Qt::CaseInsensitive);
        if (at < 0) return result;
        result.replace(at, endTag.size(), replacement);
        // Searching resumes after the inserted text, so text already replaced is never searched
        // again, even if outputName holds the tag.
        from = at + replacement.size();
    }
}

QString EscapeHtmlAttribute(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        // Each character is handled once, so an "&" added here is never escaped again; single
        // quotes stay, which suits double-quoted values only.
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QString QuotedAttribute(const QString &text) {
    return QLatin1Char('"') + EscapeHtmlAttribute(text) + QLatin1Char('"');
}

// "&" is left alone: stored text already holds its references, and they are kept.
QString SafeStoredText(const QString &stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype p = 0; p < stored.size(); ++p) {
        const QChar c = stored[p];
        if (c == QLatin1Char('\\')) {
            // Stored backslashes come in pairs; a lone one would escape what follows it.
            qsizetype run = 0;
            while (p < stored.size() && stored[p] == QLatin1Char('\\')) ++run, ++p;
            // Steps back to the last backslash, because the for loop advances p again.
            --p;
            // Rounds an odd run up: three backslashes become four, two stay two.
            out += QString(run + (run % 2), QLatin1Char('\\'));
            continue;
        }
        if (appendLineEscape(out, c)) continue;
        switch (c.unicode()) {
        case '"': out += QLatin1String("&quot;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return breakBanners(out);
}

void AppendSafeStoredText(QString &out, const QString &stored) {
    // Most stored text is already well-formed: check that in one pass and copy it whole.
    bool clean = !stored.contains(QLatin1String("Quillmaze"));
    for (qsizetype p = 0; clean && p < stored.size(); ++p) {
        switch (stored[p].unicode()) {
        case '\\': {
            qsizetype run = 0;
            while (p < stored.size() && stored[p] == QLatin1Char('\\')) ++run, ++p;
            --p;
            // An odd run is the one case SafeStoredText repairs.
            clean = run % 2 == 0;
            break;
        }
        case '"': case '<': case '>': case '\r': case '\n': case 0x2028: case 0x2029:
            clean = false;
            break;
        default: break;
        }
    }
    if (clean)
        out += stored;
    else
        out += SafeStoredText(stored);
}

namespace {
QString storedForm(const QString &raw, bool escapeBreaks) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype p = 0; p < raw.size(); ++p) {
        const QChar c = raw[p];
        // escapeBreaks chooses between a blank (StoredFormOf) and a script escape (StoredLinkOf).
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0x2028 ||
            c.unicode() == 0x2029) {
            // The stored form never holds a line break.
            if (!escapeBreaks) out += QLatin1Char(' ');
            else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
            else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
            else out += c.unicode() == 0x2028 ? QLatin1String("\\u2028") : QLatin1String("\\u2029");
            continue;
        }
        switch (c.unicode()) {
        // Every backslash is doubled, so stored runs are always even, which is the form
        // SafeStoredText and encodeUtf8 expect.
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        // Every "&": HTML reads the old names without a ";" too ("&copy", "&sect" in
        // "?a=1&section=2"), so an address shows and opens as stored only with its "&" escaped.
        case '&': out += QLatin1String("&amp;"); break;
        default: out += c;
        }
    }
    // Banners are broken last, on the escaped text.
    return breakBanners(out);
}
}  // namespace

QString StoredFormOf(const QString &raw) { return storedForm(raw, false); }
QString StoredLinkOf(const QString &raw) { return storedForm(raw, true); }

int WholeNumber(const QString &text) {
    bool ok = false;
    // Accepts fractions and exponents, e.g. " 2.5 " or "1e3"; NaN and infinity are rejected next.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw BuildFailure("not a number: " + text.toStdString());
    // nearbyint follows the current rounding mode, so it is set to nearest-even for the call and
    // then restored: 2.5 gives 2, 3.5 gives 4.
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);  // halves to even
    const double rounded = std::nearbyint(value);
    std::fesetround(oldMode);
    // Checked while still a double, because converting an out-of-range double to int is undefined.
    if (rounded < double(std::numeric_limits<int>::min()) ||
        rounded > double(std::numeric_limits<int>::max()))
        throw BuildFailure("number out of range: " + text.toStdString());
    return int(rounded);
}

QString DefaultTranslation(int key) {
    switch (key) {
    case 1: return QStringLiteral("Search this site:");
    case 2: return QStringLiteral("Search");
    case 3:
        return QStringLiteral(
            "The search engine will find pages on this website only.<br>For best results enter "
            "just one or two words.<br>Searches on more than one word will be treated \"as a "
            "phrase\".");
    case 4: return QStringLiteral("Use the asterisk (*) character for wildcard searches.");
    case 5: return QStringLiteral("You searched for");
    case 6: return QStringLiteral("Description:");
    case 7: return QStringLiteral("match");
    case 8: return QStringLiteral("matches");
    case 9: return QStringLiteral("- matched description");
    case 10: return QStringLiteral("- matched URL");
    case 11: return QStringLiteral("- matched title");
    case 12: return QStringLiteral("Search Again");
    case 13: return QStringLiteral("Close Window");
    case 14:
        return QStringLiteral(
            "ERROR: The wildcard character (*) must be at the beginning or end of the text.");
    case 15: return QStringLiteral("No pages matched your search.");
    case 16: return QStringLiteral("page shown.");
    case 17: return QStringLiteral("pages shown.");
    case 18: return QStringLiteral("Search results for");
    case 19: return QStringLiteral("Search this Site");
    // Keys outside 1..19 give an empty text.
    default: return QString();
    }
}

QString Translation(int key) {
    // The key is zero-padded to two digits (7 reads "07"), and the store is read on every call.
    return userSettings::ReadSetting(QString::fromLatin1(userSettings::Translation),
                                     QStringLiteral("%1").arg(key, 2, 10, QLatin1Char('0')),
                                     DefaultTranslation(key));
}

namespace {

// The toolkit's generic families and the CSS names browsers know them by.
constexpr std::pair<const char *, const char *> GenericFamilies[] = {
    {"Sans Serif", "sans-serif"}, {"Serif", "serif"}, {"Monospace", "monospace"}};

}  // namespace

QString BrowserFontFamily(const QString &family) {
    QString face = family.trimmed();
    // "Family [foundry]": the bracketed part is the dialog's, not the family's.
    if (face.endsWith(QLatin1Char(']'))) {
        // The bracket is removed only when something nonblank comes before it; "[x]" alone stays
        // as it is.
        const qsizetype open = face.lastIndexOf(QLatin1Char('['));
        if (open > 0) {
            const QString name = face.left(open).trimmed();
            if (!name.isEmpty()) face = name;
        }
    }
    // Either spelling of a generic family matches, in any case.
    for (const auto &[toolkit, css] : GenericFamilies)
        if (face.compare(QLatin1String(toolkit), Qt::CaseInsensitive) == 0 ||
            face.compare(QLatin1String(css), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(css);
    return face;
}

QString DialogFontFamily(const QString &family) {
    // Only an exact CSS name matches here.
    for (const auto &[toolkit, css] : GenericFamilies)
        if (family == QLatin1String(css)) return QString::fromLatin1(toolkit);
    return family;
}

Background ParseBackground(const QString &details) {
    Background b;
    // Six or fewer characters yield the empty background.
    if (details.size() <= 6) return b;
    if (details.startsWith(QLatin1String("Image="))) {
        const qsizetype comma = details.indexOf(QLatin1Char(','));
        // "Image=bg.gif,Watermark,Color=#FFFFFF" gives image "bg.gif", watermark true, colour
        // "#FFFFFF"; "Color=" is found anywhere and runs to the end.
        b.image = comma < 0 ? details.mid(6) : details.mid(6, comma - 6);
        b.watermark = details.contains(QLatin1String(",Watermark"));
    }
    const qsizetype color = details.indexOf(QLatin1String("Color="));
    if (color >= 0) b.color = details.mid(color + 6);
    return b;
}

// ---- PageContext ----

PageContext::PageContext(const Globals &globals) : g(globals) {
    // Line breaks are on only when the setting is exactly "No".
    lineBreaks = g.advanced[AdvancedSettings::EncryptScript] == QLatin1String("No");
}

const QString &PageContext::advanced(int n) const { return g.advanced[n]; }
bool PageContext::advancedOn(int n) const { return g.advanced.isOn(n); }
int PageContext::wholeNumberSetting(int n) const {
    // The value is checked against the setting's allowed values before it is parsed, and the error
    // names the setting.
    if (!AdvancedSettings::allows(n, advanced(n)))
        throw BuildFailure(QStringLiteral("advanced setting %1 must be %2, not %3")
                               .arg(n).arg(AdvancedSettings::allowedValues(n), advanced(n)).toStdString());
    return WholeNumber(advanced(n));
}

Background PageContext::background() const { return ParseBackground(g.formatting.row(9).details); }

QString PageContext::fontTag(int row) {
    const FormattingRows::Row &r = g.formatting.row(row);
    // Set first so that each branch, "Preset" included, starts from "</font>".
    closingMarkup = QStringLiteral("</font>");
    if (r.setting == QLatin1String("Preset")) {
        // Indexed by row 1..8; slot 0 is only padding. Colours are written without quotes.
        static const char *const colours[9] = {nullptr, "#0000FF", "#000000", "#005500", "#000000",
                                               "gray",  "gray",    "#000000", "#000000"};
        const QString size = row == 1 ? QStringLiteral("3") : QStringLiteral("2");
        QString tag = QLatin1String("<font face=\"Arial\" size=\"") + size + QLatin1Char('"');
        // linkFontFlag drops the colour only for rows 4, 7 and 8; the other preset rows keep it.
        const bool colourDropped = linkFontFlag && (row == 4 || row == 7 || row == 8);
        if (!colourDropped) tag += QLatin1String(" color=") + QLatin1String(colours[row]);
        return tag + QLatin1Char('>');
    }
    if (r.setting == QLatin1String("None")) {
        closingMarkup.clear();
        return QString();
    }
    if (r.setting == QLatin1String("Style")) {
        closingMarkup = QStringLiteral("</span>");
        return QLatin1String("<span class=") + QuotedAttribute(r.details) + QLatin1Char('>');
    }

    // "Specify": Font=face,style,Size=n and/or Color=#rrggbb, as the font dialog writes them.
    const QString &d = r.details;
    QString colour, font;
    const qsizetype colourAt = d.indexOf(QLatin1String("Color="));
    if (colourAt >= 0) {
        // The last six characters are taken as the hex digits; "#" is added back when the tag is
        // written.
        colour = d.mid(colourAt + 6).right(6);
        // colourAt - 1 drops the comma before "Color=", and mid(5) drops "Font=".
        if (d.contains(QLatin1String("Font="))) font = d.left(qMax<qsizetype>(0, colourAt - 1)).mid(5);
    } else {
        font = d.mid(5);
    }
    QString face, size, style;
    if (!font.isEmpty()) {
        const qsizetype sizeAt = font.indexOf(QLatin1String("Size="));
        if (sizeAt >= 0) size = font.mid(sizeAt + 5);
        const QStringList parts = font.split(QLatin1Char(','));
        face = BrowserFontFamily(parts.value(0));
        style = parts.value(1);
    }
    QString tag = QStringLiteral("<font ");
    if (!face.isEmpty())
        tag += QLatin1String("face=") + QuotedAttribute(face) + QLatin1String(" size=") +
               QuotedAttribute(size);
    if (!colour.isEmpty() && !linkFontFlag) {
        while (tag.endsWith(QLatin1Char(' '))) tag.chop(1);
        tag += QLatin1String(" color=") + QuotedAttribute(QLatin1Char('#') + colour);
    }
    tag += QLatin1Char('>');
    if (style.contains(QLatin1String("Bold"))) {
        tag += QLatin1String("<b>");
        // Prepending makes tags close in reverse order: with both styles, closingMarkup ends as
        // "</i></b></font>".
        closingMarkup.prepend(QLatin1String("</b>"));
    }
    if (style.contains(QLatin1String("Italic"))) {
        tag += QLatin1String("<i>");
        closingMarkup.prepend(QLatin1String("</i>"));
    }
    return tag;
}

QString PageContext::fontTagWithoutColour(int row) {
    // The flag holds only for this call, so later fontTag calls write colours again.
    linkFontFlag = true;
    const QString tag = fontTag(row);
    linkFontFlag = false;
    return tag;
}

QString PageContext::function(Role name, std::initializer_list<Role> params,
                              const QString &body) const {
    QString text;
    // In line-break mode each function begins on a new line; otherwise the functions run together.
    if (lineBreaks) text += crlf();
    text += QLatin1String("function ") + n(name) + QLatin1Char('(');
    bool first = true;
    for (Role p : params) {
        if (!first) text += QLatin1Char(',');
        text += n(p);
        first = false;
    }
    // With name f and params a, b this gives "function f(a,b){body}", the names taken from the
    // ScriptNames table.
    return text + QLatin1String("){") + body + QLatin1Char('}');
}

}  // namespace quill::script
