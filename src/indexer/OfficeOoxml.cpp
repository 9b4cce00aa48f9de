// The OOXML readers (docx, xlsx, pptx and their variants): the package's relationships lead
// from the main part to the sheets, slides, headers and footers.
#include "indexer/OfficeFormats.h"

#include <QDate>
#include <QDir>
#include <QHash>

namespace quill::documents::office {

namespace {

// The relationship id of an element (r:id), told apart from a plain "id" beside it.
QString relId(const QXmlStreamReader &x) {
    // Matches the local name "id" in a namespace whose URI contains "relationships", so a plain id
    // attribute with no namespace is passed over. With no such attribute the result is empty.
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == QLatin1String("id") && a.namespaceUri().contains(QLatin1String("relationships")))
            return a.value().toString();
    return {};
}

// A part name relative to the folder of `source` ("word/document.xml" + "header1.xml").
QString resolvePart(const QString &source, const QString &target) {
    // A target starting with "/" is taken from the package root, so only the leading slash is
    // removed.
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    // The leading "/" roots the path for QDir::cleanPath, which folds "." and ".." segments. For
    // example "word/document.xml" with "../media/a.png" gives "/word/../media/a.png", which is
    // cleaned to "/media/a.png" and returned as "media/a.png".
    return QDir::cleanPath(QStringLiteral("/") + folder + target).mid(1);
}

// The relationships of a part: id -> (type, resolved target).
struct Relationship {
    QString type, target;
};
using Relationships = QHash<QString, Relationship>;

// The rels part sits in a "_rels" folder beside its part: "word/document.xml" reads
// "word/_rels/document.xml.rels", and the empty part name of the package itself reads
// "_rels/.rels". A missing rels part gives an empty hash.
Relationships readRelationships(const ZipPackage &zip, const QString &part) {
    Relationships rels;
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    const QString relsName = (slash < 0 ? QString() : part.left(slash + 1)) + QStringLiteral("_rels/") +
                             part.mid(slash + 1) + QStringLiteral(".rels");
    const auto data = zip.read(relsName);
    if (!data) return rels;
    QXmlStreamReader x(*data);
    // readNextStartElement descends into the Relationships root instead of skipping it, so its
    // Relationship children are visited. Any other element is skipped whole.
    while (x.readNextStartElement()) {
        if (is(x, QLatin1String("Relationship"))) {
            // External targets are left out, so each entry names a part inside the package. A
            // repeated Id overwrites the earlier entry.
            if (attr(x, QLatin1String("TargetMode")) != QLatin1String("External"))
                rels.insert(attr(x, QLatin1String("Id")),
                            {attr(x, QLatin1String("Type")),
                             resolvePart(part, attr(x, QLatin1String("Target")))});
            x.skipCurrentElement();
        } else if (!is(x, QLatin1String("Relationships"))) {
            x.skipCurrentElement();
        }
    }
    return rels;
}

// Matches the end of the type URI, for example "/officeDocument". QHash has no fixed order, so
// when several relationships share a type, which target comes back is not fixed. With no match the
// result is empty.
QString relationshipOfType(const Relationships &rels, QLatin1String typeEnd) {
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeEnd)) return r.target;
    return {};
}

// Whether the XML's root element has the given local name (a workbook is no document).
bool rootIs(const QByteArray &xml, QLatin1String localName) {
    QXmlStreamReader x(xml);
    // Only the first start element is read, so the rest of the XML is not checked here.
    return x.readNextStartElement() && x.name() == localName;
}

// The Title, Subject and Keywords of an OOXML package (docProps/core.xml).
void readCoreProperties(const ZipPackage &zip, ExtractedDocument &doc) {
    // The package's own relationships name the core-properties part; the usual name is used when
    // there is none.
    QString part = relationshipOfType(readRelationships(zip, QString()), QLatin1String("/core-properties"));
    if (part.isEmpty()) part = QStringLiteral("docProps/core.xml");
    const auto data = zip.read(part);
    if (!data) return;
    QXmlStreamReader x(*data);
    // Depth 1 is the root, so depth 2 picks only its direct children; a title nested deeper is not
    // taken.
    int depth = 0;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::EndElement) --depth;
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth != 2) continue;
        if (is(x, QLatin1String("title"))) doc.title = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (is(x, QLatin1String("subject"))) doc.subject = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (is(x, QLatin1String("keywords"))) doc.keywords = x.readElementText(QXmlStreamReader::IncludeChildElements);
        else continue;
        --depth;  // readElementText consumed the end element
    }
}

