#include "indexer/OfficeReader.h"

#include "settings/Globals.h"
#include "settings/RegularFile.h"
#include "settings/SettingsStore.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quill::documents {

namespace {

// ---------------------------------------------------------------------------------------------
// The document file
// ---------------------------------------------------------------------------------------------

// A document opened once, through the regular-file reader: a pipe or device put in its place
// is refused instead of holding the open, and every later look reads this descriptor.
class DocumentFile {
public:
    explicit DocumentFile(const QString &path)
        : fd_(OpenRegularFile(path, userSettings::MaxDocumentBytes(), &why_)) {}
    ~DocumentFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    DocumentFile(const DocumentFile &) = delete;
    DocumentFile &operator=(const DocumentFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QString &why() const { return why_; }

    // Up to `count` bytes from `offset`; fewer at the end of the file or on an error.
    QByteArray read(qint64 offset, qsizetype count) const {
        QByteArray data(count, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_, data.data() + got, size_t(count - got), off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        data.resize(got);
        return data;
    }

private:
    QString why_;  // before fd_: the open writes it
    int fd_ = -1;
};

// ---------------------------------------------------------------------------------------------
// The zip container
// ---------------------------------------------------------------------------------------------

// What one document may cost: a part larger than kMaxPartSize is refused (a document's XML is
// far smaller, a zip bomb is not), all parts read together may unpack to kMaxUnpacked, the text
// may grow to the page size limit and the reading may last as long as a converter may run.
// Past any of them the reading ends, and the document fails with the reason.
constexpr qint64 kMaxPartSize = 128 * 1024 * 1024;
constexpr qint64 kMaxUnpacked = 256 * 1024 * 1024;
// Spreadsheet columns are counted up to this (the widest sheet office programs write); a
// column further right is not looked up.
constexpr qint64 kMaxColumns = 16384;

class Bounds {
public:
    explicit Bounds(const ConvertOptions &options)
        : options_(options), textLimit_(TextSizeLimit(options)) {
        clock_.start();
    }
    const ConvertOptions &options() const { return options_; }

    // False (and the reason noted) once the reading must end: a bound passed, or its time up.
    bool going() {
        if (!reason_.isEmpty()) return false;
        if (++ticks_ % 1024 == 0 && clock_.elapsed() > options_.timeoutMs)
            return fail(QStringLiteral("reading the document timed out"));
        return true;
    }
    // Whether a text of this many characters is within the limit.
    bool fits(qsizetype characters) {
        if (characters <= textLimit_) return true;
        return fail(QStringLiteral("the document's text is over the size limit"));
    }
    // Takes `bytes` from what the document may unpack.
    bool unpack(qint64 bytes) {
        unpacked_ += bytes;
        if (unpacked_ <= kMaxUnpacked) return true;
        return fail(QStringLiteral("the document unpacks to more than %1 MB").arg(kMaxUnpacked >> 20));
    }
    bool fail(const QString &why) {
        if (reason_.isEmpty()) reason_ = why;
        return false;
    }
    const QString &reason() const { return reason_; }
    // The reader's result, or the failure of the bound it passed.
    ExtractedDocument result(ExtractedDocument doc) {
        if (reason_.isEmpty() && doc.ok) fits(doc.text.size());
        return reason_.isEmpty() ? doc : ExtractedDocument::failure(reason_);
    }

private:
    const ConvertOptions &options_;
    const qint64 textLimit_;
    QElapsedTimer clock_;
    qint64 unpacked_ = 0;
    unsigned ticks_ = 0;
    QString reason_;
};

class ZipPackage {
public:
    // The archive reads a stream of its own, on a copy of the file's descriptor that no
    // converter started meanwhile inherits.
    ZipPackage(const DocumentFile &file, Bounds &bounds) : bounds_(bounds) {
        const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return;
        FILE *stream = ::fdopen(fd, "rb");
        if (!stream) {
            ::close(fd);
            return;
        }
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_filep_create(stream, 0, -1, &error);
        if (!source) {
            std::fclose(stream);
        } else if (!(zip_ = zip_open_from_source(source, ZIP_RDONLY, &error))) {
            zip_source_free(source);  // closes the stream
        }
        zip_error_fini(&error);
    }
    ~ZipPackage() {
        if (zip_) zip_discard(zip_);
    }
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    bool isOpen() const { return zip_ != nullptr; }
    bool has(const QString &name) const { return locate(name) >= 0; }
    Bounds &bounds() const { return bounds_; }

    std::optional<QByteArray> read(const QString &name) const {
        if (!bounds_.going()) return std::nullopt;
        const zip_int64_t index = locate(name);
        if (index < 0) return std::nullopt;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0) return std::nullopt;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxPartSize)) {
            bounds_.fail(QStringLiteral("a part of the document is over %1 MB").arg(kMaxPartSize >> 20));
            return std::nullopt;
        }
        zip_file_t *file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file) return std::nullopt;
        QByteArray data;
        if (st.valid & ZIP_STAT_SIZE) data.reserve(qsizetype(st.size));
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
            // The size in the directory may lie: what comes out is counted as it comes.
            if (!bounds_.unpack(n) || data.size() + n > kMaxPartSize) {
                bounds_.fail(QStringLiteral("a part of the document is over %1 MB").arg(kMaxPartSize >> 20));
                n = -1;
                break;
            }
            data.append(buffer, qsizetype(n));
        }
        zip_fclose(file);
        if (n < 0) return std::nullopt;
        return data;
    }

