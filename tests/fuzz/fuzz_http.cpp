// Fuzz target: the bytes of a connection read as an HTTP/1.1 answer, arriving in pieces, the
// connection perhaps closing after them. Besides what the sanitizers catch, it checks that no
// more body, and bytes after the answer's end, come out than went in, that a failure says why
// and is final, and that an answer read whole stays whole.
//
// Input: byte 0 picks the size of the pieces (and, in its top bit, whether the connection
// closes after the bytes); the rest is what the server sent.
#include "FuzzSupport.h"
#include "indexer/HttpAnswerReader.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

using namespace quill;

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "fuzz_http: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const qsizetype piece = (data[0] & 0x7f) + 1;
    const bool close = data[0] & 0x80;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    using State = HttpAnswerReader::State;
    HttpAnswerReader reader;
    qsizetype body = 0;
    for (qsizetype i = 0; i < bytes.size(); i += piece) {
        const State before = reader.state();
        reader.feed(bytes.sliced(i, qMin(piece, bytes.size() - i)));
        body += reader.takeBody().size();
        if ((before == State::Done || before == State::Failed) && reader.state() != before)
            broken("an ended answer changed");
    }
    if (close) {
        const State before = reader.state();
        reader.closed();
        body += reader.takeBody().size();
        if (before == State::Done && reader.state() != State::Done) broken("a whole answer was broken off");
    }
    if (body + reader.bytesAfterEnd() > bytes.size()) broken("more body and bytes after it than bytes");
    if ((reader.state() == State::Failed) == reader.error().isEmpty()) broken("a failure without its reason");
    if (reader.brokenOff() && reader.state() != State::Failed) broken("broken off yet not failed");
    return 0;
}
