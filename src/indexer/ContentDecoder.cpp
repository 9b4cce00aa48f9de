#include "indexer/ContentDecoder.h"

#include "settings/SettingsStore.h"

#include <utility>
#include <QList>
#include <zlib.h>

namespace quill {

namespace {
constexpr int OutPiece = 64 * 1024;

// A zlib stream starts with a header whose check bits make it a multiple of 31; servers that
// say "deflate" send either that or the raw stream.
bool looksLikeZlib(const QByteArray &bytes) {
    if (bytes.size() < 2) return false;
    const int cmf = uchar(bytes[0]), flg = uchar(bytes[1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

bool isGzipMember(const QByteArray &bytes) {
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1F && uchar(bytes[1]) == 0x8B;
}
}  // namespace

struct ContentDecoder::Stage {
    bool gzip = false;
    bool started = false;  // inflateInit done
    bool ended = false;    // a whole stream was read
    bool ignoreRest = false;
    QByteArray head;       // bytes kept back until what follows shows what they are
    z_stream z{};

    ~Stage() {
        if (started) inflateEnd(&z);
    }
};

ContentDecoder::ContentDecoder(const QByteArray &contentEncoding, qint64 maxBytes) : maxBytes_(maxBytes) {
    // Listed in the order they were applied; undone from the last.
    const QList<QByteArray> names = contentEncoding.toLower().split(',');
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QByteArray name = it->trimmed();
        if (name.isEmpty() || name == "identity") continue;
        if (name != "gzip" && name != "x-gzip" && name != "deflate") {
            fail(QStringLiteral("content encoding \"%1\" is not supported").arg(QString::fromLatin1(name)));
            return;
        }
        auto stage = std::make_unique<Stage>();
        stage->gzip = name != "deflate";
        stages_.push_back(std::move(stage));
    }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::fail(const QString &why) {
    if (error_.isEmpty()) error_ = why;
    return false;
}

bool ContentDecoder::feed(const QByteArray &piece, QByteArray *out) {
    if (failed()) return false;
    if (piece.isEmpty()) return true;
    return run(0, piece, out);
}

bool ContentDecoder::run(int index, const QByteArray &in, QByteArray *out) {
    if (index == int(stages_.size())) {
        if (decoded_ + in.size() > maxBytes_) {
            return fail(QStringLiteral("larger than %1").arg(userSettings::SizeLimitText(maxBytes_)));
        }
        decoded_ += in.size();
        out->append(in);
        return true;
    }
    Stage &s = *stages_[index];
    if (s.ignoreRest) return true;
    // Bytes held back from the last piece come first.
    QByteArray input = s.head.isEmpty() ? in : s.head + in;
    s.head.clear();
    if (!s.started) {
        // The form of a deflate stream shows in its first two bytes.
        if (!s.gzip && input.size() < 2) {
            s.head = input;
            return true;
        }
        const int windowBits = s.gzip ? 15 + 16 : (looksLikeZlib(input) ? 15 : -15);
        if (inflateInit2(&s.z, windowBits) != Z_OK) return fail(QStringLiteral("compressed body cannot be read"));
        s.started = true;
    }
    QByteArray buffer(OutPiece, Qt::Uninitialized);
    // Inflates until the input is used up and no output is held back; false on an error.
    const auto inflateSome = [&]() -> int {
        s.z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        s.z.avail_out = OutPiece;
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            fail(QStringLiteral("compressed body is damaged"));
            return -1;
        }
        const int produced = OutPiece - int(s.z.avail_out);
        if (produced > 0 && !run(index + 1, QByteArray(buffer.constData(), produced), out)) return -1;
        if (rc == Z_STREAM_END) s.ended = true;
        return produced;
    };
    s.z.next_in = reinterpret_cast<Bytef *>(input.data());
    s.z.avail_in = uInt(input.size());
    while (s.z.avail_in > 0) {
        if (s.ended) {
            // After a whole stream only another gzip member is read, known by its first two
            // bytes; anything else is left unread, as browsers do.
            const QByteArray rest(reinterpret_cast<const char *>(s.z.next_in), qsizetype(s.z.avail_in));
            if (s.gzip && rest.size() == 1 && uchar(rest[0]) == 0x1F) {
                s.head = rest;
                return true;
            }
            if (!s.gzip || !isGzipMember(rest)) {
                s.ignoreRest = true;
                return true;
            }
            inflateReset(&s.z);
            s.ended = false;
        }
        const int produced = inflateSome();
        if (produced < 0) return false;
        if (produced == 0 && !s.ended && s.z.avail_in > 0 && s.z.avail_out > 0) break;  // no progress
    }
    // Output may still be held back when the input ran out just as the buffer filled.
    while (!s.ended && s.z.avail_out == 0) {
        const int produced = inflateSome();
        if (produced < 0) return false;
        if (produced == 0) break;
    }
    return true;
}

bool ContentDecoder::finish() {
    if (failed()) return false;
    for (const auto &s : stages_) {
        // A body of no bytes at all is an empty body, whatever its encoding says.
        if (!s->started && s->head.isEmpty()) continue;
        if (!s->ended && !s->ignoreRest) return fail(QStringLiteral("compressed body is cut short"));
    }
    return true;
}

}  // namespace quill
