/*
 * Exports the index as XML, one page element per index record, with child elements only for the
 * chosen fields. XmlElementText makes each stored value fit element content. It drops &nbsp;,
 * keeps references XML resolves, escapes other ampersands and angle brackets, and drops characters
 * XML forbids. ExportXmlModel seeds its four choices from the wizard's indexed elements and writes
 * the document to a file the user picks.
 */
#include "generator/ExportXml.h"

#include "generator/ExportFile.h"
#include "settings/Globals.h"
#include "settings/TextRoutines.h"

namespace quill {

namespace {

bool isXmlChar(char32_t c) {
    // The XML 1.0 Char set: tab, LF, CR and the ranges that leave out other control characters,
    // surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of a reference XML itself resolves ("&amp;", "&#233;", "&#xE9;") at `at`, else 0.
qsizetype xmlReferenceLength(const QString &text, qsizetype at) {
    const qsizetype semi = text.indexOf(QLatin1Char(';'), at + 1);
    // The semicolon must come within 12 characters: "&#x10FFFF;" has semi - at = 9; an "&" with no
    // near ";" gives 0.
    if (semi < 0 || semi - at > 12) return 0;
    const QStringView name = QStringView(text).mid(at + 1, semi - at - 1);
    for (const char *known : {"amp", "lt", "gt", "quot", "apos"})
        if (name == QLatin1String(known)) return semi - at + 1;
    // Named entities beyond XML's five, such as "&eacute;", give 0 and get their ampersand
    // escaped.
    if (name.size() < 2 || name.front() != QLatin1Char('#')) return 0;
    const bool hex = name.at(1) == QLatin1Char('x');
    const QStringView digits = name.mid(hex ? 2 : 1);
    if (digits.isEmpty()) return 0;
    // Only plain digits: the number reader would also take signs, blanks and a "0x".
    for (QChar d : digits) {
        const char16_t u = d.unicode();
        const bool digit = u >= '0' && u <= '9';
        const bool hexLetter = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!digit && !(hex && hexLetter)) return 0;
    }
    bool ok = false;
    // A number too big for uint fails ok; one that fits but is no XML character, such as "&#0;",
    // also gives 0.
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    return ok && isXmlChar(code) ? semi - at + 1 : 0;
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

namespace exports {

QString XmlElementText(const QString &stored) {
    // &nbsp; is not an XML entity, so left in place its ampersand would be escaped by the loop.
    const QString text = text::ReplaceText(stored, QStringLiteral("&nbsp;"), QString());
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            const qsizetype len = xmlReferenceLength(text, i);
            if (len > 0) {
                out += QStringView(text).mid(i, len);
                // Jumps to the reference's semicolon; the loop's ++i then moves past it.
                i += len - 1;
            } else {
                out += QLatin1String("&amp;");
            }
        } else if (c == QLatin1Char('<')) {
            out += QLatin1String("&lt;");
        } else if (c == QLatin1Char('>')) {
            out += QLatin1String("&gt;");
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            out += c;
        }
    }
    return out;
}

QString IndexesAsXml(const IndexTable &index, const std::array<bool, 4> &include) {
    struct Element {
        int box;
        IndexTable::Field field;
        const char *name;
    };
    // box indexes include in the dialog's order, and children are written in this table's order,
    // not by field number.
    static const Element elements[] = {{0, IndexTable::Title, "title"},
                                       {1, IndexTable::Description, "description"},
                                       {2, IndexTable::Url, "url"},
                                       {3, IndexTable::Content, "content_sample"}};

    QString out = QStringLiteral("<?xml version=\"1.0\"?>") + kCrLf +
                  QStringLiteral("<search_engine_index>") + kCrLf;
    for (int n = 1; n <= index.count(); ++n) {
        const IndexTable::Record &r = index.page(n);
        out += QStringLiteral("  <page>") + kCrLf;
        for (const Element &e : elements) {
            if (!include[e.box]) continue;
            const QString name = QString::fromLatin1(e.name);
            // A removed page keeps its page element and chosen children, each left empty.
            const QString value = IndexTable::isRemoved(r) ? QString() : XmlElementText(r[e.field]);
            out += QStringLiteral("    <") + name + QLatin1Char('>') + value + QStringLiteral("</") +
                   name + QLatin1Char('>') + kCrLf;
        }
        out += QStringLiteral("  </page>") + kCrLf;
    }
    out += QStringLiteral("</search_engine_index>") + kCrLf;
    return out;
}

}  // namespace exports

void ExportXmlModel::load() {
    // Each box starts ticked when step 5 indexes that element.
    for (int i = 0; i < 4; ++i) include_[i] = g().wizard.indexed[i];
}

ExportXmlModel::Outcome ExportXmlModel::save() {
    Globals &gl = g();
    if (!gl.ports.files) return Outcome::StayOpen;
    const QString path = gl.ports.files->saveFile(QString(), QStringLiteral("XML Files *.xml|*.xml"),
                                                  QStringLiteral("sitemap.xml"));
    if (path.isEmpty()) return Outcome::StayOpen;
    // A failed write shows the error and keeps the dialog open.
    if (!exports::WriteExportFile(path, exports::IndexesAsXml(gl.index, include_))) {
        exports::ShowSaveError();
        return Outcome::StayOpen;
    }
    return Outcome::Close;
}

void ExportXmlModel::help() { exports::OpenExportHelp(); }

}  // namespace quill
