// The reader of HTTP/1.1 answers: interim answers passed over, bodies by length, by chunks and
// up to the end of the connection, and every way a head or a body can be damaged or broken off,
// each with its reason. Every answer is read whole and also one byte at a time.
#include <gtest/gtest.h>

#include "indexer/HttpAnswerReader.h"

using namespace quill;

namespace {

// The outcome of one run of the reader, gathered so that a case can be checked field by field,
// whichever way its bytes were fed.
struct Read {
    HttpAnswerReader::State state;
    int status;
    QByteArray body, error;
    bool brokenOff;
};

// Feeds the bytes in slices of `piece`, taking the body after every feed. This checks that the
// body given out in parts, joined, equals the body read whole.
Read read(const QByteArray &bytes, bool close, qsizetype piece) {
    HttpAnswerReader r;
    QByteArray body;
    for (qsizetype i = 0; i < bytes.size(); i += piece) {
        // qMin keeps the last slice within the bytes. With 10 bytes and a piece of 4, the slices
        // start at 0, 4 and 8, and the last one is 2 bytes long.
        r.feed(QByteArrayView(bytes).sliced(i, qMin(piece, bytes.size() - i)));
        body += r.takeBody();
    }
    // closed() comes only after every byte has been fed, and only for cases whose connection
    // closes. Closing is what ends a body read until the connection closes, or breaks off one
    // still unfinished.
    if (close) r.closed();
    // Taken again after the close, since the close can hand over the rest of a body read until the
    // connection ends.
    body += r.takeBody();
    // The error becomes UTF-8 bytes so that it compares with the case's QByteArray reason.
    return {r.state(), r.status(), body, r.error().toUtf8(), r.brokenOff()};
}

}  // namespace

TEST(HttpAnswerReader, AnswersWholeOrInPiecesWithTheirReasons) {
    using S = HttpAnswerReader::State;
    // The shared status line; each case adds its own headers and body after it.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        bool close;  // the connection closes after the bytes
        S state;
        int status;
        QByteArray body, error;
        bool brokenOff;
    };
    // In "chunks", the size "5;ext=1" gives "hello" and "A " gives ten bytes. Then "0" ends the
    // body, and its trailer line adds nothing, so the body is "hello0123456789". In "length", the
    // bytes past Content-Length 5 are left out of the body.
    const Case cases[] = {
        {"length", ok + "Content-Length: 5\r\n\r\nhelloTRAILING", false, S::Done, 200, "hello", "", false},
        {"interim answers first", "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n" + ok +
                                      "Content-Length: 2\r\n\r\nhi", false, S::Done, 200, "hi", "", false},
        {"LF alone ends lines", "HTTP/1.1 404 Not Found\nContent-Length: 1\n\nx", false, S::Done, 404, "x", "", false},
        {"chunks", ok + "Transfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\nA \r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n",
         false, S::Done, 200, "hello0123456789", "", false},
        {"until the connection closes", ok + "\r\nall of it", true, S::Done, 200, "all of it", "", false},
        {"no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", false, S::Done, 304, "", "", false},
        {"still waiting", ok + "Content-Length: 9\r\n\r\nhalf", false, S::Body, 200, "half", "", false},
        // Damaged: never whole, always with the reason.
        {"chunk size no number", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\nnot a chunk\r\n0\r\n\r\n", false,
         S::Failed, 200, "", "the chunked body is damaged", false},
        {"chunk longer than its size", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
         S::Failed, 200, "", "the chunked body is damaged", false},
        {"chunk size too large", ok + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\n", false, S::Failed,
         200, "", "the chunked body is damaged", false},
        {"chunk size line without end", ok + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray(5000, '1'), false,
         S::Failed, 200, "", "the chunked body is damaged", false},
        {"lengths that differ", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nab", false, S::Failed, 200, "",
         "the answer's length cannot be read", false},
        {"length no number", ok + "Content-Length: -1\r\n\r\n", false, S::Failed, 200, "",
         "the answer's length cannot be read", false},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, S::Failed, 0, "", "not an HTTP answer", false},
        {"header line without a name", ok + ": x\r\n\r\n", false, S::Failed, 200, "",
         "a header line of the answer cannot be read", false},
        {"head too long", ok + "X: " + QByteArray(70000, 'a'), false, S::Failed, 200, "",
         "the answer's header is too long", false},
        {"interim answers without end", QByteArray("HTTP/1.1 103 Early Hints\r\n\r\n").repeated(17), false,
         S::Failed, 103, "", "too many interim answers", false},
        // Broken off by the connection: another try may fare better.
        {"closed within a chunk", ok + "Transfer-Encoding: chunked\r\n\r\n400\r\nonly part", true, S::Failed, 200,
         "", "the connection closed before the last chunk", true},
        {"closed before the last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n", true, S::Failed, 200,
         "", "the connection closed before the last chunk", true},
        {"closed within the length", ok + "Content-Length: 9\r\n\r\nhalf", true, S::Failed, 200, "",
         "the connection closed before the answer was whole", true},
        {"closed within the head", ok + "Content-Ty", true, S::Failed, 200, "",
         "the connection closed before the answer was whole", true},
    };
    for (const Case &c : cases) {
        // 1 << 20 is 1,048,576, more than any case's bytes (the largest is about 70,000), so that
        // pass feeds each answer in one call. The second pass feeds one byte per call, splitting
        // every line ending, header and chunk size across calls.
        for (qsizetype piece : {qsizetype(1) << 20, qsizetype(1)}) {
            // Names the case and the pass, so a failed expectation shows which one failed.
            SCOPED_TRACE(std::string(c.name) + (piece == 1 ? ", byte by byte" : ", whole"));
            const Read got = read(c.bytes, c.close, piece);
            EXPECT_EQ(got.state, c.state);
            EXPECT_EQ(got.status, c.status);
            // Compared as std::string so that a mismatch is printed as readable text.
            EXPECT_EQ(got.error.toStdString(), c.error.toStdString());
            EXPECT_EQ(got.brokenOff, c.brokenOff);
            // For failed cases only state, status, error and brokenOff are compared; whatever body
            // came out before the failure is not checked.
            if (c.state != S::Failed) {
                EXPECT_EQ(got.body.toStdString(), c.body.toStdString());
            }
        }
    }
}