// The main part of an OOXML package ("word/document.xml" and so on).
QString mainPart(const ZipPackage &zip, const QString &fallback) {
    // The package-level relationship of type officeDocument names the main part; `fallback` is
    // used when there is none.
    const QString part =
        relationshipOfType(readRelationships(zip, QString()), QLatin1String("/officeDocument"));
    return part.isEmpty() ? fallback : part;
}

// ---------------------------------------------------------------------------------------------
// Word processor
// ---------------------------------------------------------------------------------------------

struct WordSection {
    // The section's text, each paragraph ended with '\r'.
    QString text;
    QString headerId, footerId;  // relationship ids of the primary header and footer, if own
};

// The text of a WordprocessingML part. With `sections`, the body is cut into its sections.
QString wordPartText(const QByteArray &xml, Bounds &bounds, QList<WordSection> *sections) {
    QXmlStreamReader x(xml);
    WordSection current;
    int paragraphDepth = 0;
    int runDepth = 0;
    int sectionEndDepth = -1;  // the paragraph whose end closes the current section
    QString pendingHeader, pendingFooter;
    qsizetype before = 0;  // the text of the sections already closed

    // Reads the children of a sectPr up to its end tag, which readNextStartElement consumes when
    // it returns false. Only references of type "default" are kept, so first-page and even-page
    // headers are ignored. A reference without r:id leaves an empty id.
    auto readSectionProperties = [&](QString &header, QString &footer) {
        while (x.readNextStartElement()) {
            const bool isHeader = is(x, QLatin1String("headerReference"));
            const bool isFooter = is(x, QLatin1String("footerReference"));
            if ((isHeader || isFooter) && attr(x, QLatin1String("type")) == QLatin1String("default"))
                (isHeader ? header : footer) = relId(x);
            x.skipCurrentElement();
        }
    };

    // The loop ends at the end of the XML, when the bounds stop, or once all section text so far
    // no longer fits. That total is `before` plus the open section's text.
    while (!x.atEnd() && bounds.going() && bounds.fits(before + current.text.size())) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Skipped whole: the Fallback copy of alternate content, deleted text of tracked
            // changes, and field instruction text, none of which is shown as document text.
            if (is(x, QLatin1String("Fallback")) || is(x, QLatin1String("delText")) ||
                is(x, QLatin1String("instrText"))) {
                x.skipCurrentElement();
            } else if (is(x, QLatin1String("p"))) {
                ++paragraphDepth;
            } else if (is(x, QLatin1String("r"))) {
                ++runDepth;
            } else if (is(x, QLatin1String("t"))) {
                // readElementText also consumes the end tag of t, so no EndElement is seen for it.
                current.text += x.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (runDepth > 0 && is(x, QLatin1String("tab"))) {
                current.text += QLatin1Char('\t');
            } else if (runDepth > 0 && (is(x, QLatin1String("br")) || is(x, QLatin1String("cr")))) {
                current.text += QLatin1Char('\r');
            } else if (runDepth > 0 && is(x, QLatin1String("noBreakHyphen"))) {
                current.text += QLatin1Char('-');
            } else if (is(x, QLatin1String("sectPr")) && sections) {
                QString header, footer;
                readSectionProperties(header, footer);
                // A sectPr inside a paragraph closes its section at that paragraph's end, so its
                // ids wait in the pending pair. One at body level, outside any paragraph,
                // describes the last section and goes straight into current.
                if (paragraphDepth > 0) {
                    pendingHeader = header;
                    pendingFooter = footer;
                    sectionEndDepth = paragraphDepth;
                } else {
                    current.headerId = header;
                    current.footerId = footer;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (is(x, QLatin1String("p"))) {
                current.text += QLatin1Char('\r');
                // Only the paragraph that held the sectPr, at the recorded depth, closes the
                // section. Example: body p1, p2 holding a sectPr, p3, then a body-level sectPr
                // gives two sections: p1 and p2 with p2's ids, then p3 with the body-level ids.
                if (paragraphDepth == sectionEndDepth && sections) {
                    current.headerId = pendingHeader;
                    current.footerId = pendingFooter;
                    // Closed sections keep counting, so the bounds check in the loop condition
                    // sees the whole body and not just the open section.
                    before += current.text.size();
                    sections->append(current);
                    current = {};
                    sectionEndDepth = -1;
                }
                // Decremented after the comparison, so the depth compared is the one recorded at
                // the sectPr.
                --paragraphDepth;
            } else if (is(x, QLatin1String("r"))) {
                --runDepth;
            }
        }
    }
    // A parse error or a bounds stop gives an empty result. Sections closed before that stay in
    // the list; the open one is not added.
    if (x.hasError() || !bounds.reason().isEmpty()) return QString();
    // The open last section is added even with empty text, so a body read without error yields at
    // least one section.
    if (sections) sections->append(current);
    // For a header or footer this is the whole text; for a body it is only the last section's
    // text, which callers get through `sections`.
    return current.text;
}

}  // namespace