private:
    zip_int64_t locate(const QString &name) const {
        if (!zip_) return -1;
        return zip_name_locate(zip_, name.toUtf8().constData(), ZIP_FL_NOCASE);
    }
    zip_t *zip_ = nullptr;
    Bounds &bounds_;
};

// The hidden columns of a sheet, numbered from 1 to kMaxColumns. Marking a range costs the
// columns it newly covers, however many ranges overlap; a lookup costs a constant time.
class HiddenColumns {
public:
    void clear() {
        hidden_.clear();
        next_.clear();
    }
    void hide(qint64 first, qint64 last) {
        first = std::max<qint64>(first, 1);
        last = std::min(last, kMaxColumns);
        if (first > last) return;
        if (hidden_.empty()) {
            hidden_.assign(kMaxColumns + 2, false);
            next_.resize(kMaxColumns + 2);
            for (qsizetype i = 0; i < qsizetype(next_.size()); ++i) next_[i] = int(i);
        }
        for (int c = nextOpen(int(first)); c <= last; c = nextOpen(c + 1)) {
            hidden_[c] = true;
            next_[c] = c + 1;
        }
    }
    bool hidden(qint64 column) const {
        return column >= 1 && column <= kMaxColumns && !hidden_.empty() && hidden_[column];
    }

private:
    // The first column at or after c not yet hidden (with path halving).
    int nextOpen(int c) {
        while (next_[c] != c) {
            next_[c] = next_[next_[c]];
            c = next_[c];
        }
        return c;
    }
    std::vector<bool> hidden_;
    std::vector<int> next_;
};

// ---------------------------------------------------------------------------------------------
// XML helpers (names are compared by their local part: the strict and transitional OOXML
// namespaces differ, the element names do not)
// ---------------------------------------------------------------------------------------------

QString attr(const QXmlStreamReader &x, QLatin1String localName) {
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == localName) return a.value().toString();
    return {};
}

bool is(const QXmlStreamReader &x, QLatin1String localName) { return x.name() == localName; }

// The relationship id of an element (r:id), told apart from a plain "id" beside it.
QString relId(const QXmlStreamReader &x) {
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == QLatin1String("id") && a.namespaceUri().contains(QLatin1String("relationships")))
            return a.value().toString();
    return {};
}

// A part name relative to the folder of `source` ("word/document.xml" + "header1.xml").
QString resolvePart(const QString &source, const QString &target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    return QDir::cleanPath(QStringLiteral("/") + folder + target).mid(1);
}

// The relationships of a part: id -> (type, resolved target).
struct Relationship {
    QString type, target;
};
using Relationships = QHash<QString, Relationship>;

Relationships readRelationships(const ZipPackage &zip, const QString &part) {
    Relationships rels;
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    const QString relsName = (slash < 0 ? QString() : part.left(slash + 1)) + QStringLiteral("_rels/") +
                             part.mid(slash + 1) + QStringLiteral(".rels");
    const auto data = zip.read(relsName);
    if (!data) return rels;
    QXmlStreamReader x(*data);
    while (x.readNextStartElement()) {
        if (is(x, QLatin1String("Relationship"))) {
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

QString relationshipOfType(const Relationships &rels, QLatin1String typeEnd) {
    for (const Relationship &r : rels)
        if (r.type.endsWith(typeEnd)) return r.target;
    return {};
}

// Whether the XML's root element has the given local name (a workbook is no document).
bool rootIs(const QByteArray &xml, QLatin1String localName) {
    QXmlStreamReader x(xml);
    return x.readNextStartElement() && x.name() == localName;
}

// Whether an OpenDocument package is of the given kind ("text", "spreadsheet", "presentation").
bool odfKindIs(const ZipPackage &zip, QLatin1String kind) {
    const auto mime = zip.read(QStringLiteral("mimetype"));
    if (!mime) return true;  // no declaration: let the content decide
    return mime->trimmed().startsWith("application/vnd.oasis.opendocument." + QByteArray(kind.data(), kind.size()));
}

// Reads every element of the document in turn; `visit` is called at each start element.
template <typename Visit>
bool walk(const QByteArray &xml, Bounds &bounds, Visit visit) {
    QXmlStreamReader x(xml);
    while (!x.atEnd() && bounds.going()) {
        if (x.readNext() == QXmlStreamReader::StartElement) visit(x);
    }
    return !x.hasError();
}

// The Title, Subject and Keywords of an OOXML package (docProps/core.xml).
void readCoreProperties(const ZipPackage &zip, ExtractedDocument &doc) {
    QString part = relationshipOfType(readRelationships(zip, QString()), QLatin1String("/core-properties"));
    if (part.isEmpty()) part = QStringLiteral("docProps/core.xml");
    const auto data = zip.read(part);
    if (!data) return;
    QXmlStreamReader x(*data);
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
    const QString part =
        relationshipOfType(readRelationships(zip, QString()), QLatin1String("/officeDocument"));
    return part.isEmpty() ? fallback : part;
}

// ---------------------------------------------------------------------------------------------
// Sniffing the format
// ---------------------------------------------------------------------------------------------

enum class Container { Unknown, Zip, Ole, Rtf };

Container sniff(const DocumentFile &file) {
    const QByteArray head = file.read(0, 8);
    if (head.startsWith("PK\x03\x04")) return Container::Zip;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Container::Ole;
    if (head.startsWith("{\\rtf")) return Container::Rtf;
    return Container::Unknown;
}

// ---------------------------------------------------------------------------------------------
// Legacy binary formats through the catdoc tools
// ---------------------------------------------------------------------------------------------

ExtractedDocument runLegacyTool(const char *tool, const QString &path, const ConvertOptions &options) {
    const QString program = FindTool(QString::fromLatin1(tool), options.toolFolder);
    if (program.isEmpty())
        return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" not found"));
    const ToolResult run = RunTool(
        program, {QStringLiteral("-d"), QStringLiteral("utf-8"), QFileInfo(path).absoluteFilePath()},
        options);
    if (!run.started) return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" did not start"));
    if (run.timedOut) return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" timed out"));
    if (run.stopped) return ExtractedDocument::failure(QStringLiteral("stopped"));
    if (run.tooLarge)
        return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" gave more text than the size limit"));
    if (!run.finished || run.exitCode != 0)
        return ExtractedDocument::failure(QString::fromLatin1(tool) + QStringLiteral(" could not read the document"));
    ExtractedDocument doc;
    doc.text = QString::fromUtf8(run.output);
    doc.ok = true;
    return doc;
}

