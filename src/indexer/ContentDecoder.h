// Undoes the content encoding of an HTTP body as it arrives, in pieces: identity, gzip
// (x-gzip) and deflate (zlib or raw), one of them or a list of them applied in order. Whatever
// cannot be decoded is an error, never passed on as it came, and the decoded size is bounded,
// so a small compressed body cannot grow without end.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace quill {

class ContentDecoder {
public:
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
    bool fail(const QString &why);
    bool run(int stage, const QByteArray &in, QByteArray *out);

    std::vector<std::unique_ptr<Stage>> stages_;  // in the order they are undone
    qint64 maxBytes_;
    qint64 decoded_ = 0;
    QString error_;
};

}  // namespace quill
