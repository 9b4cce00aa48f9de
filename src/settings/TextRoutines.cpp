#include "settings/TextRoutines.h"

#include <QHash>

namespace quill::modGlobals {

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

constexpr char16_t kNoBreakMarker = 0;  // the no-break space row decodes to a blank

using EntityTable = QHash<QString, char16_t>;

void addRow(EntityTable &t, int code, const char *name) {
    const char16_t ch = char16_t(code);
    t.insert(QString::fromLatin1(name), ch);
    t.insert(QStringLiteral("#%1").arg(code, 3, 10, QLatin1Char('0')), ch);
    t.insert(QStringLiteral("#x") + QString::number(code, 16).toUpper(), ch);
}

EntityTable buildTemplateTable() {
    EntityTable t;
    for (const NamedChar &row : kLatin1Rows) addRow(t, row.code, row.name);
    t.insert(QStringLiteral("Szlig"), char16_t(223));
    t.insert(QStringLiteral("Iquest"), char16_t(191));
    return t;
}

EntityTable buildIndexTable() {
    EntityTable t = buildTemplateTable();
    for (const char *name : {"nbsp", "Nbsp", "#160", "#xA0"})
        t.insert(QString::fromLatin1(name), kNoBreakMarker);
    t.insert(QStringLiteral("euro"), char16_t(0x20AC));
    t.insert(QStringLiteral("#128"), char16_t(0x20AC));  // the euro's Windows-1252 code
    return t;
}

const EntityTable &indexTable() {
    static const EntityTable t = buildIndexTable();
    return t;
}
const EntityTable &templateTable() {
    static const EntityTable t = buildTemplateTable();
    return t;
}

bool isBlankCode(QChar c) { return c.unicode() < 33; }

// The reference rule at the "&" at position p. Returns how many characters it consumed and
// appends the result; 0 means "not a reference": the caller copies the "&".
qsizetype decodeReference(const QString &text, qsizetype p, const EntityTable &table,
                          QString &out, bool &blankFlag) {
    const qsizetype len = text.size();
    // A reference needs at least eight characters after the "&"; a shorter tail stays as written.
    if (len - p - 1 < 8) return 0;
    const QStringView window = QStringView(text).mid(p + 1, 7);
    const qsizetype semi = window.indexOf(QLatin1Char(';'));
    if (semi <= 0) return 0;
    const auto it = table.constFind(window.left(semi).toString());
    if (it == table.constEnd()) return 0;
    if (*it == kNoBreakMarker) {
        out += QLatin1Char(' ');
        blankFlag = true;
    } else {
        out += QChar(*it);
    }
    return semi + 2;
}

}  // namespace

QString PrepareIndexText(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype len = text.size();
    bool blankFlag = true;
    qsizetype p = 0;
    while (p < len) {
        const QChar c = text.at(p);
        if (isBlankCode(c)) {
            if (!blankFlag) {
                out += QLatin1Char(' ');
                blankFlag = true;
            }
            ++p;
            continue;
        }
        blankFlag = false;
        switch (c.unicode()) {
        case u'"': out += QLatin1String("&quot;"); ++p; break;
        case u'<': out += QLatin1String("&lt;"); ++p; break;
        case u'>': out += QLatin1String("&gt;"); ++p; break;
        case u'\\': {
            qsizetype end = p;
            while (end < len && text.at(end) == QLatin1Char('\\')) ++end;
            const qsizetype run = end - p;
            out += QString(run + (run % 2), QLatin1Char('\\'));
            p = end;
            break;
        }
        case u'&': {
            const qsizetype used = decodeReference(text, p, indexTable(), out, blankFlag);
            if (used == 0) {
                out += c;
                ++p;
            } else {
                p += used;
            }
            break;
        }
        default: out += c; ++p; break;
        }
    }
    return out;
}

QString DecodeEntities(const QString &text) {
    QString out;
    out.reserve(text.size());
    const qsizetype len = text.size();
    bool blankFlag = true;
    qsizetype p = 0;
    while (p < len) {
        const QChar c = text.at(p);
        if (isBlankCode(c)) {
            if (!blankFlag) {
                out += QLatin1Char(' ');
                blankFlag = true;
            }
            ++p;
            continue;
        }
        blankFlag = false;
        if (c == QLatin1Char('&')) {
            const qsizetype used = decodeReference(text, p, templateTable(), out, blankFlag);
            if (used > 0) {
                p += used;
                continue;
            }
        }
        out += c;
        ++p;
    }
    return out;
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

}  // namespace quill::modGlobals