// xls2csv writes quoted, comma-separated cells and a form feed between sheets: keep the values.
QString csvValues(const QString &csv) {
    QString out;
    QString field;
    bool quoted = false;
    auto flush = [&] {
        if (!field.trimmed().isEmpty()) out += QLatin1Char(' ') + field;
        field.clear();
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
                   c == QLatin1Char('\f')) {
            flush();
        } else {
            field += c;
        }
    }
    flush();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Word processor: OOXML
// ---------------------------------------------------------------------------------------------

struct WordSection {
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

    auto readSectionProperties = [&](QString &header, QString &footer) {
        while (x.readNextStartElement()) {
            const bool isHeader = is(x, QLatin1String("headerReference"));
            const bool isFooter = is(x, QLatin1String("footerReference"));
            if ((isHeader || isFooter) && attr(x, QLatin1String("type")) == QLatin1String("default"))
                (isHeader ? header : footer) = relId(x);
            x.skipCurrentElement();
        }
    };

    while (!x.atEnd() && bounds.going() && bounds.fits(before + current.text.size())) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("Fallback")) || is(x, QLatin1String("delText")) ||
                is(x, QLatin1String("instrText"))) {
                x.skipCurrentElement();
            } else if (is(x, QLatin1String("p"))) {
                ++paragraphDepth;
            } else if (is(x, QLatin1String("r"))) {
                ++runDepth;
            } else if (is(x, QLatin1String("t"))) {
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
                if (paragraphDepth == sectionEndDepth && sections) {
                    current.headerId = pendingHeader;
                    current.footerId = pendingFooter;
                    before += current.text.size();
                    sections->append(current);
                    current = {};
                    sectionEndDepth = -1;
                }
                --paragraphDepth;
            } else if (is(x, QLatin1String("r"))) {
                --runDepth;
            }
        }
    }
    if (x.hasError() || !bounds.reason().isEmpty()) return QString();
    if (sections) sections->append(current);
    return current.text;
}

ExtractedDocument wordOoxml(const ZipPackage &zip, int headerFooter) {
    const QString part = mainPart(zip, QStringLiteral("word/document.xml"));
    const auto body = zip.read(part);
    if (!body || !rootIs(*body, QLatin1String("document")))
        return ExtractedDocument::failure(QStringLiteral("no document body"));
    QList<WordSection> sections;
    {
        QXmlStreamReader check(*body);
        while (!check.atEnd()) check.readNext();
        if (check.hasError()) return ExtractedDocument::failure(QStringLiteral("damaged document body"));
    }
    Bounds &bounds = zip.bounds();
    wordPartText(*body, bounds, &sections);
    const Relationships rels = readRelationships(zip, part);
    // Each header and footer is read once, however many sections show it.
    QHash<QString, QString> partTexts;
    auto partText = [&](const QString &id) {
        if (id.isEmpty() || !rels.contains(id)) return QString();
        if (const auto known = partTexts.constFind(id); known != partTexts.cend()) return *known;
        const auto data = zip.read(rels.value(id).target);
        return *partTexts.insert(id, data ? wordPartText(*data, bounds, nullptr) : QString());
    };

    ExtractedDocument doc;
    const bool withHeaders = headerFooter == 1;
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
// OpenDocument (shared by the three kinds)
// ---------------------------------------------------------------------------------------------

// The text inside the current element (a paragraph, heading, cell or shape), with the ODF
// space, tab and line-break elements; notes and annotations are left out. `before`: the
// characters of text the document has given already.
QString odfText(QXmlStreamReader &x, Bounds &bounds, qsizetype before) {
    QString out;
    int depth = 1;
    while (depth > 0 && !x.atEnd() && bounds.going() && bounds.fits(before + out.size())) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::Characters) {
            out += x.text();
        } else if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("s"))) {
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
    QXmlStreamReader check(*data);
    while (!check.atEnd()) check.readNext();
    if (check.hasError()) return std::nullopt;
    return data;
}

