/*
 * Reads an HTTP answer's head line by line and decides how its body is to be read. take() receives
 * each raw line: a status line starts a head, header lines are kept as name/value pairs, and an
 * empty line hands over to finishHead(), which counts interim answers and checks Content-Length.
 * After a head is Done, another status line starts the next head, so status, headers and length
 * always belong to the latest one, while Failed makes take() ignore every later line. header() and
 * text() read the kept head, and typeOfAnswer() classes the body from the media type or, failing
 * that, from its bytes.
 */
#include "indexer/AnswerHead.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace quill {

namespace {

// The documents the readers take, by the types servers name them with, and the extension each
// reader goes by.
struct DocumentType {
    const char *mediaType;
    const char *extension;
};
// Each entry is compared exactly with the lower-cased media type, so every name here must be lower
// case; several types may share one extension.
constexpr DocumentType documentTypes[] = {
    {"application/pdf", "pdf"},
    {"application/x-pdf", "pdf"},
    {"application/msword", "doc"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.template", "dotx"},
    {"application/vnd.ms-word.document.macroenabled.12", "docm"},
    {"application/vnd.ms-word.template.macroenabled.12", "dotm"},
    {"application/rtf", "rtf"},
    {"application/x-rtf", "rtf"},
    {"text/rtf", "rtf"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.template", "xltx"},
    {"application/vnd.ms-excel.sheet.macroenabled.12", "xlsm"},
    {"application/vnd.ms-excel.template.macroenabled.12", "xltm"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.slideshow", "ppsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.template", "potx"},
    {"application/vnd.ms-powerpoint.presentation.macroenabled.12", "pptm"},
    {"application/vnd.ms-powerpoint.slideshow.macroenabled.12", "ppsm"},
    {"application/vnd.ms-powerpoint.template.macroenabled.12", "potm"},
    {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
    {"application/vnd.oasis.opendocument.presentation", "odp"},
};

// Archives, whatever their first bytes.
constexpr const char *archiveTypes[] = {
    "application/zip", "application/x-zip-compressed", "application/gzip", "application/x-gzip",
    "application/x-tar", "application/x-gtar", "application/x-bzip2", "application/x-xz",
    "application/zstd", "application/x-7z-compressed", "application/x-rar-compressed",
    "application/vnd.rar", "application/java-archive", "application/x-compress",
};

// A token of a media type's name (RFC 9110), at most 127 characters (RFC 6838).
bool isTypeToken(QByteArrayView token) {
    // An empty half, as in "text/" or "/html", fails here.
    if (token.isEmpty() || token.size() > 127) return false;
    for (const char c : token) {
        // Only lower-case letters are accepted because mediaTypeOf lowers the whole value before
        // calling this.
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

// The type a Content-Type value names, lower case, parameters left out; empty when it names
// none. Several Content-Type lines are one list: the last type in it counts, as browsers take it.
QByteArray mediaTypeOf(QByteArrayView contentType) {
    // Walking the pieces from the last, the first one with a valid type/subtype wins: "text/html,
    // bogus" gives text/html, while "text/html, application/pdf;q=1" gives application/pdf.
    const QList<QByteArray> items = contentType.toByteArray().toLower().split(',');
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        const qsizetype semicolon = it->indexOf(';');
        const QByteArray type = (semicolon < 0 ? *it : it->left(semicolon)).trimmed();
        const qsizetype slash = type.indexOf('/');
        if (slash < 0) continue;
        const QByteArrayView name(type);
        if (isTypeToken(name.first(slash)) && isTypeToken(name.sliced(slash + 1))) return type;
    }
    return {};
}

// At most 18 digits, so toInt or toLongLong on the text cannot overflow a 64-bit value.
bool allDigits(const QByteArray &text) {
    if (text.isEmpty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// The usual reason phrase for the listed codes; empty for any other, and text() then writes the
// status line without one.
QByteArray usualReason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return {};
    }
}

void AnswerHead::fail(const QString &why) {
    state_ = State::Failed;
    error_ = why;
}

// Joins every header of that name, compared case-insensitively, in arrival order with ", "; the
// result is empty both when the header is absent and when its value is empty.
QByteArray AnswerHead::header(QByteArrayView name) const {
    QByteArray value;
    bool found = false;
    for (const auto &h : headers_) {
        if (h.first.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (found) value += ", ";
        value += h.second;
        found = true;
    }
    return value;
}

// The reason as received is kept, and the usual one is used only when none came; headers follow in
// arrival order and no closing empty line is added.
QString AnswerHead::text() const {
    const QByteArray reason = reason_.isEmpty() ? usualReason(status_) : reason_;
    QString out = QString::fromLatin1(version_) + u' ' + QString::number(status_);
    if (!reason.isEmpty()) out += u' ' + QString::fromLatin1(reason);
    out += QStringLiteral("\r\n");
    for (const auto &h : headers_)
        out += QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromLatin1(h.second) + QStringLiteral("\r\n");
    return out;
}

void AnswerHead::take(QByteArrayView given) {
    if (state_ == State::Failed) return;
    QByteArray line = given.toByteArray();
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);

    // A status line is expected before a head's first header and again after a finished head,
    // where it may start the next answer or be a trailer.
    if (state_ == State::Done || !statusRead_) {
        // A status line: "HTTP/1.1 200 OK", "HTTP/2 200".
        if (!line.startsWith("HTTP/")) {
            if (state_ == State::Done) return;  // trailer lines after a chunked body
            fail(QStringLiteral("not an HTTP answer"));
            return;
        }
        if (state_ == State::Done && !interim()) {
            // The next head after a whole one: libcurl met the answer itself (a 401 answered
            // with credentials) and asks again.
            interimSeen_ = 0;
        }
        // The code must be the three characters right after the first space, starting 1 to 5,
        // followed by a space or the line's end: "HTTP/1.1 2000" has its space at 8, code "200",
        // and fails because line[12] is '0'.
        const qsizetype space = line.indexOf(' ');
        const QByteArray code = space > 0 ? line.mid(space + 1, 3) : QByteArray();
        if (space <= 0 || code.size() != 3 || code[0] < '1' || code[0] > '5' || !allDigits(code) ||
            (line.size() > space + 4 && line[space + 4] != ' ')) {
            fail(QStringLiteral("not an HTTP answer"));
            return;
        }
        state_ = State::Reading;
        statusRead_ = true;
        version_ = line.left(space);
        status_ = code.toInt();
        // For "HTTP/2 200" this starts past the end and gives an empty reason, so text() supplies
        // the usual phrase.
        reason_ = line.mid(space + 5).trimmed();
        // A new head drops the headers and length of any earlier one, interim or final.
        headers_.clear();
        length_ = -1;
        headBytes_ = line.size();
        return;
    }
    // Each line after the status line counts two bytes for its CRLF whether or not it had one, and
    // the closing empty line counts too.
    headBytes_ += line.size() + 2;
    if (headBytes_ > kMaxHead) {
        fail(QStringLiteral("the answer's header is too long"));
        return;
    }
    if (line.isEmpty()) {
        finishHead();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    // A leading space or tab marks a folded continuation line, which is refused rather than
    // joined; a colon at position 0 means an empty name.
    if (colon <= 0 || line[0] == ' ' || line[0] == '\t') {
        fail(QStringLiteral("a header line of the answer cannot be read"));
        return;
    }
    // Repeated names are kept in order so header() can join them.
    headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
}

void AnswerHead::finishHead() {
    statusRead_ = false;
    state_ = State::Done;
    // An interim head carries no length; it only raises the count, and the next status line is
    // read after it.
    if (interim()) {
        if (++interimSeen_ > kMaxInterim) fail(QStringLiteral("too many interim answers"));
        return;
    }
    // Every Content-Length line must name the same number of bytes, and a number it must be.
    QByteArray lengthText;
    bool seen = false;
    for (const auto &h : headers_) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        // Lines "12" and "12" give 12; "12" and "13" fail, as does a value such as "-1" or "1e3".
        if ((seen && h.second != lengthText) || !allDigits(h.second)) {
            fail(QStringLiteral("the answer's length cannot be read"));
            return;
        }
        lengthText = h.second;
        seen = true;
    }
    // -1 means no length was given.
    length_ = seen ? lengthText.toLongLong() : -1;
}

bool bytesAreText(QByteArrayView bytes) {
    // A byte order mark for UTF-16 in either order or for UTF-8 means text before any other test.
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xEF\xBB\xBF")) return true;
    // A PDF may hold nothing but ASCII before its first stream.
    if (bytes.startsWith("%PDF-")) return false;
    // The bytes no text holds, as browsers sniff a resource's first 1445 bytes.
    for (const char c : bytes.first(std::min<qsizetype>(bytes.size(), 1445))) {
        const auto b = static_cast<unsigned char>(c);
        // Control bytes other than tab, line feed, form feed, carriage return and ESC mean binary;
        // bytes 0x7F and above pass.
        if (b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F)) return false;
    }
    return true;
}

AnswerType typeOfAnswer(QByteArrayView contentType, QByteArrayView body) {
    AnswerType type;
    const QByteArray media = mediaTypeOf(contentType);
    // A missing or uninformative type leaves the whole choice to sniffAnswer, whose result is
    // returned without the media type set here.
    if (media.isEmpty() || media == "*/*" || media == "unknown/unknown" || media == "application/unknown")
        return sniffAnswer(body);
    type.mediaType = QString::fromLatin1(media);
    using Reading = AnswerType::Reading;
    // A known document type is matched before the broad prefixes below, so it wins over them.
    for (const DocumentType &d : documentTypes) {
        if (media == d.mediaType) {
            type.reading = Reading::Document;
            type.extension = QString::fromLatin1(d.extension);
            return type;
        }
    }
    // Text keeps whatever reading AnswerType starts with, now with the media type filled in.
    if (media.startsWith("text/")) return type;
    if (media.startsWith("image/") || media.startsWith("audio/") || media.startsWith("video/") ||
        std::any_of(std::begin(archiveTypes), std::end(archiveTypes), [&](const char *a) { return media == a; })) {
        type.reading = Reading::NoText;
        return type;
    }
    // Any other named type, such as application/octet-stream, is judged by its first bytes:
    // "%PDF-" or a control byte makes it NoText.
    if (!bytesAreText(body)) type.reading = Reading::NoText;
    return type;
}

}  // namespace quill
