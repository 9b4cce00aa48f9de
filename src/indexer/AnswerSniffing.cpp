// What an answer is when its head does not say: the type told by its first bytes, as browsers
// tell a resource of unknown type, with the documents the readers take told apart further (the
// office formats inside a zip package or an OLE compound file). And the file name an answer
// gives itself in its Content-Disposition.
#include "indexer/AnswerHead.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace quill {

namespace {

// The bytes browsers look at to tell a type.
constexpr qsizetype kSniffedBytes = 1445;

// A pattern of the first bytes: where mask holds 0x00 any byte matches; without a mask every
// byte must match.
struct Signature {
    std::string_view pattern;
    std::string_view mask;
    const char *type;
};

bool matches(QByteArrayView head, const Signature &s) {
    const auto size = qsizetype(s.pattern.size());
    if (head.size() < size) return false;
    for (qsizetype i = 0; i < size; ++i) {
        const auto m = s.mask.empty() ? 0xFF : static_cast<unsigned char>(s.mask[i]);
        if ((static_cast<unsigned char>(head[i]) & m) != static_cast<unsigned char>(s.pattern[i])) return false;
    }
    return true;
}

using namespace std::string_view_literals;

// Pictures, sound and film, and archives: what a browser shows or downloads, never text.
const Signature binarySignatures[] = {
    {"\x00\x00\x01\x00"sv, {}, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, {}, "image/x-icon"},
    {"BM"sv, {}, "image/bmp"},
    {"GIF87a"sv, {}, "image/gif"},
    {"GIF89a"sv, {}, "image/gif"},
    {"RIFF\0\0\0\0WEBPVP"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"},
    {"\x89PNG\r\n\x1A\n"sv, {}, "image/png"},
    {"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    {"FORM\0\0\0\0AIFF"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv, "audio/aiff"},
    {"ID3"sv, {}, "audio/mpeg"},
    {"OggS\0"sv, {}, "application/ogg"},
    {"MThd\0\0\0\x06"sv, {}, "audio/midi"},
    {"RIFF\0\0\0\0AVI "sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv, "video/avi"},
    {"RIFF\0\0\0\0WAVE"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv, "audio/wave"},
    {"\0\0\0\0ftyp"sv, "\0\0\0\0\xFF\xFF\xFF\xFF"sv, "video/mp4"},
    {"\x1A\x45\xDF\xA3"sv, {}, "video/webm"},
    {"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    {"Rar!\x1A\x07\x00"sv, {}, "application/x-rar-compressed"},
    {"Rar!\x1A\x07\x01\x00"sv, {}, "application/x-rar-compressed"},
};

bool isBlank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Whether the bytes open as HTML or XML does, after any blanks: a tag browsers take for the
// start of a page ("<html", "<p", "<!--", ...) followed by a blank or ">", or "<?xml".
bool opensAsMarkup(QByteArrayView head) {
    qsizetype at = 0;
    while (at < head.size() && isBlank(head[at])) ++at;
    const QByteArrayView rest = head.sliced(at);
    static constexpr const char *tags[] = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",
                                           "<DIV", "<FONT", "<TABLE", "<A", "<STYLE", "<TITLE", "<B",
                                           "<BODY", "<BR", "<P", "<!--"};
    for (const char *tag : tags) {
        const QByteArrayView t(tag);
        if (rest.size() <= t.size() || !rest.first(t.size()).toByteArray().toUpper().startsWith(t)) continue;
        const char after = rest[t.size()];
        if (after == ' ' || after == '>') return true;
    }
    return rest.startsWith("<?xml");
}

// ---- Office documents in a zip package ----

// What a zip package holds of text, bounded: a part unpacked past `limit` is none.
std::optional<QByteArray> smallPart(zip_t *z, const char *name, qsizetype limit) {
    const zip_int64_t index = zip_name_locate(z, name, ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    zip_file_t *file = zip_fopen_index(z, zip_uint64_t(index), 0);
    if (!file) return std::nullopt;
    QByteArray data;
    char buffer[16384];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0 && data.size() + n <= limit) data.append(buffer, qsizetype(n));
    zip_fclose(file);
    if (n != 0) return std::nullopt;  // damaged, or larger than any such part
    return data;
}

// The extension of the OOXML document whose [Content_Types].xml this is, by the type of its
// main part ("....wordprocessingml.document.main+xml"); empty when it names none the readers
// take (a binary workbook's main part is no XML).
QString ooxmlExtension(const QByteArray &contentTypes) {
    QXmlStreamReader x(contentTypes);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        const QString type = x.attributes().value(QLatin1String("ContentType")).toString().toLower();
        if (!type.endsWith(QLatin1String(".main+xml"))) continue;
        const auto family = [&](const char *a, const char *b) {
            return type.startsWith(QLatin1String(a)) || type.startsWith(QLatin1String(b));
        };
        if (family("application/vnd.openxmlformats-officedocument.wordprocessingml.", "application/vnd.ms-word."))
            return QStringLiteral("docx");
        if (family("application/vnd.openxmlformats-officedocument.spreadsheetml.", "application/vnd.ms-excel."))
            return QStringLiteral("xlsx");
        if (family("application/vnd.openxmlformats-officedocument.presentationml.", "application/vnd.ms-powerpoint."))
            return QStringLiteral("pptx");
    }
    return {};
}

// The extension of the office document a zip package is (OOXML by its main part's type,
// OpenDocument by its "mimetype" part); empty for any other archive.
QString zipDocumentExtension(QByteArrayView bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *z = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (source && !z) zip_source_free(source);
    zip_error_fini(&error);
    if (!z) return {};
    QString extension;
    if (const auto types = smallPart(z, "[Content_Types].xml", 1024 * 1024)) {
        extension = ooxmlExtension(*types);
    } else if (const auto mime = smallPart(z, "mimetype", 256)) {
        const QByteArray kind = mime->trimmed();
        if (kind == "application/vnd.oasis.opendocument.text") extension = QStringLiteral("odt");
        else if (kind == "application/vnd.oasis.opendocument.spreadsheet") extension = QStringLiteral("ods");
        else if (kind == "application/vnd.oasis.opendocument.presentation") extension = QStringLiteral("odp");
    }
    zip_discard(z);
    return extension;
}

// ---- Legacy office documents in an OLE compound file ----

// The extension of the legacy office document an OLE compound file is, by the streams at its
// root: "WordDocument" a Word document, "PowerPoint Document" a presentation, "Workbook" (or
// "Book" of older Excel) a workbook. Empty when none is there or the file cannot be followed.
// Every sector it reads lies within the bytes, and no chain is followed further than the file has
// sectors, so a file whose chains loop or lead outside it ends the search.
QString oleDocumentExtension(QByteArrayView file) {
    const auto u16 = [&](qint64 at) -> quint32 {
        return at >= 0 && at + 2 <= file.size() ? qFromLittleEndian<quint16>(file.data() + at) : 0;
    };
    constexpr quint32 kNone = 0xFFFFFFFF;
    const auto u32 = [&](qint64 at) -> quint32 {
        return at >= 0 && at + 4 <= file.size() ? qFromLittleEndian<quint32>(file.data() + at) : kNone;
    };
    constexpr quint32 kLastSector = 0xFFFFFFFA;
    const int shift = int(u16(0x1E));
    if (file.size() < 512 || u16(0x1C) != 0xFFFE || (shift != 9 && shift != 12)) return {};
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectors = file.size() / sectorSize;  // every chain is at most this long
    const auto sectorAt = [&](quint32 s) -> qint64 {
        const qint64 at = (qint64(s) + 1) * sectorSize;
        return s <= kLastSector && at + sectorSize <= file.size() ? at : -1;
    };
    // The sectors of the allocation table: the first 109 named in the header, the others in a
    // chain of sectors each naming as many as it holds, less its last entry (the next in the chain).
    const qint64 perSector = sectorSize / 4;
    const qint64 fatSectors = std::min<qint64>(u32(0x2C), sectors);
    QList<quint32> fat;
    for (qint64 i = 0; i < 109 && qint64(fat.size()) < fatSectors; ++i) fat.append(u32(0x4C + 4 * i));
    quint32 difat = u32(0x44);
    for (qint64 hops = 0; qint64(fat.size()) < fatSectors && hops < sectors; ++hops) {
        const qint64 at = sectorAt(difat);
        if (at < 0) break;
        for (qint64 i = 0; i + 1 < perSector && qint64(fat.size()) < fatSectors; ++i) fat.append(u32(at + 4 * i));
        difat = u32(at + sectorSize - 4);
    }
    const auto next = [&](quint32 s) -> quint32 {
        const qint64 table = qint64(s) / perSector;
        const qint64 at = table < fat.size() ? sectorAt(fat[table]) : -1;
        return at < 0 ? kNone : u32(at + 4 * (qint64(s) % perSector));
    };
    // The directory's sectors, then its entries of 128 bytes: entry 0 is the root, whose children
    // hang in a tree of left and right siblings below its child.
    QList<qint64> directory;
    for (quint32 s = u32(0x30); s <= kLastSector && directory.size() < sectors; s = next(s)) {
        const qint64 at = sectorAt(s);
        if (at < 0) break;
        directory.append(at);
    }
    const qint64 perDirectorySector = sectorSize / 128;
    const auto entryAt = [&](quint32 id) -> qint64 {
        const qint64 n = qint64(id) / perDirectorySector;
        return n < directory.size() ? directory[n] + 128 * (qint64(id) % perDirectorySector) : -1;
    };
    const qint64 root = entryAt(0);
    if (root < 0 || file[root + 0x42] != 5) return {};
    bool word = false, presentation = false, workbook = false;
    QList<quint32> waiting = {u32(root + 0x4C)};
    QSet<quint32> seen;
    while (!waiting.isEmpty()) {
        const quint32 id = waiting.takeLast();
        const qint64 at = entryAt(id);
        if (at < 0 || seen.contains(id)) continue;
        seen.insert(id);
        waiting << u32(at + 0x44) << u32(at + 0x48);
        const quint32 nameBytes = u16(at + 0x40);
        if (file[at + 0x42] != 2 || nameBytes < 2 || nameBytes > 64 || nameBytes % 2) continue;  // a stream's
        QString name;
        for (quint32 i = 0; i + 2 < nameBytes; i += 2) name += QChar(char16_t(u16(at + i)));
        word = word || name.compare(QLatin1String("WordDocument"), Qt::CaseInsensitive) == 0;
        presentation = presentation || name.compare(QLatin1String("PowerPoint Document"), Qt::CaseInsensitive) == 0;
        workbook = workbook || name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 ||
                   name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0;
    }
    if (word) return QStringLiteral("doc");
    if (presentation) return QStringLiteral("ppt");
    if (workbook) return QStringLiteral("xls");
    return {};
}

AnswerType document(const char *mediaType, const QString &extension) {
    AnswerType type;
    type.sniffed = true;
    type.mediaType = QString::fromLatin1(mediaType);
    type.reading = extension.isEmpty() ? AnswerType::Reading::NoText : AnswerType::Reading::Document;
    type.extension = extension;
    return type;
}

// ---- Content-Disposition ----

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

int hexDigit(uchar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The "%XX" escapes of an extended value undone, as bytes.
std::optional<QByteArray> percentDecoded(QByteArrayView text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 2 < text.size() ? hexDigit(uchar(text[i + 1])) : -1;
        const int low = i + 2 < text.size() ? hexDigit(uchar(text[i + 2])) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// An extended value, charset'language'escaped-bytes: UTF-8 (or ISO-8859-1) text; none when it
// cannot be read.
std::optional<QString> extendedValue(QByteArrayView value) {
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.sliced(first + 1).indexOf('\'');
    if (second < 0) return std::nullopt;
    const QByteArray charset = value.first(first).toByteArray().toLower();
    const auto bytes = percentDecoded(value.sliced(first + 1 + second + 1));
    if (!bytes) return std::nullopt;
    if (charset == "utf-8") {
        const QString text = QString::fromUtf8(*bytes);
        if (text.contains(QChar::ReplacementCharacter)) return std::nullopt;
        return text;
    }
    if (charset == "iso-8859-1") return QString::fromLatin1(*bytes);
    return std::nullopt;
}

}  // namespace

AnswerType sniffAnswer(QByteArrayView body) {
    AnswerType type;
    const QByteArrayView head = body.first(std::min(body.size(), kSniffedBytes));
    // A page, or XML: read as the address says, as an answer with no type always was.
    if (opensAsMarkup(head)) return type;
    if (head.startsWith("%PDF-")) return document("application/pdf", QStringLiteral("pdf"));
    if (head.startsWith("%!PS-Adobe-")) return document("application/postscript", {});
    if (head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE") || head.startsWith("\xEF\xBB\xBF")) return type;
    if (head.startsWith("{\\rtf")) return document("text/rtf", QStringLiteral("rtf"));
    if (head.startsWith("PK\x03\x04")) return document("application/zip", zipDocumentExtension(body));
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return document("application/x-ole-storage", oleDocumentExtension(body));
    if (bytesAreText(head)) return type;
    // Bytes no text holds are named by their signature, where they have one. (Only then: some
    // signatures are letters a text may begin with, "BM" or "ID3".)
    for (const Signature &s : binarySignatures)
        if (matches(head, s)) return document(s.type, {});
    return document("application/octet-stream", {});
}

QString attachmentName(QByteArrayView contentDisposition) {
    // The disposition type, then parameters: name=token, name="quoted string", name*=ext-value.
    const QByteArrayView value = contentDisposition.first(std::min<qsizetype>(contentDisposition.size(), 8192));
    qsizetype at = value.indexOf(';');
    if (at < 0) return {};
    std::optional<QString> plain, extended;
    while (at >= 0 && at < value.size() && value[at] == ';') {
        ++at;
        while (at < value.size() && isBlank(value[at])) ++at;
        // An empty parameter is skipped, as browsers skip it: download scripts often end the
        // header with a ";" ("attachment; filename=\"manual.pdf\";").
        if (at >= value.size() || value[at] == ';') continue;
        const qsizetype nameFrom = at;
        while (at < value.size() && isTokenChar(value[at])) ++at;
        const QByteArray name = value.sliced(nameFrom, at - nameFrom).toByteArray().toLower();
        while (at < value.size() && isBlank(value[at])) ++at;
        if (name.isEmpty() || at >= value.size() || value[at] != '=') return {};  // no parameter
        ++at;
        while (at < value.size() && isBlank(value[at])) ++at;
        QByteArray text;
        bool quoted = false;
        if (at < value.size() && value[at] == '"') {
            quoted = true;
            for (++at; at < value.size() && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < value.size()) ++at;
                text += value[at];
            }
            if (at >= value.size()) return {};  // an unended quote
            ++at;
        } else {
            const qsizetype from = at;
            while (at < value.size() && value[at] != ';') ++at;
            text = value.sliced(from, at - from).trimmed().toByteArray();
        }
        while (at < value.size() && isBlank(value[at])) ++at;
        if (at < value.size() && value[at] != ';') return {};  // text after a quoted value
        // The first of each counts; an extended name, where it can be read, over the plain one.
        if (name == "filename" && !plain) {
            const QString decoded = QString::fromUtf8(text);
            plain = decoded.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(text) : decoded;
        } else if (name == "filename*" && !extended && !quoted) {
            extended = extendedValue(text);
        }
    }
    QString fileName = extended ? *extended : plain.value_or(QString());
    // A name, never a path: what a folder part says is left out, and so is any control character.
    fileName = fileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    fileName.removeIf([](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); });
    // Bounded, without a half of a character at the cut, and trimmed after the cut, which may
    // leave a blank at the end.
    if (fileName.size() > 255) fileName.truncate(fileName.at(254).isHighSurrogate() ? 254 : 255);
    fileName = fileName.trimmed();
    if (fileName == QLatin1String(".") || fileName == QLatin1String("..")) return {};
    return fileName;
}

}  // namespace quill