// The paragraphs under every element named `container` of an ODF part, in order.
QString odfParagraphsUnder(const QByteArray &xml, QLatin1String container, Bounds &bounds) {
    QString out;
    QXmlStreamReader x(xml);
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

ExtractedDocument wordOdf(const ZipPackage &zip, int headerFooter) {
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

// Numbers as the user's locale writes them, without digit grouping.
QString numberText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

QString dateText(const QDateTime &when) {
    const QLocale locale;
    if (when.time() == QTime(0, 0)) return locale.toString(when.date(), QLocale::ShortFormat);
    return locale.toString(when, QLocale::ShortFormat);
}

// Excel's serial date: days since 1899-12-30 (with its 1900 leap-year quirk) or since 1904-01-01.
QString serialDateText(double serial, bool date1904) {
    QDateTime base(date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0));
    if (!date1904 && serial < 61) base = base.addDays(1);
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    return dateText(base.addMSecs(ms));
}

// Whether a number format shows a date or time: the built-in ones, or a code with date letters
// outside quotes and brackets.
bool isDateFormat(int id, const QString &code) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
    if (code.isEmpty()) return false;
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
    qint64 col = 0;
    for (const QChar c : cellRef) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z') col = col * 26 + (u - u'a' + 1);
        else if (u >= u'A' && u <= u'Z') col = col * 26 + (u - u'A' + 1);
        else break;
        if (col > kMaxColumns) return kMaxColumns + 1;
    }
    return col;
}

// Events run every 25 cells; a Stop there gives up the whole document.
class CellPacer {
public:
    explicit CellPacer(const ConvertOptions &options) : options_(options) {}
    bool next() {
        if (++count_ % 25 != 0) return true;
        pumpEvents();
        return !StopRequested(options_);
    }
    void newSheet() { count_ = 0; }

private:
    const ConvertOptions &options_;
    int count_ = 0;
};

ExtractedDocument excelOoxml(const ZipPackage &zip, const ConvertOptions &options) {
    const QString workbookPart = mainPart(zip, QStringLiteral("xl/workbook.xml"));
    const auto workbook = zip.read(workbookPart);
    if (!workbook || !rootIs(*workbook, QLatin1String("workbook")))
        return ExtractedDocument::failure(QStringLiteral("no workbook"));
    const Relationships rels = readRelationships(zip, workbookPart);

    struct Sheet {
        QString name, part;
    };
    QList<Sheet> sheets;
    bool date1904 = false;
    if (!walk(*workbook, zip.bounds(), [&](QXmlStreamReader &x) {
            if (is(x, QLatin1String("sheet")))
                sheets.append({attr(x, QLatin1String("name")), rels.value(relId(x)).target});
            else if (is(x, QLatin1String("workbookPr")))
                date1904 = attr(x, QLatin1String("date1904")) == QLatin1String("1") ||
                           attr(x, QLatin1String("date1904")) == QLatin1String("true");
        }))
        return ExtractedDocument::failure(QStringLiteral("damaged workbook"));

    Bounds &bounds = zip.bounds();
    QStringList shared;
    if (const auto sst = zip.read(relationshipOfType(rels, QLatin1String("/sharedStrings")))) {
        QXmlStreamReader x(*sst);
        while (!x.atEnd() && bounds.going()) {
            if (x.readNext() != QXmlStreamReader::StartElement || !is(x, QLatin1String("si"))) continue;
            QString text;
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
        QHash<int, QString> customFormats;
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
                column = 0;
            } else if (is(x, QLatin1String("c"))) {
                const QString type = attr(x, QLatin1String("t"));
                const int style = attr(x, QLatin1String("s")).toInt();
                // The reference may be left out; the cell then follows the one before it.
                const QString ref = attr(x, QLatin1String("r"));
                column = ref.isEmpty() ? std::min(column + 1, kMaxColumns + 1) : columnOf(ref);
                QString raw, inlineText;
                int depth = 1;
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
                if (!rowHidden && !hiddenColumns.hidden(column)) {
                    QString value;
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int i = raw.toInt(&ok);
                        if (ok && i >= 0 && i < shared.size()) value = shared[i];
                    } else if (type == QLatin1String("inlineStr")) {
                        value = inlineText;
                    } else if (type == QLatin1String("b")) {
                        value = raw == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False");
                    } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                        value = raw;
                    } else if (type == QLatin1String("d")) {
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
                    if (!bounds.fits(doc.text.size())) break;
                }
                if (!pacer.next()) return ExtractedDocument::failure(QStringLiteral("stopped"));
            }
        }
        if (x.hasError()) return ExtractedDocument::failure(QStringLiteral("damaged worksheet"));
    }
    readCoreProperties(zip, doc);
    doc.ok = true;
    return doc;
}

bool odfHidden(const QXmlStreamReader &x) {
    const QString v = attr(x, QLatin1String("visibility"));
    return v == QLatin1String("collapse") || v == QLatin1String("filter");
}

