// Undoes the content encoding of an HTTP body as it arrives, in pieces: identity, gzip
// (x-gzip) and deflate (zlib or raw), one of them or a list of at most MaxCodings applied in
// order. Whatever cannot be decoded is an error, never passed on as it came, and the decoded
// size is bounded, so a small compressed body cannot grow without end. Memory is bounded as
// well: one buffer per stage, the stages run in turn, never nested.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace quill {

class ContentDecoder {
public:
    // The most codings one answer may name: more is refused before any is built, as libcurl
    // refuses them, since each one costs a zlib stream and a buffer.
    static constexpr int MaxCodings = 5;

    // contentEncoding: the value of the Content-Encoding header (empty: identity). maxBytes:
    // the most decoded bytes taken in all.
    ContentDecoder(const QByteArray &contentEncoding, qint64 maxBytes);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Decodes the next piece of the body and appends the result to out. False on an error,
    // after which nothing more is decoded (see error()).
    bool feed(const QByteArray &piece, QByteArray *out);
    // The body is over: false when a compressed stream was cut short.
    bool finish();

    bool failed() const { return !error_.isEmpty(); }
    // Why decoding stopped, in words for the user; empty while all is well.
    QString error() const { return error_; }

private:
    struct Stage;
    enum class Step { Idle, Moved, Failed };
    bool fail(const QString &why);
    // Runs the stages until none can move: the stage nearest the output first, so what one
    // stage gives the next is used up before more is made.
    bool drain(QByteArray *out);
    // One inflate of stage `index` into buffer; what it gives goes to the next stage or out.
    Step step(int index, QByteArray &buffer, QByteArray *out);
    // Decoded bytes, within the limit, appended to out.
    bool deliver(QByteArrayView bytes, QByteArray *out);

    std::vector<std::unique_ptr<Stage>> stages_;  // in the order they are undone
    qint64 maxBytes_;
    qint64 decoded_ = 0;
    QString error_;
};

}  // namespace quill