// Reads the main part cut into sections. With headerFooter 1, each section's text is framed by the
// text of its default header and footer. Title, subject and keywords come from the core
// properties.
ExtractedDocument wordOoxml(const ZipPackage &zip, int headerFooter) {
    const QString part = mainPart(zip, QStringLiteral("word/document.xml"));
    const auto body = zip.read(part);
    // The main part must have the root "document", so a package whose main part is a workbook or a
    // presentation fails here.
    if (!body || !rootIs(*body, QLatin1String("document")))
        return ExtractedDocument::failure(QStringLiteral("no document body"));
    QList<WordSection> sections;
    {
        // The whole body is parsed once first, so damaged XML fails the document instead of giving
        // partial text.
        QXmlStreamReader check(*body);
        while (!check.atEnd()) check.readNext();
        if (check.hasError()) return ExtractedDocument::failure(QStringLiteral("damaged document body"));
    }
    Bounds &bounds = zip.bounds();
    // The return value is not needed: the text is collected from `sections`.
    wordPartText(*body, bounds, &sections);
    // Header and footer ids are relationship ids of the main part, so they are resolved through
    // its relationships.
    const Relationships rels = readRelationships(zip, part);
    // Each header and footer is read once, however many sections show it.
    QHash<QString, QString> partTexts;
    // An empty or unknown id gives empty text, and a part that cannot be read is cached as empty.
    // Header and footer parts share `bounds` with the body.
    auto partText = [&](const QString &id) {
        if (id.isEmpty() || !rels.contains(id)) return QString();
        if (const auto known = partTexts.constFind(id); known != partTexts.cend()) return *known;
        const auto data = zip.read(rels.value(id).target);
        return *partTexts.insert(id, data ? wordPartText(*data, bounds, nullptr) : QString());
    };

    ExtractedDocument doc;
    const bool withHeaders = headerFooter == 1;
    // Stops adding sections once the text no longer fits the bounds; the section that crosses the
    // limit is still added whole.
    for (qsizetype i = 0; i < sections.size() && bounds.fits(doc.text.size()); ++i) {
        const WordSection &s = sections[i];
        // A later section whose header is linked to the previous one repeats it: left out.
        if (withHeaders && (i == 0 || !s.headerId.isEmpty())) doc.text += partText(s.headerId) + QLatin1Char(' ');
        doc.text += s.text + QLatin1Char(' ');
        if (withHeaders && (i == 0 || !s.footerId.isEmpty())) doc.text += partText(s.footerId) + QLatin1Char(' ');
    }
    readCoreProperties(zip, doc);
    doc.ok = true;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Spreadsheets
// ---------------------------------------------------------------------------------------------

namespace {

// Excel's serial date: days since 1899-12-30 (with its 1900 leap-year quirk) or since 1904-01-01.
QString serialDateText(double serial, bool date1904) {
    QDateTime base(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
    // Below serial 61 the base moves one day later, because the 1900 system counts a day 60 that
    // never existed. Without the shift, serials under 61 would come out one day early, while
    // serials from 61 on already match the unshifted base.
    if (!date1904 && serial < 61) base = base.addDays(1);
    // The fraction is the time of day: 0.5 adds 43,200,000 ms, which is noon. Rounding keeps whole
    // milliseconds.
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    return dateText(base.addMSecs(ms));
}

// Whether a number format shows a date or time: the built-in ones, or a code with date letters
// outside quotes and brackets.
bool isDateFormat(int id, const QString &code) {
    // Built-in format ids 14 to 22 and 45 to 47 count as dates and times without looking at a
    // code.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.isEmpty()) return false;
    // Letters inside "..." quotes, after a backslash, or inside [...] do not count. So "0.0
    // \"days\"" and "[Red]0" are no dates, "[h]:mm" is one because of its "m", and "General" holds
    // none of the letters.
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (quoted) continue;
        else if (c == QLatin1Char('\\')) ++i;
        else if (c == QLatin1Char('[')) bracket = true;
        else if (c == QLatin1Char(']')) bracket = false;
        else if (!bracket && QStringLiteral("dmyhsDMYHS").contains(c)) return true;
    }
    return false;
}

// The column of a cell reference ("C7" is 3); a column right of kMaxColumns gives
// kMaxColumns + 1, however many letters it has.
qint64 columnOf(const QString &cellRef) {
    // Letters are read in base 26 with A as 1, case-insensitive, up to the first non-letter. "C7"
    // gives 3 and "AA1" gives 27; a reference with no letters gives 0.
    qint64 col = 0;
    for (const QChar c : cellRef) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') col = col * 26 + (u - u'a' + 1);
        else if (u >= u'A' && u <= u'Z') col = col * 26 + (u - u'A' + 1);
        else break;
        // Capping inside the loop keeps a long run of letters from overflowing.
        if (col > kMaxColumns) return kMaxColumns + 1;
    }
    return col;
}

}  // namespace

