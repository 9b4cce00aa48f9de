// Fuzz target: the header lines libcurl hands over of an answer's heads (interim ones, a 401
// answered with credentials, the answer itself), read by AnswerHead. Besides what the sanitizers
// catch, it checks that a failure says why and is final, that a whole head's status is a
// three-digit code, that a declared length is one the lines named, and that its text starts with
// its status line. What follows a whole final head (unless another head starts there) is its
// body, undone as a fetch undoes it under the head's Content-Encoding, whatever codings it names
// and however many: the decoded bytes stay within the limit, a failure says why, and more than
// five codings are refused before a byte is decoded. The type the head names is read as the
// crawl reads it: a bounded "type/subtype", a document with its reader; a body of no type is told
// by its bytes (office packages and OLE compound files looked into), and the file name a
// Content-Disposition gives is a bounded name, never a path.
//
// Input: the lines, LF apart, as libcurl would hand them over one by one (the LF kept), then
// the body.
#include "FuzzSupport.h"
#include "indexer/AnswerHead.h"
#include "indexer/ContentDecoder.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

using namespace quill;

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "fuzz_http: %s\n", what);
    std::abort();
}

// The body after a final head, decoded in pieces as libcurl hands them over.
void decodeBody(const AnswerHead &head, QByteArrayView body) {
    const QByteArray encoding = head.header("Content-Encoding");
    constexpr qint64 limit = 64 * 1024;
    ContentDecoder decoder(encoding, limit);
    int named = 0;
    for (const QByteArray &name : encoding.split(',')) named += !name.trimmed().isEmpty();
    const qsizetype pieceSize = 1 + (body.size() * 131) % 4096;
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        if (!decoder.feed(body.sliced(at, qMin(pieceSize, body.size() - at)).toByteArray(), &out)) break;
        if (out.size() > limit) broken("decoded bytes passed the limit");
    }
    const bool finished = decoder.finish();
    if (!finished && decoder.error().isEmpty()) broken("a body's failure without its reason");
    if (named > ContentDecoder::MaxCodings &&
        (finished || decoder.error() != QLatin1String("too many content encodings") || !out.isEmpty()))
        broken("more than five codings were not refused at once");
}

// The type the answer's Content-Type and body give: a type named is shown in a row, so it is a
// bounded "type/subtype" of lower-case token characters; a document has its reader's extension.
void checkType(const AnswerHead &head, QByteArrayView body) {
    const AnswerType type = typeOfAnswer(head.header("Content-Type"), body);
    const QString &media = type.mediaType;
    if (media.isEmpty() && type.reading != AnswerType::Reading::Page) broken("an answer of no type not read as a page");
    if (type.sniffed && (media.isEmpty() || type.reading == AnswerType::Reading::Page))
        broken("bytes told apart without their type");
    if (media.size() > 255 || (!media.isEmpty() && media.count(u'/') != 1) || media.contains(u' ') ||
        media.contains(u';') || media != media.toLower())
        broken("a type shown as no type/subtype");
    if ((type.reading == AnswerType::Reading::Document) == type.extension.isEmpty()) broken("a document without its reader");
    // The body told by its bytes alone, as an answer of no type is.
    const AnswerType sniffed = sniffAnswer(body);
    if (sniffed.sniffed != (sniffed.reading != AnswerType::Reading::Page) ||
        (sniffed.reading == AnswerType::Reading::Document) == sniffed.extension.isEmpty())
        broken("sniffed bytes read without their type or reader");
}

// The file name an answer gives itself is a name: no folder, no control character, bounded.
void checkAttachmentName(const AnswerHead &head) {
    const QString name = attachmentName(head.header("Content-Disposition"));
    if (name.size() > 255 || name.contains(u'/') || name.contains(u'\\') || name == QLatin1String("..") ||
        name == QLatin1String(".") || name != name.trimmed())
        broken("an attachment's name that is a path");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            broken("a control character in an attachment's name");
    if (!name.isEmpty() && name.back().isHighSurrogate()) broken("half of a character in an attachment's name");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    using State = AnswerHead::State;
    AnswerHead head;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.sliced(from).indexOf('\n');
        end = end < 0 ? bytes.size() : from + end + 1;
        const State before = head.state();
        head.take(bytes.sliced(from, end - from));
        from = end;
        if (before == State::Failed && head.state() != State::Failed) broken("a failed head read on");
        if ((head.state() == State::Failed) == head.error().isEmpty()) broken("a failure without its reason");
        if (head.state() == State::Done) {
            if (head.status() < 100 || head.status() > 599) broken("a status that is no three-digit code");
            if (!head.text().startsWith(QString::fromLatin1(head.version()) + u' ' + QString::number(head.status())))
                broken("the text does not start with its status line");
            if (head.declaredLength() >= 0 && !bytes.contains(QByteArray::number(head.declaredLength())))
                broken("a declared length no line named");
            if (!head.interim() && !bytes.sliced(from).startsWith("HTTP/")) {
                checkType(head, bytes.sliced(from));
                checkAttachmentName(head);
                decodeBody(head, bytes.sliced(from));
                break;
            }
        }
    }
    return 0;
}