qint64 odfRepeat(const QXmlStreamReader &x, QLatin1String name) {
    return std::clamp<qint64>(attr(x, name).toLongLong(), 1, qint64(1) << 40);
}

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
            hiddenColumns.clear();
            columns = 0;
            pacer.newSheet();
        } else if (is(x, QLatin1String("table-column"))) {
            // Repeats are counted only as far as columns are looked up: a trailing run of a
            // million default columns, or a million such runs, marks nothing.
            const qint64 n = odfRepeat(x, QLatin1String("number-columns-repeated"));
            if (odfHidden(x)) hiddenColumns.hide(columns + 1, columns + n);
            columns = std::min(columns + n, kMaxColumns);
        } else if (is(x, QLatin1String("table-row"))) {
            rowHidden = odfHidden(x);
            column = 0;
        } else if (is(x, QLatin1String("table-cell")) || is(x, QLatin1String("covered-table-cell"))) {
            const qint64 repeat = odfRepeat(x, QLatin1String("number-columns-repeated"));
            const QString type = attr(x, QLatin1String("value-type"));
            QString value;
            if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
                type == QLatin1String("currency")) {
                bool ok = false;
                const double number = attr(x, QLatin1String("value")).toDouble(&ok);
                if (ok) value = numberText(number);
            } else if (type == QLatin1String("date")) {
                const QString raw = attr(x, QLatin1String("date-value"));
                const QDateTime when = raw.size() <= 10
                    ? QDateTime(QDate::fromString(raw, Qt::ISODate), QTime(0, 0))
                    : QDateTime::fromString(raw, Qt::ISODate);
                if (when.isValid()) value = dateText(when);
            } else if (type == QLatin1String("boolean")) {
                value = attr(x, QLatin1String("boolean-value")) == QLatin1String("true")
                            ? QStringLiteral("True") : QStringLiteral("False");
            }
            const QString shown = odfText(x, bounds, doc.text.size());
            if (value.isEmpty()) value = shown;
            if (!value.isEmpty() && !rowHidden) {
                // A value repeated across many columns is given at most 1024 times.
                for (qint64 i = 0; i < std::min<qint64>(repeat, 1024) && bounds.fits(doc.text.size()); ++i) {
                    if (hiddenColumns.hidden(column + i + 1)) continue;
                    doc.text += QLatin1Char(' ') + value;
                }
            }
            column = std::min(column + repeat, kMaxColumns);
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

struct SlideText {
    QString text;
    double top = 0;  // points from the top of the slide
};

// Each slide's texts sorted by their top, rounded to whole points (ties keep their order).
QString slideText(QList<SlideText> texts) {
    std::stable_sort(texts.begin(), texts.end(), [](const SlideText &a, const SlideText &b) {
        return std::nearbyint(a.top) < std::nearbyint(b.top);
    });
    QString out;
    for (const SlideText &t : texts) out += t.text + QStringLiteral("\r\n");
    return out;
}

constexpr int kMaxTextsPerSlide = 1001;
constexpr int kMaxSlides = 5001;
constexpr double kEmuPerPoint = 12700.0;

// Placeholder positions of a layout or master: by index and by type.
struct Placeholders {
    QHash<QString, double> byIndex, byType;
};

QString placeholderType(const QString &type) {
    if (type.isEmpty() || type == QLatin1String("obj")) return QStringLiteral("body");
    if (type == QLatin1String("ctrTitle")) return QStringLiteral("title");
    if (type == QLatin1String("subTitle")) return QStringLiteral("body");
    return type;
}

Placeholders readPlaceholders(const QByteArray &xml, Bounds &bounds) {
    Placeholders p;
    QXmlStreamReader x(xml);
    QString idx, type;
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
    const QString layoutPart = relationshipOfType(rels, QLatin1String("/slideLayout"));
    std::optional<Placeholders> layout, master;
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
                groups.append(groups.last());
            } else if (is(x, QLatin1String("grpSpPr"))) {
                inGroupProps = true;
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
                const double scale = gChExt > 0 && gExt > 0 ? gExt / gChExt : 1.0;
                // local -> group space: gOff + (y - gChOff) * scale; then the parent's transform.
                groups.last() = {parent.scale * scale, parent.scale * (gOff - gChOff * scale) + parent.offset};
            } else if (is(x, QLatin1String("grpSp"))) {
                if (groups.size() > 1) groups.removeLast();
            } else if (is(x, QLatin1String("sp")) && shape) {
                if (shape->hasTextBody && !shape->text.isEmpty()) {
                    double top;
                    if (shape->hasOffset)
                        top = (groups.last().scale * shape->y + groups.last().offset) / kEmuPerPoint;
                    else if (shape->isPlaceholder)
                        top = inherited(shape->phIdx, shape->phType);
                    else
                        top = 0;
                    if (texts.size() >= kMaxTextsPerSlide) return false;
                    texts.append({shape->text, top});
                }
                shape.reset();
            }
        }
    }
    return !x.hasError();
}

ExtractedDocument powerPointOoxml(const ZipPackage &zip) {
    const QString presentationPart = mainPart(zip, QStringLiteral("ppt/presentation.xml"));
    const auto presentation = zip.read(presentationPart);
    if (!presentation || !rootIs(*presentation, QLatin1String("presentation")))
        return ExtractedDocument::failure(QStringLiteral("no presentation"));
    const Relationships rels = readRelationships(zip, presentationPart);
    QStringList slides;
    if (!walk(*presentation, zip.bounds(), [&](QXmlStreamReader &x) {
            if (is(x, QLatin1String("sldId"))) slides.append(rels.value(relId(x)).target);
        }))
        return ExtractedDocument::failure(QStringLiteral("damaged presentation"));
    if (slides.size() > kMaxSlides) return ExtractedDocument::failure(QStringLiteral("too many slides"));

    ExtractedDocument doc;
    for (const QString &part : slides) {
        if (!zip.bounds().fits(doc.text.size())) break;
        QList<SlideText> texts;
        if (!readPptxSlide(zip, part, texts)) return ExtractedDocument::failure(QStringLiteral("damaged slide"));
        if (!texts.isEmpty()) doc.text += slideText(texts) + QStringLiteral("\r\n");
    }
    readCoreProperties(zip, doc);
    doc.ok = true;
    return doc;
}