// Reads the sheets in workbook order, each as its name followed by its visible cell values. Shared
// strings and the date formats of the styles are applied along the way, and hidden rows and
// columns are left out.
ExtractedDocument excelOoxml(const ZipPackage &zip, const ConvertOptions &options) {
    const QString workbookPart = mainPart(zip, QStringLiteral("xl/workbook.xml"));
    const auto workbook = zip.read(workbookPart);
    if (!workbook || !rootIs(*workbook, QLatin1String("workbook")))
        return ExtractedDocument::failure(QStringLiteral("no workbook"));
    // The sheet, shared-string and style parts are all found through the workbook's relationships.
    const Relationships rels = readRelationships(zip, workbookPart);

    struct Sheet {
        QString name, part;
    };
    QList<Sheet> sheets;
    bool date1904 = false;
    if (!walk(*workbook, zip.bounds(), [&](QXmlStreamReader &x) {
            // A sheet whose r:id is unknown gets an empty part name, the default of QHash::value.
            if (is(x, QLatin1String("sheet")))
                sheets.append({attr(x, QLatin1String("name")), rels.value(relId(x)).target});
            else if (is(x, QLatin1String("workbookPr")))
                date1904 = attr(x, QLatin1String("date1904")) == QLatin1String("1") ||
                           attr(x, QLatin1String("date1904")) == QLatin1String("true");
        }))
        return ExtractedDocument::failure(QStringLiteral("damaged workbook"));

    Bounds &bounds = zip.bounds();
    QStringList shared;
    // Shared strings are kept by position, because a cell of type "s" holds the index of its si.
    if (const auto sst = zip.read(relationshipOfType(rels, QLatin1String("/sharedStrings")))) {
        QXmlStreamReader x(*sst);
        while (!x.atEnd() && bounds.going()) {
            // Each si is one entry. The loop ends early when the bounds stop, so later indexes are
            // missing and cells that use them give no value.
            if (x.readNext() != QXmlStreamReader::StartElement || !is(x, QLatin1String("si"))) continue;
            QString text;
            // Depth counts the open elements inside the si, starting with the si itself. The t
            // element consumes its own end tag through readElementText and rPh is skipped, so
            // neither changes the depth. Rich-text runs add their t texts in order.
            int depth = 1;
            while (depth > 0 && !x.atEnd()) {
                const auto token = x.readNext();
                if (token == QXmlStreamReader::StartElement) {
                    if (is(x, QLatin1String("rPh"))) x.skipCurrentElement();  // phonetic hints
                    else if (is(x, QLatin1String("t"))) text += x.readElementText();
                    else ++depth;
                } else if (token == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            shared.append(text);
        }
    }

    // Which cell styles show dates.
    QList<bool> dateStyles;
    if (const auto styles = zip.read(relationshipOfType(rels, QLatin1String("/styles")))) {
        // Custom formats are looked up as each xf is read, so only numFmt entries met before
        // cellXfs are known.
        QHash<int, QString> customFormats;
        // Only xf entries under cellXfs count, not those under cellStyleXfs, because a cell's s
        // attribute indexes cellXfs.
        bool inCellXfs = false;
        QXmlStreamReader x(*styles);
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (is(x, QLatin1String("numFmt")))
                    customFormats.insert(attr(x, QLatin1String("numFmtId")).toInt(), attr(x, QLatin1String("formatCode")));
                else if (is(x, QLatin1String("cellXfs"))) inCellXfs = true;
                else if (inCellXfs && is(x, QLatin1String("xf"))) {
                    const int id = attr(x, QLatin1String("numFmtId")).toInt();
                    // The list index is the xf's position, which matches the cell's s value. A
                    // built-in id has no custom code, so the lookup gives an empty string.
                    dateStyles.append(isDateFormat(id, customFormats.value(id)));
                }
            } else if (token == QXmlStreamReader::EndElement && is(x, QLatin1String("cellXfs"))) {
                inCellXfs = false;
            }
        }
    }

    ExtractedDocument doc;
    CellPacer pacer(options);
    for (const Sheet &sheet : sheets) {
        // The sheet name is added even when the sheet part cannot be read.
        doc.text += QLatin1Char(' ') + sheet.name;
        pacer.newSheet();
        const auto data = zip.read(sheet.part);
        if (!data) continue;
        QXmlStreamReader x(*data);
        HiddenColumns hiddenColumns;
        bool rowHidden = false;
        qint64 column = 0;
        while (!x.atEnd() && bounds.going()) {
            const auto token = x.readNext();
            if (token != QXmlStreamReader::StartElement) continue;
            if (is(x, QLatin1String("col"))) {
                if (attr(x, QLatin1String("hidden")) == QLatin1String("1") ||
                    attr(x, QLatin1String("hidden")) == QLatin1String("true"))
                    hiddenColumns.hide(attr(x, QLatin1String("min")).toLongLong(),
                                       attr(x, QLatin1String("max")).toLongLong());
            } else if (is(x, QLatin1String("row"))) {
                rowHidden = attr(x, QLatin1String("hidden")) == QLatin1String("1") ||
                            attr(x, QLatin1String("hidden")) == QLatin1String("true");
                // A new row restarts the count, so a first cell with no reference is column 1.
                column = 0;
            } else if (is(x, QLatin1String("c"))) {
                const QString type = attr(x, QLatin1String("t"));
                const int style = attr(x, QLatin1String("s")).toInt();
                // The reference may be left out; the cell then follows the one before it.
                const QString ref = attr(x, QLatin1String("r"));
                // Example: a cell with r="B2" followed by two cells without r lands the three
                // cells in columns 2, 3 and 4.
                column = ref.isEmpty() ? std::min(column + 1, kMaxColumns + 1) : columnOf(ref);
                QString raw, inlineText;
                int depth = 1;
                // Reads to the cell's end tag. The formula is skipped, so the cached result in v
                // stands for the cell.
                while (depth > 0 && !x.atEnd()) {
                    const auto t = x.readNext();
                    if (t == QXmlStreamReader::StartElement) {
                        if (is(x, QLatin1String("v"))) raw = x.readElementText();
                        else if (is(x, QLatin1String("t"))) inlineText += x.readElementText();
                        else if (is(x, QLatin1String("f")) || is(x, QLatin1String("rPh"))) x.skipCurrentElement();
                        else ++depth;
                    } else if (t == QXmlStreamReader::EndElement) {
                        --depth;
                    }
                }
                // A hidden cell has still been read to its end, so the reader stays in step.
                if (!rowHidden && !hiddenColumns.hidden(column)) {
                    QString value;
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int i = raw.toInt(&ok);
                        // An index that is not a number or is out of range leaves the value empty.
                        if (ok && i >= 0 && i < shared.size()) value = shared[i];
                    } else if (type == QLatin1String("inlineStr")) {
                        value = inlineText;
                    } else if (type == QLatin1String("b")) {
                        value = raw == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
                    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                        value = raw;
                    } else if (type == QLatin1String("d")) {
                        // Type "d" holds ISO 8601 text; text that does not parse is shown as
                        // written.
                        const QDateTime when = QDateTime::fromString(raw, Qt::ISODate);
                        value = when.isValid() ? dateText(when) : raw;
                    } else if (!raw.isEmpty()) {
                        bool ok = false;
                        const double number = raw.toDouble(&ok);
                        if (!ok) value = raw;
                        else if (style >= 0 && style < dateStyles.size() && dateStyles[style])
                            value = serialDateText(number, date1904);
                        else value = numberText(number);
                    }
                    if (!value.isEmpty()) doc.text += QLatin1Char(' ') + value;
                    // The check follows the append, so the last value may pass the limit; break
                    // then ends this sheet's loop.
                    if (!bounds.fits(doc.text.size())) break;
                }
                // Every cell counts for the pacer, hidden or not, and a false from it fails the
                // whole conversion.
                if (!pacer.next()) return ExtractedDocument::failure(QStringLiteral("stopped"));
            }
        }
        // Checked for each sheet, so one damaged sheet fails the workbook.
        if (x.hasError()) return ExtractedDocument::failure(QStringLiteral("damaged worksheet"));
    }
    readCoreProperties(zip, doc);
    doc.ok = true;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Presentations
