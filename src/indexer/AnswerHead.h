// The head of an HTTP answer as libcurl hands it over, one line at a time through its header
// callback: the status line, the header lines, then the empty line that ends the head. An
// interim 1xx head (102 Processing, 103 Early Hints) and the head of an answer libcurl answers
// itself (a 401 it meets with credentials) are followed by another head; each status line
// starts afresh. Bounded: a head past 64 KB or more than 16 interim heads fail. The lengths it
// declares are checked here, since libcurl takes a body whose Content-Length lines disagree, or
// name no number, as one to read to the close: such a page would pass for whole.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

namespace quill {

class AnswerHead {
public:
    enum class State { Reading, Done, Failed };

    // Takes one header line as given, with or without its CR LF. After Done, a further status
    // line begins the next head (the server's answer after an interim one or after a 401).
    void take(QByteArrayView line);

    State state() const { return state_; }
    // The status code (0 before a status line) and its reason phrase, the version as sent
    // ("HTTP/1.1", "HTTP/2").
    int status() const { return status_; }
    const QByteArray &reason() const { return reason_; }
    const QByteArray &version() const { return version_; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return headers_; }
    // One header's value; several lines of one name are one list, their values comma-joined.
    QByteArray header(QByteArrayView name) const;
    // The body length the head declares, -1 when none.
    qint64 declaredLength() const { return length_; }
    // Whether the head ended is an interim one, to be passed over.
    bool interim() const { return status_ >= 100 && status_ <= 199 && status_ != 101; }
    // The status line and header lines as one text, CR LF after each; the status line says the
    // reason phrase, or the usual one when the server sent none (HTTP/2 sends none).
    QString text() const;
    const QString &error() const { return error_; }

    static constexpr qsizetype kMaxHead = 64 * 1024;
    static constexpr int kMaxInterim = 16;

private:
    void fail(const QString &why);
    void finishHead();

    State state_ = State::Reading;
    bool statusRead_ = false;
    int status_ = 0;
    int interimSeen_ = 0;
    qsizetype headBytes_ = 0;
    qint64 length_ = -1;
    QByteArray version_;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QString error_;
};

// The usual reason phrase of a status code ("Unauthorized" for 401); empty for an unknown one.
QByteArray usualReason(int status);

// How the body of an answer is read, by the type its Content-Type names, or by its bytes where
// it names none. The address decided that it was fetched; the type says what its bytes are.
struct AnswerType {
    enum class Reading {
        Page,      // read as the address's type says: text/*, text of another type, or an
                   // answer of no type whose bytes are a page or text
        Document,  // a PDF or an office document, for its reader
        NoText,    // an image, audio, video or archive, or bytes of another type that are no text
    };
    Reading reading = Reading::Page;
    // The type, "type/subtype" in lower case without its parameters: the one named, or the one
    // told by the bytes of an answer that named none (sniffed). Empty for a page of no type.
    QString mediaType;
    // Of a document: the extension its reader goes by, without the dot ("pdf", "docx").
    QString extension;
    // The answer named no type (none, none that reads as one, or one that says it is unknown:
    // "*/*", "unknown/unknown", "application/unknown"): mediaType is what its bytes are.
    bool sniffed = false;
};

// The type of an answer from its Content-Type value and its body. A type that may hold
// anything (application/octet-stream, as some storage buckets type every file) is told by the
// body's first bytes: text is read as a page, anything else is no text. An answer of no type is
// told by its bytes (sniffAnswer).
AnswerType typeOfAnswer(QByteArrayView contentType, QByteArrayView body);

// What the bytes of an answer of no type are, as browsers tell a resource of unknown type from
// its first 1445 bytes: a page (HTML, XML or text) is read as the address says; a PDF, an RTF
// document, an OOXML or OpenDocument package (told by its main part) and a legacy Word, Excel or
// PowerPoint file (told by the streams of its OLE compound file) are documents for their reader;
// pictures, sound, film, archives, PostScript and any other bytes that no text holds are no text,
// named by their signature ("image/png", "application/zip") or "application/octet-stream".
AnswerType sniffAnswer(QByteArrayView body);

// The file name an answer gives itself in its Content-Disposition value (RFC 6266), as the server
// wrote it: filename*= (UTF-8 or ISO-8859-1, escaped) over filename= (a token or quoted string).
// An empty parameter, as a ";" at the end leaves, is skipped. A name only: any folder part and
// control character is left out; at most 255 characters; empty when the value names none or
// cannot be read.
QString attachmentName(QByteArrayView contentDisposition);

// Whether bytes read as text: a byte-order mark, or no byte among the first 1445 that text never
// holds (a control character other than tab, line feed, form feed, carriage return and escape),
// and no PDF signature.
bool bytesAreText(QByteArrayView bytes);

}  // namespace quill
