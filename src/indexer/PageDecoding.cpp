#include "indexer/PageDecoding.h"

#include "settings/OsWrappers.h"

#include <QStringDecoder>

#include <cctype>

namespace quill {

namespace {

// Makes out `size` characters long, reusing its storage when it is its own and large enough:
// a crawl decodes page after page into the same text, and fresh memory is costly to touch.
QChar *sizedFor(QString &out, qsizetype size) {
    if (!out.isDetached() || out.capacity() < size) {
        out = QString(size, Qt::Uninitialized);
        os::AdviseHugePages(out.constData(), size * qsizetype(sizeof(QChar)));
    } else {
        out.resize(size);
    }
    return out.data();
}

// Windows-1252, with the five codes it leaves undefined kept as the C1 controls browsers show.
void decode1252(QByteArrayView bytes, QString &out) {
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QChar *d = sizedFor(out, bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        d[i] = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
}

// UTF-8 into out, as QString::fromUtf8 reads it (a leading byte-order mark dropped, bytes that
// are not valid UTF-8 read as replacement characters); with `strict`, false (out then undefined)
// when any byte is not valid UTF-8.
bool decodeUtf8(QByteArrayView bytes, QString &out, bool strict) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar *begin = sizedFor(out, bytes.size());  // never more characters than bytes
    QChar *end = utf8.appendToBuffer(begin, bytes);
    if (strict && utf8.hasError()) return false;
    out.resize(end - begin);
    return true;
}

// The text of bytes in the charset `label` (any case, blanks around it ignored) into out; false
// (out untouched) when no decoder knows the label.
bool decodeAs(QByteArray label, QByteArrayView bytes, QString &out) {
    label = label.trimmed().toLower();
    if (label.isEmpty()) return false;
    static const char *const windows1252[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
                                              "l1",         "us-ascii",  "ascii",      "cp819",
                                              "ibm819",     "iso-ir-100", "windows-1252", "cp1252",
                                              "x-cp1252",   "x-user-defined"};
    for (const char *name : windows1252)
        if (label == name) {
            decode1252(bytes, out);
            return true;
        }
    if (label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8")
        return decodeUtf8(bytes, out, false);
    QStringDecoder decoder(label.constData());
    if (!decoder.isValid()) return false;
    out = decoder.decode(bytes);
    return true;
}

// The value after "charset=" (blanks and quotes around it skipped) in a lower-cased text.
QByteArray charsetIn(const QByteArray &text) {
    const qsizetype cs = text.indexOf("charset");
    if (cs < 0) return {};
    qsizetype i = cs + 7;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || text[i] != '=') return {};
    ++i;
    while (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == ' ')) ++i;
    qsizetype j = i;
    while (j < text.size() && (std::isalnum(uchar(text[j])) || text[j] == '-' || text[j] == '_' ||
                               text[j] == ':' || text[j] == '.'))
        ++j;
    return text.mid(i, j - i);
}

// Where "<meta" starts in text, in any case, from `from` on; -1 when nowhere.
qsizetype findMetaTag(QByteArrayView text, qsizetype from) {
    while (true) {
        const qsizetype at = text.indexOf('<', from);
        if (at < 0 || text.size() - at < 5) return -1;
        if ((text[at + 1] | 0x20) == 'm' && (text[at + 2] | 0x20) == 'e' && (text[at + 3] | 0x20) == 't' &&
            (text[at + 4] | 0x20) == 'a')
            return at;
        from = at + 1;
    }
}

// The charset a page declares in a META tag near its start, lower-cased; empty when none. Only
// the tags are copied and lower-cased, not the page's start.
QByteArray declaredCharset(const QByteArray &bytes) {
    const QByteArrayView head = QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), 4096));
    qsizetype from = 0;
    while (true) {
        const qsizetype meta = findMetaTag(head, from);
        if (meta < 0) return {};
        const qsizetype end = head.indexOf('>', meta);
        const QByteArray label =
            charsetIn(head.sliced(meta, (end < 0 ? head.size() : end) - meta).toByteArray().toLower());
        if (!label.isEmpty()) return label;
        if (end < 0) return {};
        from = end;
    }
}

}  // namespace

QString DecodeWindows1252(QByteArrayView bytes) {
    QString text;
    decode1252(bytes, text);
    return text;
}

QString DecodePageBytes(const QByteArray &bytes, bool sniffMeta, const QByteArray &contentType) {
    QString text;
    DecodePageBytes(bytes, sniffMeta, contentType, text);
    return text;
}

void DecodePageBytes(const QByteArray &bytes, bool sniffMeta, const QByteArray &contentType, QString &out) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        decodeUtf8(QByteArrayView(bytes).sliced(3), out, false);
        return;
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16);  // the mark gives the byte order
        out = utf16.decode(bytes);
        return;
    }
    if (decodeAs(charsetIn(contentType.toLower()), bytes, out)) return;
    if (sniffMeta) {
        QByteArray declared = declaredCharset(bytes);
        if (declared.startsWith("utf-16")) declared = "utf-8";
        if (decodeAs(declared, bytes, out)) return;
    }
    if (!decodeUtf8(bytes, out, true)) decode1252(bytes, out);
}

}  // namespace quill
