/*
 * Reads an HTTP/1.x answer piece by piece: feed appends the bytes to pending_ and calls readHead
 * or readBody again as long as each reports progress, so a single feed may get through several
 * head lines, interim answers and chunks. readHead takes one line at a time through takeLine and
 * counts head bytes against kMaxHead. At the blank line it either starts over for an interim 1xx
 * answer or calls startBody, which chooses the body's framing from the headers. readBody then
 * moves bytes from pending_ to body_; chunked bodies run a second state machine in chunk_. fail
 * ends the reading for good, and closed decides whether a closing connection completes the answer
 * or breaks it off.
 */
#include "indexer/HttpAnswerReader.h"

#include <utility>

namespace quill {

namespace {

// A hex digit's value, or -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The first header whose name matches in any case wins. A missing one gives an empty array, which
// startBody reads as no header.
QByteArray HttpAnswerReader::header(QByteArrayView name) const {
    for (const auto &h : headers_)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

void HttpAnswerReader::fail(const QString &why, bool brokenOff) {
    // The first outcome stays: a later close or failure cannot overwrite a finished or failed
    // answer.
    if (state_ == State::Failed || state_ == State::Done) return;
    state_ = State::Failed;
    error_ = why;
    brokenOff_ = brokenOff;
    pending_.clear();
    body_.clear();
}

// Only a '\n' ends a line. A line without it fails only once pending_ outgrows the limit, and a
// whole line fails when its '\n' lies past the limit.
bool HttpAnswerReader::takeLine(QByteArray &line, qsizetype limit, const QString &tooLong) {
    // Bytes already looked through are not looked through again as more arrive.
    const qsizetype end = pending_.indexOf('\n', scanned_);
    if (end < 0) {
        scanned_ = pending_.size();
        if (pending_.size() > limit) fail(tooLong);
        return false;
    }
    // The line is cut from the front of pending_, so the next search starts over at its new front.
    scanned_ = 0;
    if (end > limit) {
        fail(tooLong);
        return false;
    }
    line = pending_.left(end);
    if (line.endsWith('\r')) line.chop(1);
    pending_.remove(0, end + 1);
    return true;
}

void HttpAnswerReader::feed(QByteArrayView bytes) {
    if (state_ == State::Failed || state_ == State::Done) return;
    pending_.append(bytes);
    while (state_ == State::Head || state_ == State::Body) {
        const bool more = state_ == State::Head ? readHead() : readBody();
        if (!more) break;
    }
}

bool HttpAnswerReader::readHead() {
    const QString tooLong = QStringLiteral("the answer's header is too long");
    QByteArray line;
    const qsizetype before = pending_.size();
    // The limit is what is left of kMaxHead, so many short lines are bounded as well as one long
    // one.
    if (!takeLine(line, kMaxHead - headBytes_, tooLong)) return false;
    headBytes_ += before - pending_.size();
    // takeLine lets a '\n' sit exactly at the limit. That line and its '\n' then count one byte
    // more than was left, and the head fails here.
    if (headBytes_ > kMaxHead) {
        fail(tooLong);
        return false;
    }
    if (!statusRead_) {
        // "HTTP/1.1 200 OK": the version, a three-digit code and the reason phrase.
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line[8] != ' ' || line[9] < '1' || line[9] > '5' ||
            line[10] < '0' || line[10] > '9' || line[11] < '0' || line[11] > '9' || (line.size() > 12 && line[12] != ' ')) {
            fail(QStringLiteral("not an HTTP answer"));
            return false;
        }
        // Checked above: the digits sit at 9..11 and a space at 8. A 12-byte line leaves the
        // reason empty, and "HTTP/1.1 2000" fails.
        status_ = line.mid(9, 3).toInt();
        reason_ = line.mid(13).trimmed();
        statusRead_ = true;
        return true;
    }
    if (!line.isEmpty()) {
        const qsizetype colon = line.indexOf(':');
        // A line that opens with a blank (a folded continuation) or has an empty name is refused.
        if (colon <= 0 || line[0] == ' ' || line[0] == '\t') {
            fail(QStringLiteral("a header line of the answer cannot be read"));
            return false;
        }
        headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return true;
    }
    // The end of a head. An interim answer is passed over: the answer itself comes after it.
    if (status_ >= 100 && status_ <= 199 && status_ != 101) {
        // interim_ is never reset, so the 17th interim answer fails. Each interim answer gets its
        // own kMaxHead, because headBytes_ is reset.
        if (++interim_ > kMaxInterim) {
            fail(QStringLiteral("too many interim answers"));
            return false;
        }
        statusRead_ = false;
        status_ = 0;
        reason_.clear();
        headers_.clear();
        headBytes_ = 0;
        return true;
    }
    return startBody();
}

// Transfer-Encoding outranks Content-Length, which only needs to be readable.
bool HttpAnswerReader::startBody() {
    const QByteArray coding = header("Transfer-Encoding");
    bool lengthKnown = false;
    qint64 length = 0;
    // Every Content-Length line must name the same length.
    QByteArray lengthText;
    for (const auto &h : headers_) {
        if (h.first.compare("Content-Length", Qt::CaseInsensitive) != 0) continue;
        if (!lengthText.isNull() && h.second != lengthText) {
            fail(QStringLiteral("the answer's length cannot be read"));
            return false;
        }
        lengthText = h.second;
    }
    if (!lengthText.isNull()) {
        // At most 18 digits, so toLongLong cannot overflow: 999…9 (18 nines) is below 2^63.
        bool digits = !lengthText.isEmpty() && lengthText.size() <= 18;
        for (char c : lengthText) digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            fail(QStringLiteral("the answer's length cannot be read"));
            return false;
        }
        length = lengthText.toLongLong(&lengthKnown);
    }
    // A HEAD answer, 204, 304 and 101 have no body, whatever their headers say.
    if (!bodyExpected_ || status_ == 204 || status_ == 304 || status_ == 101) {
        framing_ = Framing::None;
    } else if (!coding.isEmpty()) {
        // Chunked must be the last coding; any other is read up to the end of the connection.
        const QList<QByteArray> codings = coding.split(',');
        // "gzip, chunked" is read as chunks; "chunked, gzip" is read up to the close.
        if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
            framing_ = Framing::Chunked;
            chunk_ = Chunk::Size;
        } else {
            framing_ = Framing::UntilClose;
        }
    } else if (lengthKnown) {
        framing_ = Framing::Length;
        left_ = length;
    } else {
        framing_ = Framing::UntilClose;
    }
    state_ = State::Body;
    // Returning false here stops feed's loop. Bytes beyond the end stay in pending_ for
    // bytesAfterEnd.
    if (framing_ == Framing::None || (framing_ == Framing::Length && left_ == 0)) state_ = State::Done;
    return state_ == State::Body;
}

