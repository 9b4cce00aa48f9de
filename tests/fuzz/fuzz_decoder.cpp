// Fuzz target: an HTTP body undone as a fetch undoes it, arriving in pieces, under the
// Content-Encoding and the size limit the input's first bytes pick, up to five codings stacked
// and lists of more. Besides what the sanitizers catch, it checks that the decoded bytes never
// pass the limit, that a failure is final and says why, that more than five codings are refused
// before a byte is decoded, and (in its second form) that a body compressed here from the input
// decodes to exactly the input, or fails as larger than the limit.
//
// Input: byte 0 picks the encoding, byte 1 the size of the pieces, byte 2 the form (bit 0: the
// rest is compressed here first; bit 1: "deflate" as a raw stream instead of zlib's) and the
// limit; the rest is the body.
#include "FuzzSupport.h"
#include "indexer/ContentDecoder.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

using namespace quill;

namespace {

const char *const kEncodings[] = {"", "identity", "gzip", "x-gzip", "deflate", "gzip, gzip", "deflate, gzip",
                                  "gzip,deflate", "GZIP", "br", "gzip, identity", "deflate, deflate",
                                  "gzip, deflate, x-gzip, deflate, gzip", "gzip, gzip, gzip, gzip, gzip, gzip",
                                  "identity, gzip, deflate, gzip, gzip, gzip", ", gzip,, deflate , gzip,, gzip,gzip,"};
constexpr int kMaxCodings = 5;

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "fuzz_decoder: %s\n", what);
    std::abort();
}

// One layer of compression: gzip, zlib or a raw deflate stream.
QByteArray compressed(const QByteArray &in, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        broken("deflateInit2 failed");
    QByteArray out(qsizetype(deflateBound(&z, uLong(in.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) broken("deflate did not finish");
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const QByteArray encoding(kEncodings[data[0] % std::size(kEncodings)]);
    const qsizetype pieceSize = 1 + data[1] * 67;
    const bool compressHere = data[2] & 1;
    const bool rawDeflate = data[2] & 2;
    const qint64 limit = 256 + qint64(data[2] >> 2) * 1024;  // 256 bytes to about 64 KB
    const QByteArray input(reinterpret_cast<const char *>(data) + 3, qsizetype(size - 3));

    // The encodings are listed in the order they were applied.
    QByteArray body = input;
    bool known = true;
    int named = 0;
    for (const QByteArray &name : encoding.split(',')) named += !name.trimmed().isEmpty();
    if (compressHere) {
        for (const QByteArray &name : encoding.toLower().split(',')) {
            const QByteArray n = name.trimmed();
            if (n == "gzip" || n == "x-gzip") body = compressed(body, 15 + 16);
            else if (n == "deflate") body = compressed(body, rawDeflate ? -15 : 15);
            else if (!n.isEmpty() && n != "identity") known = false;
        }
    }

    ContentDecoder decoder(encoding, limit);
    QByteArray out;
    bool ok = !decoder.failed();
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        const bool fed = decoder.feed(body.mid(at, pieceSize), &out);
        if (!ok && fed) broken("a failed decoder took more input");
        ok = ok && fed;
        if (out.size() > limit) broken("decoded bytes passed the limit");
    }
    const bool finished = decoder.finish();
    if (!ok && finished) broken("a failed decoder finished well");
    if (!finished && decoder.error().isEmpty()) broken("a failure without its reason");
    if (decoder.failed() != !finished) broken("failed() disagrees with finish()");
    if (named > kMaxCodings && (finished || decoder.error() != QLatin1String("too many content encodings") || !out.isEmpty()))
        broken("more than five codings were not refused at once");
    if (named > kMaxCodings) return 0;

    if (compressHere && known) {
        if (input.size() <= limit) {
            if (!finished) broken("a body compressed here did not decode");
            if (out != input) broken("a body compressed here decoded to other bytes");
        } else if (finished) {
            broken("a body larger than the limit decoded");
        }
    }
    return 0;
}