// An ODF length ("2.5cm", "1in", "72pt") in points.
double odfLength(const QString &text) {
    static const QHash<QString, double> perUnit{
        {QStringLiteral("pt"), 1.0},       {QStringLiteral("in"), 72.0},
        {QStringLiteral("cm"), 72.0 / 2.54}, {QStringLiteral("mm"), 72.0 / 25.4},
        {QStringLiteral("pc"), 12.0},      {QStringLiteral("px"), 0.75}};
    qsizetype i = 0;
    while (i < text.size() && (text.at(i).isDigit() || text.at(i) == QLatin1Char('.') ||
                               text.at(i) == QLatin1Char('-')))
        ++i;
    return text.left(i).toDouble() * perUnit.value(text.mid(i).trimmed(), 1.0);
}

ExtractedDocument powerPointOdf(const ZipPackage &zip) {
    const auto content = odfKindIs(zip, QLatin1String("presentation")) ? odfContent(zip) : std::nullopt;
    if (!content) return ExtractedDocument::failure(QStringLiteral("no presentation body"));
    ExtractedDocument doc;
    QXmlStreamReader x(*content);
    QList<SlideText> texts;
    bool inPage = false;
    int slides = 0;
    while (!x.atEnd() && zip.bounds().fits(doc.text.size()) && zip.bounds().going()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (is(x, QLatin1String("page"))) {
                inPage = true;
                texts.clear();
                if (++slides > kMaxSlides) return ExtractedDocument::failure(QStringLiteral("too many slides"));
            } else if (!inPage) {
                continue;
            } else if (is(x, QLatin1String("notes"))) {
                x.skipCurrentElement();  // speaker notes are not on the slide
            } else if (is(x, QLatin1String("g"))) {
                continue;  // a group's shapes carry page positions of their own
            } else if (x.namespaceUri().contains(QLatin1String(":drawing:")) &&
                       !is(x, QLatin1String("text-box"))) {
                // A shape (frame, custom shape, rectangle ...): its paragraphs at its top.
                const double top = odfLength(attr(x, QLatin1String("y")));
                QString text;
                int depth = 1;
                while (depth > 0 && !x.atEnd()) {
                    const auto t = x.readNext();
                    if (t == QXmlStreamReader::StartElement) {
                        if (is(x, QLatin1String("table")) || is(x, QLatin1String("object")) ||
                            is(x, QLatin1String("notes"))) {
                            x.skipCurrentElement();
                        } else if (is(x, QLatin1String("p")) || is(x, QLatin1String("h"))) {
                            if (!text.isEmpty()) text += QLatin1Char('\r');
                            text += odfText(x, zip.bounds(), doc.text.size() + text.size());
                        } else {
                            ++depth;
                        }
                    } else if (t == QXmlStreamReader::EndElement) {
                        --depth;
                    }
                }
                if (!text.isEmpty()) {
                    if (texts.size() >= kMaxTextsPerSlide) return ExtractedDocument::failure(QStringLiteral("damaged slide"));
                    texts.append({text, top});
                }
            }
        } else if (token == QXmlStreamReader::EndElement && is(x, QLatin1String("page"))) {
            inPage = false;
            if (!texts.isEmpty()) doc.text += slideText(texts) + QStringLiteral("\r\n");
        }
    }
    if (x.hasError()) return ExtractedDocument::failure(QStringLiteral("damaged presentation"));
    readOdfMeta(zip, doc);
    doc.ok = true;
    return doc;
}

enum class Flavour { Unknown, Ooxml, Odf };

Flavour zipFlavour(const ZipPackage &zip) {
    if (zip.has(QStringLiteral("[Content_Types].xml"))) return Flavour::Ooxml;
    if (zip.has(QStringLiteral("content.xml"))) return Flavour::Odf;
    return Flavour::Unknown;
}

// A document read whole (an RTF file), up to the size of a part; empty when it cannot be read
// or is larger.
std::optional<QByteArray> readWhole(const DocumentFile &file) {
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0 || st.st_size > kMaxPartSize) return std::nullopt;
    QByteArray data = file.read(0, qsizetype(st.st_size) + 1);
    if (data.size() > kMaxPartSize) return std::nullopt;
    return data;
}

