#include "settings/TextRoutines.h"

#include "settings/TextScan.h"
#include "settings/OsWrappers.h"

#include <QIODevice>
#include <QLatin1StringView>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <cmath>

#include <algorithm>
#include <array>
#include <string_view>

namespace quill::text {

namespace {

// Latin-1 characters with a reference in the entity table, by their HTML 4 names. Codes 166 to
// 168, 170 to 173, 175 to 190 and 215 have no row: their references stay as written.
struct NamedChar {
    int code;
    const char *name;
};
constexpr NamedChar kLatin1Rows[] = {
    {161, "iexcl"},  {162, "cent"},   {163, "pound"},  {164, "curren"}, {165, "yen"},
    {169, "copy"},   {174, "reg"},    {191, "iquest"}, {192, "Agrave"}, {193, "Aacute"},
    {194, "Acirc"},  {195, "Atilde"}, {196, "Auml"},   {197, "Aring"},  {198, "AElig"},
    {199, "Ccedil"}, {200, "Egrave"}, {201, "Eacute"}, {202, "Ecirc"},  {203, "Euml"},
    {204, "Igrave"}, {205, "Iacute"}, {206, "Icirc"},  {207, "Iuml"},   {208, "ETH"},
    {209, "Ntilde"}, {210, "Ograve"}, {211, "Oacute"}, {212, "Ocirc"},  {213, "Otilde"},
    {214, "Ouml"},   {216, "Oslash"}, {217, "Ugrave"}, {218, "Uacute"}, {219, "Ucirc"},
    {220, "Uuml"},   {221, "Yacute"}, {222, "THORN"},  {223, "szlig"},  {224, "agrave"},
    {225, "aacute"}, {226, "acirc"},  {227, "atilde"}, {228, "auml"},   {229, "aring"},
    {230, "aelig"},  {231, "ccedil"}, {232, "egrave"}, {233, "eacute"}, {234, "ecirc"},
    {235, "euml"},   {236, "igrave"}, {237, "iacute"}, {238, "icirc"},  {239, "iuml"},
    {240, "eth"},    {241, "ntilde"}, {242, "ograve"}, {243, "oacute"}, {244, "ocirc"},
    {245, "otilde"}, {246, "ouml"},   {247, "divide"}, {248, "oslash"}, {249, "ugrave"},
    {250, "uacute"}, {251, "ucirc"},  {252, "uuml"},   {253, "yacute"}, {254, "thorn"},
    {255, "yuml"},
};

// The extra names beyond HTML 4, and the rows only the index form knows.
constexpr NamedChar kExtraNames[] = {{223, "Szlig"}, {191, "Iquest"}};
constexpr int kNoBreakSpace = 160;
constexpr int kEuroWindowsCode = 128;  // the euro's code in the Western Windows code page
constexpr char16_t kEuro = 0x20AC;
constexpr NamedChar kIndexOnlyNames[] = {
    {kNoBreakSpace, "nbsp"}, {kNoBreakSpace, "Nbsp"}, {kEuroWindowsCode, "euro"}};

constexpr int kNotFound = -1;

bool hasLatin1Row(int code) {
    return (code >= 161 && code <= 165) || code == 169 || code == 174 ||
           (code >= 191 && code <= 255 && code != 215);
}

// Every name, sorted by its code units so a name can be found by binary search without
// building a string. `indexOnly` rows are unknown to the template form.
struct NameRow {
    QLatin1StringView name;
    int code;
    bool indexOnly;
};

struct NameTable {
    std::array<NameRow, std::size(kLatin1Rows) + std::size(kExtraNames) + std::size(kIndexOnlyNames)> rows{};
    NameTable() {
        std::size_t i = 0;
        for (const NamedChar &r : kLatin1Rows) rows[i++] = {QLatin1StringView(r.name), r.code, false};
        for (const NamedChar &r : kExtraNames) rows[i++] = {QLatin1StringView(r.name), r.code, false};
        for (const NamedChar &r : kIndexOnlyNames) rows[i++] = {QLatin1StringView(r.name), r.code, true};
        std::sort(rows.begin(), rows.end(),
                  [](const NameRow &a, const NameRow &b) {
                      return std::string_view(a.name.data(), size_t(a.name.size())) <
                             std::string_view(b.name.data(), size_t(b.name.size()));
                  });
    }
};

const NameTable &nameTable() {
    static const NameTable t;
    return t;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;  // upper case only
    return -1;
}

int decimalDigit(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9' ? u - u'0' : -1;
}

// The code of the row a reference name stands for, or kNotFound. Names are exact and
// case-sensitive; "#" and three decimal digits, or "#x" and two upper-case hexadecimal digits.
int lookUpEntity(QStringView name, bool forIndex) {
    if (name.size() == 4 && name[0] == u'#') {
        int code = 0;
        if (name[1] == u'x') {
            const int hi = hexDigit(name[2]), lo = hexDigit(name[3]);
            if (hi < 0 || lo < 0) return kNotFound;
            code = hi * 16 + lo;
        } else {
            for (qsizetype i = 1; i < 4; ++i) {
                const int d = decimalDigit(name[i]);
                if (d < 0) return kNotFound;
                code = code * 10 + d;
            }
            if (forIndex && code == kEuroWindowsCode) return kEuroWindowsCode;
        }
        if (hasLatin1Row(code)) return code;
        return forIndex && code == kNoBreakSpace ? kNoBreakSpace : kNotFound;
    }
    const auto &rows = nameTable().rows;
    const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                     [](const NameRow &r, QStringView n) { return n.compare(r.name) > 0; });
    if (it == rows.end() || name.compare(it->name) != 0) return kNotFound;
    return !it->indexOnly || forIndex ? it->code : kNotFound;
}

// The one pass both routines make: references of the entity table are decoded, and for the
// index form runs of characters below code 33 collapse to one blank (none at the start) and the
// double quote, angle brackets and backslash runs are escaped. The template form keeps blanks and
// line breaks as written: a template's scripts and preformatted text depend on them. Plain
// characters are copied in runs.
void collapseAndDecode(QStringView text, bool forIndex, QString &out) {
    const qsizetype len = text.size();
    const QChar *const s = text.constData();
    out.resize(0);
    const qsizetype room = forIndex ? len + len / 8 : len;
    if (out.capacity() < room) {
        out = QString();  // replaced, not grown: growing would copy the old text for nothing
        out.reserve(room);
        os::AdviseHugePages(out.constData(), room * qsizetype(sizeof(QChar)));
    }
    bool blankFlag = true;
    qsizetype p = 0;
    while (p < len) {
        // A run of characters that are copied as they are.
        // A reference, and for the index form blanks and the characters it must escape.
        static constexpr char16_t indexStops[] = {u'&', u'"', u'<', u'>', u'\\'};
        static constexpr char16_t templateStops[] = {u'&'};
        const qsizetype end = forIndex ? textScan::findCollapsedRunEnd(s, p, len, indexStops, blankFlag)
                                       : textScan::findAny<false>(s, p, len, templateStops);
        if (end > p) {
            out.append(s + p, end - p);
            blankFlag = forIndex && s[end - 1] == u' ';  // a run may end in one space
            p = end;
            if (p == len) break;
        }

        const char16_t c = s[p].unicode();
        if (c < 33) {
            if (!blankFlag) {
                out += QLatin1Char(' ');
                blankFlag = true;
            }
            ++p;
            continue;
        }
        blankFlag = false;
        switch (c) {
        case u'"': out += QLatin1String("&quot;"); ++p; break;
        case u'<': out += QLatin1String("&lt;"); ++p; break;
        case u'>': out += QLatin1String("&gt;"); ++p; break;
        case u'\\': {
            qsizetype run = p;
            while (run < len && s[run] == QLatin1Char('\\')) ++run;
            const qsizetype n = run - p;
            out.append(QString(n + (n % 2), QLatin1Char('\\')));
            p = run;
            break;
        }
        default: {  // "&": the reference rule
            // A reference needs at least eight characters after the "&"; a shorter tail stays as
            // written.
            int code = kNotFound;
            qsizetype semi = -1;
            if (len - p - 1 >= 8) {
                const QStringView window(s + p + 1, 7);
                semi = window.indexOf(u';');
                if (semi > 0) code = lookUpEntity(window.left(semi), forIndex);
            }
            if (code == kNotFound) {
                out += QLatin1Char('&');
                ++p;
            } else if (code == kNoBreakSpace) {
                // A blank whatever came before; blanks right after it are dropped.
                out += QLatin1Char(' ');
                blankFlag = true;
                p += semi + 2;
            } else {
                out += QChar(code == kEuroWindowsCode ? kEuro : char16_t(code));
                p += semi + 2;
            }
            break;
        }
        }
    }

}

}  // namespace