// ---------------------------------------------------------------------------------------------

namespace {

// 914400 EMU per inch divided by 72 points per inch.
constexpr double kEmuPerPoint = 12700.0;

// Placeholder positions of a layout or master: by index and by type.
struct Placeholders {
    // The top edge in points of each placeholder, keyed by idx and by normalised type.
    QHash<QString, double> byIndex, byType;
};

QString placeholderType(const QString &type) {
    // Normalises types so a slide placeholder finds its layout counterpart: an untyped or "obj"
    // placeholder and a subtitle count as body, and a centred title counts as title.
    if (type.isEmpty() || type == QLatin1String("obj")) return QStringLiteral("body");
    if (type == QLatin1String("ctrTitle")) return QStringLiteral("title");
    if (type == QLatin1String("subTitle")) return QStringLiteral("body");
    return type;
}

Placeholders readPlaceholders(const QByteArray &xml, Bounds &bounds) {
    Placeholders p;
    QXmlStreamReader x(xml);
    QString idx, type;
    // inShape marks being inside an sp, and havePh that its ph has been met, so only an offset
    // after the ph is used.
    bool inShape = false, havePh = false;
    while (!x.atEnd() && bounds.going()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("sp"))) {
                inShape = true;
                havePh = false;
                idx.clear();
                type.clear();
            } else if (inShape && is(x, QLatin1String("ph"))) {
                havePh = true;
                idx = attr(x, QLatin1String("idx"));
                type = placeholderType(attr(x, QLatin1String("type")));
            } else if (inShape && havePh && is(x, QLatin1String("off"))) {
                const double top = attr(x, QLatin1String("y")).toDouble() / kEmuPerPoint;
                // The first offset seen for an idx or a type wins; later shapes with the same key
                // do not replace it.
                if (!idx.isEmpty() && !p.byIndex.contains(idx)) p.byIndex.insert(idx, top);
                if (!p.byType.contains(type)) p.byType.insert(type, top);
            }
        } else if (token == QXmlStreamReader::EndElement && is(x, QLatin1String("sp"))) {
            inShape = false;
        }
    }
    return p;
}

