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
bool looksLikeZlib(QByteArrayView bytes) {
    if (bytes.size() < 2) return false;
    const int cmf = uchar(bytes[0]), flg = uchar(bytes[1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

bool isGzipMember(QByteArrayView bytes) {
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1F && uchar(bytes[1]) == 0x8B;
}
}  // namespace

struct ContentDecoder::Stage {
    bool gzip = false;
    bool started = false;        // inflateInit done
    bool ended = false;          // a whole stream was read
    bool ignoreRest = false;
    bool mayHoldOutput = false;  // the last inflate filled its buffer: zlib may hold back more
    QByteArray input;            // bytes given to this stage; those from `read` on are not read yet
    qsizetype read = 0;
    z_stream z{};

    QByteArrayView unread() const { return QByteArrayView(input).sliced(read); }
    void give(QByteArrayView bytes) {
        if (ignoreRest) return;
        if (read > 0) {
            input.remove(0, read);
            read = 0;
        }
        input.append(bytes);
    }
    void dropInput() {
        input.clear();
        read = 0;
    }
    ~Stage() {
        if (started) inflateEnd(&z);
    }
};

ContentDecoder::ContentDecoder(const QByteArray &contentEncoding, qint64 maxBytes) : maxBytes_(maxBytes) {
    // Listed in the order they were applied; undone from the last.
    const QList<QByteArray> names = contentEncoding.toLower().split(',');
    qsizetype named = 0;
    for (const QByteArray &name : names) named += !name.trimmed().isEmpty();
    if (named > MaxCodings) {
        fail(QStringLiteral("too many content encodings"));
        return;
    }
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
    if (stages_.empty()) return deliver(piece, out);
    stages_.front()->give(piece);
    return drain(out);
}

bool ContentDecoder::deliver(QByteArrayView bytes, QByteArray *out) {
    if (decoded_ + bytes.size() > maxBytes_)
        return fail(QStringLiteral("larger than %1").arg(userSettings::SizeLimitText(maxBytes_)));
    decoded_ += bytes.size();
    out->append(bytes);
    return true;
}

bool ContentDecoder::drain(QByteArray *out) {
    QByteArray buffer(OutPiece, Qt::Uninitialized);
    for (;;) {
        Step moved = Step::Idle;
        for (int i = int(stages_.size()) - 1; i >= 0 && moved == Step::Idle; --i) moved = step(i, buffer, out);
        if (moved == Step::Failed) return false;
        if (moved == Step::Idle) return true;
    }
}

ContentDecoder::Step ContentDecoder::step(int index, QByteArray &buffer, QByteArray *out) {
    Stage &s = *stages_[index];
    if (s.ignoreRest) return Step::Idle;
    const QByteArrayView rest = s.unread();
    if (!s.started) {
        // The form of a deflate stream shows in its first two bytes.
        if (rest.isEmpty() || (!s.gzip && rest.size() < 2)) return Step::Idle;
        const int windowBits = s.gzip ? 15 + 16 : (looksLikeZlib(rest) ? 15 : -15);
        if (inflateInit2(&s.z, windowBits) != Z_OK) {
            fail(QStringLiteral("compressed body cannot be read"));
            return Step::Failed;
        }
        s.started = true;
    }
    if (s.ended) {
        // After a whole stream only another gzip member is read, known by its first two bytes;
        // anything else is left unread, as browsers do.
        if (rest.isEmpty() || (s.gzip && rest.size() == 1 && uchar(rest[0]) == 0x1F)) return Step::Idle;
        if (!s.gzip || !isGzipMember(rest)) {
            s.ignoreRest = true;
            s.dropInput();
            return Step::Idle;
        }
        inflateReset(&s.z);
        s.ended = false;
    }
    // Output may still be held back when the input ran out just as the buffer filled.
    if (rest.isEmpty() && !s.mayHoldOutput) return Step::Idle;
    s.z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(rest.data()));
    s.z.avail_in = uInt(rest.size());
    s.z.next_out = reinterpret_cast<Bytef *>(buffer.data());
    s.z.avail_out = OutPiece;
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        fail(QStringLiteral("compressed body is damaged"));
        return Step::Failed;
    }
    const qsizetype consumed = rest.size() - qsizetype(s.z.avail_in);
    const int produced = OutPiece - int(s.z.avail_out);
    s.read += consumed;
    if (s.read == s.input.size()) s.dropInput();
    s.mayHoldOutput = s.z.avail_out == 0 && rc != Z_STREAM_END;
    if (rc == Z_STREAM_END) s.ended = true;
    if (produced > 0) {
        const QByteArrayView made(buffer.constData(), produced);
        if (index + 1 == int(stages_.size())) {
            if (!deliver(made, out)) return Step::Failed;
        } else {
            stages_[index + 1]->give(made);
        }
    }
    if (consumed > 0 || produced > 0 || rc == Z_STREAM_END) return Step::Moved;
    if (!rest.isEmpty()) {
        // zlib took nothing and gave nothing with input and room for output: no sound stream.
        fail(QStringLiteral("compressed body is damaged"));
        return Step::Failed;
    }
    return Step::Idle;
}

bool ContentDecoder::finish() {
    if (failed()) return false;
    for (const auto &s : stages_) {
        // A body of no bytes at all is an empty body, whatever its encoding says.
        if (!s->started && s->unread().isEmpty()) continue;
        if (!s->ended && !s->ignoreRest) return fail(QStringLiteral("compressed body is cut short"));
    }
    return true;
}

}  // namespace quill