QString OneLineText(const QString &text) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        line += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
    }
    return line;
}

QString PrepareIndexText(const QString &text) { return PrepareIndexText(QStringView(text)); }

QString PrepareIndexText(QStringView text) {
    QString out;
    collapseAndDecode(text, true, out);
    return out;
}

void PrepareIndexText(QStringView text, QString &out) { collapseAndDecode(text, true, out); }

QString DecodeEntities(const QString &text) {
    QString out;
    collapseAndDecode(text, false, out);
    return out;
}

qint64 Utf8Size(QStringView text) {
    qint64 bytes = text.size();  // one a unit, and what the units above ASCII take more
    const char16_t *p = text.utf16(), *end = p + text.size();
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c < 0x80) continue;
        if (c < 0x800) {
            bytes += 1;
        } else if (c >= 0xD800 && c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            bytes += 2;  // a pair: two units, four bytes
            ++p;
        } else if (c < 0xD800 || c > 0xDFFF) {
            bytes += 2;
        }  // a lone half: "?"
    }
    return bytes;
}

qint64 Utf8Size(QLatin1StringView text) {
    qint64 bytes = text.size();
    for (const char c : text)
        if (uchar(c) >= 0x80) ++bytes;
    return bytes;
}

bool WriteUtf8(QIODevice &device, QStringView text, qsizetype piece) {
    piece = qMax<qsizetype>(piece, 2);
    // A piece never ends between the two halves of a surrogate pair, so each piece encodes as it
    // would within the whole text, a lone half included.
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = qMin(piece, text.size() - at);
        if (at + n < text.size() && text[at + n - 1].isHighSurrogate() && text[at + n].isLowSurrogate()) --n;
        // toUtf8 itself, for its bytes: a lone half becomes "?", where an encoder writes U+FFFD.
        const QByteArray bytes = text.sliced(at, n).toUtf8();
        if (device.write(bytes) != bytes.size()) return false;
        at += n;
    }
    return true;
}

