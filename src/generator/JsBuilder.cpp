#include "generator/JsBuilder.h"

#include "settings/Globals.h"

#include <QSettings>

#include <cfenv>
#include <cmath>
#include <limits>

namespace quill::modJS {

namespace {

bool startsWithAt(const QString &text, qsizetype pos, QLatin1String what) {
    return QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// Characters that would end or bend a script string, whatever else surrounds them.
bool appendLineEscape(QString &out, QChar c) {
    switch (c.unicode()) {
    case '\r': out += QLatin1String("\\r"); return true;
    case '\n': out += QLatin1String("\\n"); return true;
    case 0x2028: out += QLatin1String("\\u2028"); return true;
    case 0x2029: out += QLatin1String("\\u2029"); return true;
    default: return false;
    }
}

}  // namespace

QString EscapeJSString(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype p = 0; p < text.size(); ++p) {
        const QChar c = text[p];
        if (appendLineEscape(out, c)) continue;
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\\': out += QLatin1String("\\\\"); break;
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
    return out;
}

QString SplitScriptEndTag(const QString &text, const QString &outputName) {
    static const QLatin1String endTag("</script>");
    const QString replacement =
        QLatin1String("</scr\"; ") + outputName + QLatin1String(" +=\"ipt>");
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = result.indexOf(endTag, from, Qt::CaseInsensitive);
        if (at < 0) return result;
        result.replace(at, endTag.size(), replacement);
        from = at + replacement.size();
    }
}

QString EscapeHtmlAttribute(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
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

QString SafeStoredText(const QString &stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype p = 0; p < stored.size(); ++p) {
        const QChar c = stored[p];
        if (c == QLatin1Char('\\')) {
            // Stored backslashes come in pairs; a lone one would escape what follows it.
            qsizetype run = 0;
            while (p < stored.size() && stored[p] == QLatin1Char('\\')) ++run, ++p;
            --p;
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
    return out;
}

QString StoredFormOf(const QString &raw) {
    QString out;
    out.reserve(raw.size());
    for (QChar c : raw) {
        if (appendLineEscape(out, c)) continue;
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

int WholeNumber(const QString &text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw BuildFailure("not a number: " + text.toStdString());
    const int oldMode = std::fegetround();
    std::fesetround(FE_TONEAREST);  // halves to even
    const double rounded = std::nearbyint(value);
    std::fesetround(oldMode);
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
    default: return QString();
    }
}

QString Translation(int key) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmaze"),
                    QStringLiteral("Quillmaze"));
    const QString name = QStringLiteral("Translation/%1").arg(key, 2, 10, QLatin1Char('0'));
    return store.value(name, DefaultTranslation(key)).toString();
}

Background ParseBackground(const QString &details) {
    Background b;
    if (details.size() <= 6) return b;
    if (details.startsWith(QLatin1String("Image="))) {
        const qsizetype comma = details.indexOf(QLatin1Char(','));
        b.image = comma < 0 ? details.mid(6) : details.mid(6, comma - 6);
        b.watermark = details.contains(QLatin1String(",Watermark"));
    }
    const qsizetype color = details.indexOf(QLatin1String("Color="));
    if (color >= 0) b.color = details.mid(color + 6);
    return b;
}

// ---- PageContext ----

PageContext::PageContext(const Globals &globals) : g(globals) {
    lineBreaks = g.advanced[41] == QLatin1String("No");
}

const QString &PageContext::advanced(int n) const { return g.advanced[n]; }
bool PageContext::advancedOn(int n) const { return g.advanced.isOn(n); }

Background PageContext::background() const { return ParseBackground(g.formatting.row(9).details); }

QString PageContext::fontTag(int row) {
    const FormattingRows::Row &r = g.formatting.row(row);
    closingMarkup = QStringLiteral("</font>");
    if (r.setting == QLatin1String("Preset")) {
        static const char *const colours[9] = {nullptr, "#0000FF", "#000000", "#005500", "#000000",
                                               "gray",  "gray",    "#000000", "#000000"};
        const QString size = row == 1 ? QStringLiteral("3") : QStringLiteral("2");
        QString tag = QLatin1String("<font face=\"Arial\" size=\"") + size + QLatin1Char('"');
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
        colour = d.mid(colourAt + 6).right(6);
        if (d.contains(QLatin1String("Font="))) font = d.left(qMax<qsizetype>(0, colourAt - 1)).mid(5);
    } else {
        font = d.mid(5);
    }
    QString face, size, style;
    if (!font.isEmpty()) {
        const qsizetype sizeAt = font.indexOf(QLatin1String("Size="));
        if (sizeAt >= 0) size = font.mid(sizeAt + 5);
        const QStringList parts = font.split(QLatin1Char(','));
        face = parts.value(0);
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
        closingMarkup.prepend(QLatin1String("</b>"));
    }
    if (style.contains(QLatin1String("Italic"))) {
        tag += QLatin1String("<i>");
        closingMarkup.prepend(QLatin1String("</i>"));
    }
    return tag;
}

QString PageContext::fontTagWithoutColour(int row) {
    linkFontFlag = true;
    const QString tag = fontTag(row);
    linkFontFlag = false;
    return tag;
}

QString PageContext::function(Role name, std::initializer_list<Role> params,
                              const QString &body) const {
    QString text;
    if (lineBreaks) text += crlf();
    text += QLatin1String("function ") + n(name) + QLatin1Char('(');
    bool first = true;
    for (Role p : params) {
        if (!first) text += QLatin1Char(',');
        text += n(p);
        first = false;
    }
    return text + QLatin1String("){") + body + QLatin1Char('}');
}

}  // namespace quill::modJS