// One slide of a PresentationML package. Shapes of groups are placed as if the group were
// ungrouped: their offsets are carried through the group's child coordinates.
bool readPptxSlide(const ZipPackage &zip, const QString &part, QList<SlideText> &texts) {
    const auto data = zip.read(part);
    if (!data) return true;  // a missing slide adds nothing
    const Relationships rels = readRelationships(zip, part);
    // The master is not a relationship of the slide; it is found through the layout's own
    // relationships.
    const QString layoutPart = relationshipOfType(rels, QLatin1String("/slideLayout"));
    std::optional<Placeholders> layout, master;
    // Layout and master are read at most once per slide, and only when a placeholder shape has no
    // offset of its own. The lookup order is layout by idx, then layout by type, then master by
    // type, then 0.
    auto inherited = [&](const QString &idx, const QString &type) -> double {
        if (!layout) {
            const auto l = zip.read(layoutPart);
            layout = l ? readPlaceholders(*l, zip.bounds()) : Placeholders{};
            const QString masterPart =
                relationshipOfType(readRelationships(zip, layoutPart), QLatin1String("/slideMaster"));
            const auto m = zip.read(masterPart);
            master = m ? readPlaceholders(*m, zip.bounds()) : Placeholders{};
        }
        if (!idx.isEmpty() && layout->byIndex.contains(idx)) return layout->byIndex.value(idx);
        if (layout->byType.contains(type)) return layout->byType.value(type);
        return master->byType.value(type, 0.0);
    };

    struct Transform {
        double scale = 1, offset = 0;  // slide y = scale * local y + offset
    };
    // A stack of group transforms; the bottom entry is the identity for the slide itself.
    QList<Transform> groups{Transform{}};
    QXmlStreamReader x(*data);

    struct Shape {
        bool hasOffset = false;
        double y = 0;
        QString phIdx, phType;
        bool isPlaceholder = false;
        QString text;
        bool hasTextBody = false;
    };
    // The sp being read. It is empty between shapes, so elements outside an sp are ignored.
    std::optional<Shape> shape;
    int paragraphs = 0;
    // Group transform being read: off, ext, chOff, chExt (y parts).
    double gOff = 0, gExt = 0, gChOff = 0, gChExt = 0;
    bool inGroupProps = false;

    while (!x.atEnd() && zip.bounds().going()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("Fallback")) || is(x, QLatin1String("graphicFrame"))) {
                x.skipCurrentElement();  // a duplicate for old readers; tables and charts have no text frame
            } else if (is(x, QLatin1String("grpSp"))) {
                // A nested group starts from its parent's transform, which is replaced when its
                // grpSpPr ends.
                groups.append(groups.last());
            } else if (is(x, QLatin1String("grpSpPr"))) {
                inGroupProps = true;
                // Reset so that a missing child value stays 0, and the scale then falls back to 1.
                gOff = gExt = gChOff = gChExt = 0;
            } else if (inGroupProps) {
                if (is(x, QLatin1String("off"))) gOff = attr(x, QLatin1String("y")).toDouble();
                else if (is(x, QLatin1String("ext"))) gExt = attr(x, QLatin1String("cy")).toDouble();
                else if (is(x, QLatin1String("chOff"))) gChOff = attr(x, QLatin1String("y")).toDouble();
                else if (is(x, QLatin1String("chExt"))) gChExt = attr(x, QLatin1String("cy")).toDouble();
            } else if (is(x, QLatin1String("sp"))) {
                shape = Shape{};
                paragraphs = 0;
            } else if (shape) {
                if (is(x, QLatin1String("ph"))) {
                    shape->isPlaceholder = true;
                    shape->phIdx = attr(x, QLatin1String("idx"));
                    shape->phType = placeholderType(attr(x, QLatin1String("type")));
                } else if (is(x, QLatin1String("off")) && !shape->hasTextBody) {
                    shape->hasOffset = true;
                    shape->y = attr(x, QLatin1String("y")).toDouble();
                } else if (is(x, QLatin1String("txBody"))) {
                    shape->hasTextBody = true;
                } else if (is(x, QLatin1String("p")) && shape->hasTextBody) {
                    // Paragraphs are joined with '\r', with none before the first; an a:br inside
                    // them adds '\v'.
                    if (paragraphs++ > 0) shape->text += QLatin1Char('\r');
                } else if (is(x, QLatin1String("t")) && shape->hasTextBody) {
                    shape->text += x.readElementText();
                } else if (is(x, QLatin1String("br")) && shape->hasTextBody) {
                    shape->text += QLatin1Char('\v');
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (is(x, QLatin1String("grpSpPr"))) {
                inGroupProps = false;
                const Transform parent = groups.last();
                // Example: group off y 1000000, ext cy 2000000, chOff y 0 and chExt cy 1000000
                // give scale 2 and offset 1000000. A child at y 500000 then lands at 2000000 EMU,
                // about 157.5 pt.
                const double scale = gChExt > 0 && gExt > 0 ? gExt / gChExt : 1.0;
                // local -> group space: gOff + (y - gChOff) * scale; then the parent's transform.
                groups.last() = {parent.scale * scale, parent.scale * (gOff - gChOff * scale) + parent.offset};
            } else if (is(x, QLatin1String("grpSp"))) {
                // The base transform is never removed, even by an unmatched end tag.
                if (groups.size() > 1) groups.removeLast();
            } else if (is(x, QLatin1String("sp")) && shape) {
                // Shapes with no text body or with empty text add nothing.
                if (shape->hasTextBody && !shape->text.isEmpty()) {
                    double top;
                    // The shape's own offset goes through the group transforms; without one, a
                    // placeholder takes the inherited position, and any other shape gets top 0.
                    if (shape->hasOffset)
                        top = (groups.last().scale * shape->y + groups.last().offset) / kEmuPerPoint;
                    else if (shape->isPlaceholder)
                        top = inherited(shape->phIdx, shape->phType);
                    else
                        top = 0;
                    // Too many texts end the slide as a failure, which the caller reports as a
                    // damaged slide.
                    if (texts.size() >= kMaxTextsPerSlide) return false;
                    texts.append({shape->text, top});
                }
                shape.reset();
            }
        }
    }
    // A stop by the bounds without a parse error still counts as success, with the texts read so
    // far.
    return !x.hasError();
}

}  // namespace