// Length and UntilClose take everything available in one step and return false. Chunked steps
// return true so that feed goes on to the next part.
bool HttpAnswerReader::readBody() {
    switch (framing_) {
    case Framing::None: state_ = State::Done; return false;
    case Framing::UntilClose:
        body_.append(pending_);
        pending_.clear();
        return false;
    case Framing::Length: {
        const qsizetype n = qsizetype(qMin<qint64>(left_, pending_.size()));
        body_.append(pending_.constData(), n);
        pending_.remove(0, n);
        left_ -= n;
        if (left_ == 0) state_ = State::Done;
        return false;
    }
    case Framing::Chunked: break;
    }
    const QString damaged = QStringLiteral("the chunked body is damaged");
    QByteArray line;
    switch (chunk_) {
    case Chunk::Size: {
        if (!takeLine(line, kMaxChunkLine, damaged)) return false;
        // Hex digits, then perhaps blanks and ";extension".
        qsizetype i = 0;
        qint64 size = 0;
        while (i < line.size() && hexValue(line[i]) >= 0) {
            // With at most 15 hex digits, a size stays below 16^15 = 2^60 and fits in a qint64.
            if (i >= 15) {  // no chunk is that large
                fail(damaged);
                return false;
            }
            size = size * 16 + hexValue(line[i]);
            ++i;
        }
        const QByteArray rest = line.mid(i).trimmed();
        // "1a;name=x" gives 26. An empty line, or text other than ";..." after the digits, fails.
        if (i == 0 || (!rest.isEmpty() && !rest.startsWith(';'))) {
            fail(damaged);
            return false;
        }
        left_ = size;
        chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
        return true;
    }
    case Chunk::Data: {
        const qsizetype n = qsizetype(qMin<qint64>(left_, pending_.size()));
        body_.append(pending_.constData(), n);
        pending_.remove(0, n);
        left_ -= n;
        if (left_ > 0) return false;
        chunk_ = Chunk::DataEnd;
        return true;
    }
    case Chunk::DataEnd:
        // Waits until two bytes are in, unless a lone LF is there. A lone CR waits for more; any
        // other single byte fails at once.
        if (pending_.size() < 2 && !(pending_.size() == 1 && pending_[0] == '\n')) {
            if (!pending_.isEmpty() && pending_[0] != '\r') fail(damaged);
            return false;
        }
        if (pending_.startsWith("\r\n")) pending_.remove(0, 2);
        else if (pending_.startsWith('\n')) pending_.remove(0, 1);
        else {
            fail(damaged);
            return false;
        }
        chunk_ = Chunk::Size;
        return true;
    case Chunk::Trailer:
        // Trailer lines are taken one at a time and dropped until the blank line ends the answer.
        if (!takeLine(line, kMaxChunkLine, damaged)) return false;
        if (line.isEmpty()) {
            state_ = State::Done;
            return false;
        }
        return true;  // trailer fields are passed over
    }
    return false;
}

void HttpAnswerReader::closed() {
    // Only a body framed by the close is whole at the close. The other framings break off with
    // brokenOff set, so the caller may try again.
    if (state_ == State::Body && framing_ == Framing::UntilClose) {
        state_ = State::Done;
        return;
    }
    if (state_ == State::Head || state_ == State::Body)
        fail(framing_ == Framing::Chunked && state_ == State::Body
                 ? QStringLiteral("the connection closed before the last chunk")
                 : QStringLiteral("the connection closed before the answer was whole"),
             true);
}

}  // namespace quill
