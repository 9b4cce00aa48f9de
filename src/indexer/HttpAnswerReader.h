// Reads an HTTP/1.1 answer from the bytes of a connection as they arrive: the interim 1xx
// answers a server may send first (102 Processing, 103 Early Hints) are passed over, then the
// status line and header lines of the answer itself, then its body as the answer frames it (a
// length, chunks, or up to the end of the connection). Bounded: a head past 64 KB, a chunk-size
// line past 4 KB or more than 16 interim answers fail. A body framed wrongly fails with its
// reason, never passes for whole. The body is taken as it came, content coding and all.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <utility>

namespace quill {

class HttpAnswerReader {
public:
    enum class State { Head, Body, Done, Failed };

    // bodyExpected: false for the answer to a HEAD request.
    explicit HttpAnswerReader(bool bodyExpected = true) : bodyExpected_(bodyExpected) {}

    // Takes the next bytes of the connection. Bytes after the answer's end are left unread.
    void feed(QByteArrayView bytes);
    // The connection has closed: a body read up to the end is whole, anything else broke off.
    void closed();

    State state() const { return state_; }
    // The answer's status code and reason phrase, once its head is in.
    int status() const { return status_; }
    const QByteArray &reason() const { return reason_; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return headers_; }
    QByteArray header(QByteArrayView name) const;
    // Body bytes read so far and not yet taken.
    QByteArray takeBody() { return std::exchange(body_, QByteArray()); }
    // Why it failed, in words for the user; brokenOff: it failed because the connection
    // closed before the answer was whole (another try may fare better).
    const QString &error() const { return error_; }
    bool brokenOff() const { return brokenOff_; }
    // Of a whole answer, how many of the bytes taken came after its end: a connection that sent
    // them cannot be trusted with another request.
    qsizetype bytesAfterEnd() const { return state_ == State::Done ? pending_.size() : 0; }

    static constexpr qsizetype kMaxHead = 64 * 1024;
    static constexpr qsizetype kMaxChunkLine = 4096;
    static constexpr int kMaxInterim = 16;

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class Chunk { Size, Data, DataEnd, Trailer };

    bool readHead();
    bool startBody();
    bool readBody();
    void fail(const QString &why, bool brokenOff = false);
    // The next line of pending_ (without its CR LF or LF), or false when it is not all in.
    bool takeLine(QByteArray &line, qsizetype limit, const QString &tooLong);

    bool bodyExpected_;
    State state_ = State::Head;
    QByteArray pending_;  // bytes taken but not yet read
    qsizetype scanned_ = 0;  // of pending_, looked through for the end of a line
    qsizetype headBytes_ = 0;
    int interim_ = 0;
    bool statusRead_ = false;
    int status_ = 0;
    QByteArray reason_;
    QList<QPair<QByteArray, QByteArray>> headers_;
    Framing framing_ = Framing::None;
    Chunk chunk_ = Chunk::Size;
    qint64 left_ = 0;  // of the body (Length) or of the chunk (Chunked)
    QByteArray body_;
    QString error_;
    bool brokenOff_ = false;
};

}  // namespace quill
