// The OpenDocument readers (odt, ods, odp): the text, the spreadsheet or the presentation is
// read from content.xml, headers and footers from styles.xml and the properties from meta.xml.
#include "indexer/OfficeFormats.h"

#include <QDate>
#include <QHash>

namespace quill::documents::office {

namespace {

// Whether an OpenDocument package is of the given kind ("text", "spreadsheet", "presentation").
bool odfKindIs(const ZipPackage &zip, QLatin1String kind) {
    // The mimetype entry holds the package's media type.
    const auto mime = zip.read(QStringLiteral("mimetype"));
    if (!mime) return true;  // no declaration: let the content decide
    // A prefix test, so "application/vnd.oasis.opendocument.text-template" also passes for "text".
    return mime->trimmed().startsWith("application/vnd.oasis.opendocument." + QByteArray(kind.data(), kind.size()));
}

// The text inside the current element (a paragraph, heading, cell or shape), with the ODF
// space, tab and line-break elements; notes and annotations are left out. `before`: the
// characters of text the document has given already.
QString odfText(QXmlStreamReader &x, Bounds &bounds, qsizetype before) {
    // Called with the reader on a start element. Depth 1 is that element, and the loop ends at its
    // end tag, or earlier when the bounds stop or `before` plus `out` no longer fits.
    QString out;
    int depth = 1;
    while (depth > 0 && !x.atEnd() && bounds.going() && bounds.fits(before + out.size())) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::Characters) {
            out += x.text();
        } else if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("s"))) {
                // text:s stands for c spaces. A missing or zero c gives 1 space, and more than
                // 1000 gives 1000.
                const int n = std::clamp(attr(x, QLatin1String("c")).toInt(), 1, 1000);
                out += QString(n, QLatin1Char(' '));
                x.skipCurrentElement();
            } else if (is(x, QLatin1String("tab"))) {
                out += QLatin1Char('\t');
                x.skipCurrentElement();
            } else if (is(x, QLatin1String("line-break"))) {
                out += QLatin1Char('\r');
                x.skipCurrentElement();
            } else if (is(x, QLatin1String("note-body")) || is(x, QLatin1String("annotation")) ||
                       is(x, QLatin1String("tracked-changes"))) {
                x.skipCurrentElement();
            } else if (is(x, QLatin1String("p")) || is(x, QLatin1String("h"))) {
                // A nested paragraph or heading starts on a new line when text came before it.
                if (!out.isEmpty()) out += QLatin1Char('\r');
                ++depth;
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return out;
}

// Title and subject are taken only from the Dublin Core namespace, while each keyword element adds
// to the list, which is joined with ", ". Without meta.xml the document is left unchanged.
void readOdfMeta(const ZipPackage &zip, ExtractedDocument &doc) {
    const auto data = zip.read(QStringLiteral("meta.xml"));
    if (!data) return;
    QStringList keywords;
    walk(*data, zip.bounds(), [&](QXmlStreamReader &x) {
        const QString ns = x.namespaceUri().toString();
        if (is(x, QLatin1String("title")) && ns.contains(QLatin1String("purl.org/dc")))
            doc.title = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (is(x, QLatin1String("subject")) && ns.contains(QLatin1String("purl.org/dc")))
            doc.subject = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (is(x, QLatin1String("keyword")))
            keywords += x.readElementText(QXmlStreamReader::IncludeChildElements);
    });
    doc.keywords = keywords.join(QStringLiteral(", "));
}

std::optional<QByteArray> odfContent(const ZipPackage &zip) {
    auto data = zip.read(QStringLiteral("content.xml"));
    if (!data) return std::nullopt;
    // The whole part is parsed once, so a damaged content.xml fails the reader instead of giving
    // partial text.
    QXmlStreamReader check(*data);
    while (!check.atEnd()) check.readNext();
    if (check.hasError()) return std::nullopt;
    return data;
}

// The paragraphs under every element named `container` of an ODF part, in order.
QString odfParagraphsUnder(const QByteArray &xml, QLatin1String container, Bounds &bounds) {
    QString out;
    QXmlStreamReader x(xml);
    // Counts open containers, so nested containers of the same name close correctly; paragraphs
    // are taken only while the count is above 0.
    int inside = 0;
    while (!x.atEnd() && bounds.going()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is(x, container)) ++inside;
            else if (inside > 0 && (is(x, QLatin1String("p")) || is(x, QLatin1String("h"))))
                out += odfText(x, bounds, out.size()) + QLatin1Char('\r');
            else if (is(x, QLatin1String("note-body")) || is(x, QLatin1String("annotation")) ||
                     is(x, QLatin1String("tracked-changes")))
                x.skipCurrentElement();
        } else if (token == QXmlStreamReader::EndElement && is(x, container)) {
            --inside;
        }
    }
    return out;
}

}  // namespace

