// The decoder of compressed HTTP bodies, fed in pieces of every size.
#include <gtest/gtest.h>

#include "indexer/ContentDecoder.h"

#include <zlib.h>

using namespace quill;

namespace {

// windowBits as zlib takes them: 31 gzip, 15 zlib, -15 raw deflate.
QByteArray compressed(const QByteArray &data, int windowBits) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Decodes body fed in pieces of `step` bytes; the error text, or "" and the decoded bytes.
QString decode(const QByteArray &encoding, const QByteArray &body, int step, qint64 limit, QByteArray *out) {
    ContentDecoder d(encoding, limit);
    for (qsizetype i = 0; i < body.size() && !d.failed(); i += step) d.feed(body.mid(i, step), out);
    d.finish();
    return d.error();
}

}  // namespace

TEST(ContentDecoder, EveryEncodingInAnyPieces) {
    QByteArray text;
    for (int i = 0; i < 5000; ++i) text += "line " + QByteArray::number(i) + " of the page\n";
    const struct {
        const char *encoding;
        QByteArray body;
    } cases[] = {
        {"", text},
        {"identity", text},
        {"gzip", compressed(text, 31)},
        {"X-GZIP", compressed(text, 31)},
        {"deflate", compressed(text, 15)},
        {"deflate", compressed(text, -15)},
        {"gzip, deflate", compressed(compressed(text, 31), 15)},
        // As many codings as may be stacked, undone in turn, raw and zlib deflate among them.
        {"gzip, deflate, x-gzip, deflate, gzip",
         compressed(compressed(compressed(compressed(compressed(text, 31), 15), 31), -15), 31)},
        // Two gzip members one after the other make one body.
        {"gzip", compressed(text.left(1000), 31) + compressed(text.mid(1000), 31)},
    };
    for (const auto &c : cases) {
        for (int step : {1, 2, 7, 4096, int(c.body.size())}) {
            SCOPED_TRACE(std::string(c.encoding) + " in pieces of " + std::to_string(step));
            QByteArray out;
            EXPECT_EQ(decode(c.encoding, c.body, step, text.size(), &out), QString());
            EXPECT_EQ(out, text);
        }
    }
}

TEST(ContentDecoder, FailuresAndTheLimit) {
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    const QByteArray gz = compressed("some page text", 31);
    const QByteArray manyNames = QByteArray("gzip, ").repeated(12000).chopped(2);
    const struct {
        const char *encoding;
        QByteArray body;
        qint64 limit;
        const char *error;
    } cases[] = {
        {"gzip", compressed(zeros, 31), 1024 * 1024, "larger than 1 MB"},
        {"gzip", compressed(zeros, 31), zeros.size(), ""},
        {"", QByteArray(1001, 'x'), 1000, "larger than 1000 bytes"},
        {"gzip", "plain text said to be gzip", 1000, "compressed body is damaged"},
        {"deflate", "plain text said to be deflate", 1000, "compressed body is damaged"},
        {"gzip", gz.left(gz.size() - 4), 1000, "compressed body is cut short"},
        {"deflate", "x", 1000, "compressed body is cut short"},
        {"compress", "whatever", 1000, "content encoding \"compress\" is not supported"},
        {"gzip, br", "whatever", 1000, "content encoding \"br\" is not supported"},
        // More than five codings named are refused before any is undone, identity counted.
        {"gzip, gzip, gzip, gzip, gzip, gzip", compressed(gz, 31), 1000, "too many content encodings"},
        {"identity, gzip, gzip, gzip, gzip, gzip", gz, 1000, "too many content encodings"},
        {manyNames.constData(), gz, 1000, "too many content encodings"},
        // An empty body is empty, whatever it says it is.
        {"gzip", "", 1000, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.error);
        QByteArray out;
        EXPECT_EQ(decode(c.encoding, c.body, 4096, c.limit, &out), QString::fromLatin1(c.error));
        EXPECT_LE(out.size(), c.limit);
    }
}