// Reads the slides in presentation order through readPptxSlide and joins each slide's texts with
// slideText. Each slide that has text ends with "\r\n".
ExtractedDocument powerPointOoxml(const ZipPackage &zip) {
    const QString presentationPart = mainPart(zip, QStringLiteral("ppt/presentation.xml"));
    const auto presentation = zip.read(presentationPart);
    if (!presentation || !rootIs(*presentation, QLatin1String("presentation")))
        return ExtractedDocument::failure(QStringLiteral("no presentation"));
    const Relationships rels = readRelationships(zip, presentationPart);
    QStringList slides;
    if (!walk(*presentation, zip.bounds(), [&](QXmlStreamReader &x) {
            // Slide order follows the sldId entries; an unknown r:id gives an empty part name.
            if (is(x, QLatin1String("sldId"))) slides.append(rels.value(relId(x)).target);
        }))
        return ExtractedDocument::failure(QStringLiteral("damaged presentation"));
    // The count is checked before any slide is read.
    if (slides.size() > kMaxSlides) return ExtractedDocument::failure(QStringLiteral("too many slides"));

    ExtractedDocument doc;
    for (const QString &part : slides) {
        // Checked before each slide, so the slide that crosses the limit is kept whole.
        if (!zip.bounds().fits(doc.text.size())) break;
        QList<SlideText> texts;
        if (!readPptxSlide(zip, part, texts)) return ExtractedDocument::failure(QStringLiteral("damaged slide"));
        // Slides without text add nothing, not even the line break.
        if (!texts.isEmpty()) doc.text += slideText(texts) + QStringLiteral("\r\n");
    }
    readCoreProperties(zip, doc);
    doc.ok = true;
    return doc;
}

}  // namespace quill::documents::office