// With headerFooter 1, header paragraphs from styles.xml come before the body and footer
// paragraphs come after it. Each of these pieces ends with a space, even when styles.xml is
// missing.
ExtractedDocument wordOdf(const ZipPackage &zip, int headerFooter) {
    // A package declared as another kind is refused before content.xml is read.
    const auto content = odfKindIs(zip, QLatin1String("text")) ? odfContent(zip) : std::nullopt;
    if (!content) return ExtractedDocument::failure(QStringLiteral("no document body"));
    ExtractedDocument doc;
    const bool withHeaders = headerFooter == 1;
    const auto styles = zip.read(QStringLiteral("styles.xml"));
    if (withHeaders)
        doc.text += (styles ? odfParagraphsUnder(*styles, QLatin1String("header"), zip.bounds()) : QString()) + QLatin1Char(' ');
    doc.text += odfParagraphsUnder(*content, QLatin1String("text"), zip.bounds()) + QLatin1Char(' ');
    if (withHeaders)
        doc.text += (styles ? odfParagraphsUnder(*styles, QLatin1String("footer"), zip.bounds()) : QString()) + QLatin1Char(' ');
    readOdfMeta(zip, doc);
    doc.ok = true;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Spreadsheets
// ---------------------------------------------------------------------------------------------

namespace {

bool odfHidden(const QXmlStreamReader &x) {
    const QString v = attr(x, QLatin1String("visibility"));
    // Both "collapse" and "filter" hide the row or column.
    return v == QLatin1String("collapse") || v == QLatin1String("filter");
}

qint64 odfRepeat(const QXmlStreamReader &x, QLatin1String name) {
    // A missing or zero repeat count gives 1; the upper limit is 2^40.
    return std::clamp<qint64>(attr(x, name).toLongLong(), 1, qint64(1) << 40);
}

}  // namespace

ExtractedDocument excelOdf(const ZipPackage &zip, const ConvertOptions &options) {
    const auto content = odfKindIs(zip, QLatin1String("spreadsheet")) ? odfContent(zip) : std::nullopt;
    if (!content) return ExtractedDocument::failure(QStringLiteral("no spreadsheet body"));
    ExtractedDocument doc;
    CellPacer pacer(options);
    Bounds &bounds = zip.bounds();
    QXmlStreamReader x(*content);
    HiddenColumns hiddenColumns;
    qint64 columns = 0;  // the table's columns declared so far
    bool rowHidden = false;
    qint64 column = 0;   // the cell's column, 0-based
    while (!x.atEnd() && bounds.going()) {
        const auto token = x.readNext();
        if (token != QXmlStreamReader::StartElement) continue;
        if (is(x, QLatin1String("table"))) {
            doc.text += QLatin1Char(' ') + attr(x, QLatin1String("name"));
            // Each table starts its own column numbering and its own hidden set.
            hiddenColumns.clear();
            columns = 0;
            pacer.newSheet();
        } else if (is(x, QLatin1String("table-column"))) {
            // Repeats are counted only as far as columns are looked up: a trailing run of a
            // million default columns, or a million such runs, marks nothing.
            const qint64 n = odfRepeat(x, QLatin1String("number-columns-repeated"));
            // Example: a run of 3 visible columns followed by a hidden run of 2 hides columns 4 to
            // 5, counted from 1.
            if (odfHidden(x)) hiddenColumns.hide(columns + 1, columns + n);
            columns = std::min(columns + n, kMaxColumns);
        } else if (is(x, QLatin1String("table-row"))) {
            rowHidden = odfHidden(x);
            column = 0;
        } else if (is(x, QLatin1String("table-cell")) || is(x, QLatin1String("covered-table-cell"))) {
            // Covered cells, those under a merged cell, are counted too, so the column numbers
            // stay in step.
            const qint64 repeat = odfRepeat(x, QLatin1String("number-columns-repeated"));
            const QString type = attr(x, QLatin1String("value-type"));
            QString value;
            // Typed values come from office attributes. When no type applies, or the attribute
            // does not parse, the cell's shown text is used.
            if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
                type == QLatin1String("currency")) {
                bool ok = false;
                const double number = attr(x, QLatin1String("value")).toDouble(&ok);
                if (ok) value = numberText(number);
            } else if (type == QLatin1String("date")) {
                const QString raw = attr(x, QLatin1String("date-value"));
                // Ten characters or fewer is a date without a time, read at midnight; anything
                // longer is parsed as a date-time.
                const QDateTime when = raw.size() <= 10
                    ? QDateTime(QDate::fromString(raw, Qt::ISODate), QTime(0, 0))
                    : QDateTime::fromString(raw, Qt::ISODate);
                if (when.isValid()) value = dateText(when);
            } else if (type == QLatin1String("boolean")) {
                value = attr(x, QLatin1String("boolean-value")) == QLatin1String("true")
                            ? QStringLiteral("True") : QStringLiteral("False");
            }
            // Always called, even when a typed value wins, so the reader leaves the cell at its
            // end tag.
            const QString shown = odfText(x, bounds, doc.text.size());
            if (value.isEmpty()) value = shown;
            if (!value.isEmpty() && !rowHidden) {
                // A value repeated across many columns is given at most 1024 times.
                for (qint64 i = 0; i < std::min<qint64>(repeat, 1024) && bounds.fits(doc.text.size()); ++i) {
                    // hiddenColumns counts from 1 while column counts from 0, hence the +1.
                    // Example: column 2 with repeat 3 checks 3, 4 and 5.
                    if (hiddenColumns.hidden(column + i + 1)) continue;
                    doc.text += QLatin1Char(' ') + value;
                }
            }
            // The column advances by the full repeat, not by the at most 1024 copies written.
            column = std::min(column + repeat, kMaxColumns);
            // The pacer counts one step per cell element, however many columns it repeats.
            if (!pacer.next()) return ExtractedDocument::failure(QStringLiteral("stopped"));
        }
    }
    readOdfMeta(zip, doc);
    doc.ok = true;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Presentations
// ---------------------------------------------------------------------------------------------

namespace {

// An ODF length ("2.5cm", "1in", "72pt") in points.
double odfLength(const QString &text) {
    // Points per unit; an unknown or missing unit counts as points.
    static const QHash<QString, double> perUnit{
        {QStringLiteral("pt"), 1.0},       {QStringLiteral("in"), 72.0},
        {QStringLiteral("cm"), 72.0 / 2.54}, {QStringLiteral("mm"), 72.0 / 25.4},
        {QStringLiteral("pc"), 12.0},      {QStringLiteral("px"), 0.75}};
    qsizetype i = 0;
    // The number is the leading run of digits, points and minus signs. Example: "2.54cm" gives
    // 2.54 × 72/2.54 = 72 points; an empty string gives 0.
    while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.') ||
                               text.at(i) == QLatin1Char('-')))
        ++i;
    return text.left(i).toDouble() * perUnit.value(text.mid(i).trimmed(), 1.0);
}

}  // namespace