QStringList SplitText(const QString &text, const QString &delimiter, int limit, int compare) {
    if (text.isEmpty()) return {};
    QString t = text;
    const Qt::CaseSensitivity trailingCase = compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!delimiter.isEmpty() && t.endsWith(delimiter, trailingCase)) t.chop(delimiter.size());
    if (limit == 0 || limit < -1) return {};
    if (delimiter.isEmpty()) return {t};
    qsizetype found = t.indexOf(delimiter, 0, Qt::CaseSensitive);
    if (found < 0) return {t};

    QStringList pieces{QString()};
    qsizetype start = 0;
    int cuts = 0;
    while (found >= 0 && (limit == -1 || cuts < limit)) {
        pieces.append(t.mid(start, found - start));
        start = found + delimiter.size();
        ++cuts;
        found = t.indexOf(delimiter, start, Qt::CaseSensitive);
    }
    pieces.append(t.mid(start));
    return pieces;
}

QString ReplaceText(const QString &text, const QString &search, const QString &replacement,
                    int start, int count) {
    if (text.isEmpty()) return {};
    if (search.isEmpty()) return text;
    if (count == 0 || count < -1) return text;
    QString result = text;
    qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    int made = 0;
    while (count == -1 || made < count) {
        const qsizetype at = result.indexOf(search, from, Qt::CaseSensitive);
        if (at < 0) break;
        result.replace(at, search.size(), replacement);
        from = at + replacement.size();
        ++made;
    }
    return result;
}

std::optional<double> NumericValue(const QString &text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    qsizetype digits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        qsizetype exp = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

qsizetype CharacterCut(QStringView text, qsizetype limit) {
    limit = std::max<qsizetype>(limit, 0);
    if (text.size() <= limit) return text.size();
    // Between two ASCII characters there is always a boundary but inside CR LF: no need to read
    // the text before them (a size target measures many cuts of long pages).
    if (limit > 0) {
        const char16_t before = text[limit - 1].unicode(), after = text[limit].unicode();
        if (before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n')) return limit;
    }
    // Whether a character ends at `limit` depends on what stands before it and on the one code
    // point after it, so the finder reads no further than that.
    const qsizetype span = std::min(text.size(), limit + 2);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), span);
    finder.setPosition(limit);
    if (finder.isAtBoundary()) return limit;
    return std::max<qsizetype>(finder.toPreviousBoundary(), 0);
}

QStringView TrimBlanks(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() < 33) ++b;
    while (e > b && text[e - 1].unicode() < 33) --e;
    return text.sliced(b, e - b);
}

bool ListHasWord(QStringView list, QStringView word, Qt::CaseSensitivity cs) {
    if (word.isEmpty()) return false;
    for (qsizetype at = list.indexOf(word, 0, cs); at >= 0; at = list.indexOf(word, at + 1, cs)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || list[at - 1] == u' ') && (end == list.size() || list[end] == u' ')) return true;
    }
    return false;
}

qsizetype TruncateAtCharacter(QString &text, qsizetype limit) {
    const qsizetype cut = CharacterCut(text, limit);
    const qsizetype removed = text.size() - cut;
    if (removed > 0) text.truncate(cut);
    return removed;
}

}  // namespace quill::text