// Opens a zip container and hands it to the reader of its flavour; the bounds passed end the
// reading with their reason.
template <typename Read>
ExtractedDocument readPackage(const DocumentFile &file, const ConvertOptions &options,
                              const QString &damaged, Read read) {
    Bounds bounds(options);
    const ZipPackage zip(file, bounds);
    if (!zip.isOpen()) return ExtractedDocument::failure(damaged);
    const Flavour flavour = zipFlavour(zip);
    if (flavour == Flavour::Unknown) return ExtractedDocument::failure({});
    return bounds.result(read(zip, flavour));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RTF
// ---------------------------------------------------------------------------------------------

namespace {

// Windows-1252's characters at 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

class RtfReader {
public:
    RtfReader(const QByteArray &rtf, bool headers) : in_(rtf), withHeaders_(headers) {}

    ExtractedDocument read() {
        ExtractedDocument doc;
        if (!in_.startsWith("{\\rtf")) return ExtractedDocument::failure(QStringLiteral("not an RTF document"));
        State state;
        QList<State> stack;
        while (pos_ < in_.size()) {
            const char c = in_.at(pos_);
            if (c == '{') {
                ++pos_;
                stack.append(state);
                if (stack.size() > 1000) return ExtractedDocument::failure(QStringLiteral("damaged RTF"));
            } else if (c == '}') {
                ++pos_;
                if (stack.isEmpty()) break;
                state = stack.takeLast();
            } else if (c == '\\') {
                controlWord(state);
            } else {
                ++pos_;
                if (c == '\r' || c == '\n') continue;
                if (state.skip) continue;
                emitByte(state, uchar(c));
            }
        }
        doc.text = header_ + body_ + footer_;
        doc.title = title_;
        doc.subject = subject_;
        doc.keywords = keywords_;
        doc.ok = true;
        return doc;
    }

private:
    enum class Target { Body, Header, Footer, Title, Subject, Keywords };
    struct State {
        bool skip = false;
        Target target = Target::Body;
        int unicodeSkip = 1;   // \ucN: characters that stand in for a \u character
        bool info = false;     // inside the document's information group
    };

    QString &out(const State &s) {
        switch (s.target) {
        case Target::Header: return header_;
        case Target::Footer: return footer_;
        case Target::Title: return title_;
        case Target::Subject: return subject_;
        case Target::Keywords: return keywords_;
        case Target::Body: break;
        }
        return body_;
    }

    void emitText(const State &s, const QString &text) {
        if (!s.skip) out(s) += text;
    }

    void emitByte(const State &s, uchar b) {
        if (b < 0x80 || codePage_ != 1252) {
            if (b >= 0x80 && codePage_ != 1252 && decoder_.isValid()) {
                const char raw = char(b);
                out(s) += decoder_.decode(QByteArrayView(&raw, 1));
                return;
            }
            out(s) += QChar(char16_t(b));
        } else if (b < 0xA0) {
            out(s) += QChar(kCp1252High[b - 0x80]);
        } else {
            out(s) += QChar(char16_t(b));
        }
    }

    // Skips `count` characters standing in for a \u character (a \'hh counts as one).
    void skipFallback(int count) {
        while (count > 0 && pos_ < in_.size()) {
            const char c = in_.at(pos_);
            if (c == '{' || c == '}') return;
            if (c == '\\' && pos_ + 1 < in_.size() && in_.at(pos_ + 1) == '\'') pos_ += 4;
            else if (c == '\\') return;
            else ++pos_;
            --count;
        }
    }

    void controlWord(State &state) {
        ++pos_;  // the backslash
        if (pos_ >= in_.size()) return;
        const char c = in_.at(pos_);
        if (!std::isalpha(uchar(c))) {
            ++pos_;
            switch (c) {
            case '\'': {
                bool ok = false;
                const int b = in_.mid(pos_, 2).toInt(&ok, 16);
                pos_ += 2;
                if (ok && !state.skip) emitByte(state, uchar(b));
                break;
            }
            case '*': state.skip = true; break;  // an ignorable destination
            case '~': emitText(state, QStringLiteral(" ")); break;
            case '_': emitText(state, QStringLiteral("-")); break;
            case '\r': case '\n': emitText(state, QStringLiteral("\r")); break;
            case '{': case '}': case '\\': emitText(state, QString(QLatin1Char(c))); break;
            default: break;  // \- and the rest add nothing
            }
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && std::isalpha(uchar(in_.at(pos_)))) ++pos_;
        const QByteArray word = in_.mid(start, pos_ - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = pos_;
        if (pos_ < in_.size() && (in_.at(pos_) == '-' || std::isdigit(uchar(in_.at(pos_))))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(uchar(in_.at(pos_))) && pos_ - numStart < 11) ++pos_;
            param = in_.mid(numStart, pos_ - numStart).toInt(&hasParam);
        }
        if (pos_ < in_.size() && in_.at(pos_) == ' ') ++pos_;  // the delimiting blank

        if (word == "bin") {
            pos_ += std::max(0, param);  // binary data
        } else if (word == "u" && hasParam) {
            emitText(state, QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
            skipFallback(state.unicodeSkip);
        } else if (word == "uc" && hasParam) {
            state.unicodeSkip = std::clamp(param, 0, 10);
        } else if (word == "ansicpg" && hasParam && param != codePage_) {
            codePage_ = param;
            if (param != 1252)
                decoder_ = QStringDecoder(QStringLiteral("windows-%1").arg(param).toLatin1().constData());
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            emitText(state, QStringLiteral("\r"));
        } else if (word == "tab" || word == "cell") {
            emitText(state, QStringLiteral("\t"));
        } else if (word == "emdash") {
            emitText(state, QString(QChar(0x2014)));
        } else if (word == "endash") {
            emitText(state, QString(QChar(0x2013)));
        } else if (word == "lquote" || word == "rquote") {
            emitText(state, QString(QChar(word == "lquote" ? 0x2018 : 0x2019)));
        } else if (word == "ldblquote" || word == "rdblquote") {
            emitText(state, QString(QChar(word == "ldblquote" ? 0x201C : 0x201D)));
        } else if (word == "bullet") {
            emitText(state, QString(QChar(0x2022)));
        } else if (word == "header" || word == "headerr") {
            state.target = Target::Header;
            state.skip = !withHeaders_;
        } else if (word == "footer" || word == "footerr") {
            state.target = Target::Footer;
            state.skip = !withHeaders_;
        } else if (word == "title" || word == "subject" || word == "keywords") {
            if (state.info) {
                state.target = word == "title" ? Target::Title : word == "subject" ? Target::Subject : Target::Keywords;
                state.skip = false;
            }
        } else if (word == "upr") {
            state.skip = true;  // the 8-bit copy of a text whose Unicode form follows in \ud
        } else if (word == "ud") {
            state.skip = false;
        } else if (word == "info") {
            state.skip = true;
            state.info = true;
        } else if (isSkippedDestination(word)) {
            state.skip = true;
        }
    }

    static bool isSkippedDestination(const QByteArray &word) {
        static const char *const names[] = {
            "fonttbl", "colortbl", "stylesheet", "listtable", "listoverridetable", "pict",
            "object", "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore",
            "xmlnstbl", "rsidtbl", "generator", "filetbl", "revtbl", "footnote", "annotation",
            "headerl", "headerf", "footerl", "footerf", "author", "operator", "comment",
            "doccomm", "company", "manager", "category", "hlinkbase", "nonshppict", "template",
            "pgdsctbl", "mmathPr", "userprops", "docvar", "atnid", "atnauthor", "bkmkstart",
            "bkmkend", "falt", "panose", "pntext", "listtext", "pntxta", "pntxtb"};
        for (const char *n : names)
            if (word == n) return true;
        return false;
    }

    const QByteArray in_;
    const bool withHeaders_;
    qsizetype pos_ = 0;
    int codePage_ = 1252;
    QStringDecoder decoder_;
    QString body_, header_, footer_, title_, subject_, keywords_;
};

}  // namespace

ExtractedDocument RtfText(const QByteArray &rtf, bool withHeadersAndFooters) {
    return RtfReader(rtf, withHeadersAndFooters).read();
}

// ---------------------------------------------------------------------------------------------
// The three converters
// ---------------------------------------------------------------------------------------------

ExtractedDocument WordText(const QString &path, const ConvertOptions &options) {
    const std::optional<int> headerFooter = userSettings::WordIndexHeaderFooter();
    if (!headerFooter)
        return ExtractedDocument::failure(QStringLiteral("\"WordIndexHeaderFooter\" is not a number"));
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    switch (sniff(file)) {
    case Container::Rtf: {
        const auto rtf = readWhole(file);
        if (!rtf) return ExtractedDocument::failure(QStringLiteral("the document cannot be read or is over %1 MB").arg(kMaxPartSize >> 20));
        Bounds bounds(options);
        return bounds.result(RtfText(*rtf, *headerFooter == 1));
    }
    case Container::Ole: return runLegacyTool("catdoc", path, options);
    case Container::Zip: {
        ExtractedDocument doc = readPackage(file, options, QStringLiteral("damaged document"),
                                            [&](const ZipPackage &zip, Flavour flavour) {
            return flavour == Flavour::Ooxml ? wordOoxml(zip, *headerFooter) : wordOdf(zip, *headerFooter);
        });
        if (!doc.ok && doc.error.isEmpty()) break;
        return doc;
    }
    case Container::Unknown: break;
    }
    return ExtractedDocument::failure(QStringLiteral("not a word-processor document this program can read"));
}

ExtractedDocument ExcelText(const QString &path, const ConvertOptions &options) {
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    switch (sniff(file)) {
    case Container::Ole: {
        ExtractedDocument doc = runLegacyTool("xls2csv", path, options);
        if (doc.ok) doc.text = csvValues(doc.text);
        return doc;
    }
    case Container::Zip: {
        ExtractedDocument doc = readPackage(file, options, QStringLiteral("damaged spreadsheet"),
                                            [&](const ZipPackage &zip, Flavour flavour) {
            return flavour == Flavour::Ooxml ? excelOoxml(zip, options) : excelOdf(zip, options);
        });
        if (!doc.ok && doc.error.isEmpty()) break;
        return doc;
    }
    default: break;
    }
    return ExtractedDocument::failure(QStringLiteral("not a spreadsheet this program can read"));
}

ExtractedDocument PowerPointText(const QString &path, const ConvertOptions &options) {
    const DocumentFile file(path);
    if (!file.isOpen()) return ExtractedDocument::failure(file.why());
    switch (sniff(file)) {
    case Container::Ole: return runLegacyTool("catppt", path, options);
    case Container::Zip: {
        ExtractedDocument doc = readPackage(file, options, QStringLiteral("damaged presentation"),
                                            [&](const ZipPackage &zip, Flavour flavour) {
            return flavour == Flavour::Ooxml ? powerPointOoxml(zip) : powerPointOdf(zip);
        });
        if (!doc.ok && doc.error.isEmpty()) break;
        return doc;
    }
    default: break;
    }
    return ExtractedDocument::failure(QStringLiteral("not a presentation this program can read"));
}

}  // namespace quill::documents