// Reads each draw page and collects the text of its shapes with their top in points. The texts are
// then joined through slideText, and each slide that has text ends with "\r\n".
ExtractedDocument powerPointOdf(const ZipPackage &zip) {
    const auto content = odfKindIs(zip, QLatin1String("presentation")) ? odfContent(zip) : std::nullopt;
    if (!content) return ExtractedDocument::failure(QStringLiteral("no presentation body"));
    ExtractedDocument doc;
    QXmlStreamReader x(*content);
    QList<SlideText> texts;
    // Elements outside a page are passed over one by one, but their children are still visited.
    bool inPage = false;
    int slides = 0;
    while (!x.atEnd() && zip.bounds().fits(doc.text.size()) && zip.bounds().going()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("page"))) {
                inPage = true;
                texts.clear();
                // Counted as each page opens, so the limit fails before the extra page is read.
                if (++slides > kMaxSlides) return ExtractedDocument::failure(QStringLiteral("too many slides"));
            } else if (!inPage) {
                continue;
            } else if (is(x, QLatin1String("notes"))) {
                x.skipCurrentElement();  // speaker notes are not on the slide
            } else if (is(x, QLatin1String("g"))) {
                // continue passes only the group element itself; its shapes are met next as
                // elements of their own.
                continue;  // a group's shapes carry page positions of their own
            } else if (x.namespaceUri().contains(QLatin1String(":drawing:")) &&
                       !is(x, QLatin1String("text-box"))) {
                // A shape (frame, custom shape, rectangle ...): its paragraphs at its top.
                const double top = odfLength(attr(x, QLatin1String("y")));
                QString text;
                int depth = 1;
                // Reads to the shape's end tag. Tables, embedded objects and notes are skipped,
                // and other children such as a text-box are entered to reach their paragraphs.
                while (depth > 0 && !x.atEnd()) {
                    const auto t = x.readNext();
                    if (t == QXmlStreamReader::StartElement) {
                        if (is(x, QLatin1String("table")) || is(x, QLatin1String("object")) ||
                            is(x, QLatin1String("notes"))) {
                            x.skipCurrentElement();
                        } else if (is(x, QLatin1String("p")) || is(x, QLatin1String("h"))) {
                            if (!text.isEmpty()) text += QLatin1Char('\r');
                            // odfText consumes the paragraph's end tag, so the depth is not raised
                            // for it.
                            text += odfText(x, zip.bounds(), doc.text.size() + text.size());
                        } else {
                            ++depth;
                        }
                    } else if (t == QXmlStreamReader::EndElement) {
                        --depth;
                    }
                }
                if (!text.isEmpty()) {
                    // Too many texts on one page fail the whole presentation as damaged.
                    if (texts.size() >= kMaxTextsPerSlide) return ExtractedDocument::failure(QStringLiteral("damaged slide"));
                    texts.append({text, top});
                }
            }
        } else if (token == QXmlStreamReader::EndElement && is(x, QLatin1String("page"))) {
            inPage = false;
            // Pages without text add nothing.
            if (!texts.isEmpty()) doc.text += slideText(texts) + QStringLiteral("\r\n");
        }
    }
    // Checked after the loop, so a parse error anywhere fails the whole presentation.
    if (x.hasError()) return ExtractedDocument::failure(QStringLiteral("damaged presentation"));
    readOdfMeta(zip, doc);
    doc.ok = true;
    return doc;
}

}  // namespace quill::documents::office
