#include "generator/PageWrite.h"

#include "generator/JsBuilder.h"
#include "settings/PathRoutines.h"
#include "settings/TextRoutines.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quill::script {

namespace {

// The script line of the page numbered n in the page arrays, as UTF-8, appended to `out`.
void appendPageLineUtf8(QByteArray &out, const QByteArray &arrayName, bool lineBreaks, int n,
                        const IndexTable::Record &record) {
    out += arrayName;
    char number[16] = {'['};
    const char *numberEnd = std::to_chars(number + 1, number + sizeof number, n).ptr;
    out.append(number, numberEnd - number);
    out += QByteArrayView("]=new Array(\"");
    AppendUtf8(out, StoredLinkOf(paths::SafeResultLink(record[IndexTable::Url])));
    out += QByteArrayView("\",\"");
    AppendSafeStoredUtf8(out, record[IndexTable::Title]);
    out += QByteArrayView("\",\"");
    AppendSafeStoredUtf8(out, record[IndexTable::Description]);
    out += QByteArrayView("\",\"");
    AppendSafeStoredUtf8(out, record[IndexTable::Content]);
    out += QByteArrayView("\");");
    if (lineBreaks) out += QByteArrayView("\r\n");
}

// The page arrays of a framed build as UTF-8, in pieces of consecutive lines written in order.
// For a large index helper threads make the pieces, at most two per helper ahead of the file,
// while the calling thread writes them and lets events run; a smaller index is made and written
// by the calling thread alone, which is as fast there.
class PageLines {
public:
    PageLines(const PageFrame &frame, QList<IndexTable::Record> pages, std::optional<int> helpers)
        : pages_(std::move(pages)), arrayName_(frame.arrayName.toUtf8()), lineBreaks_(frame.lineBreaks) {
        qsizetype units = 0, pieceUnits = 0;
        int n = 0;
        Piece piece{0, 0, 1};
        for (qsizetype i = 0; i < pages_.size(); ++i) {
            const IndexTable::Record &r = pages_[i];
            if (IndexTable::isRemoved(r)) continue;
            ++n;
            const qsizetype size = r[1].size() + r[2].size() + r[3].size() + r[4].size() + 40;
            units += size;
            pieceUnits += size;
            if (pieceUnits >= kPieceUnits) {
                piece.to = i + 1;
                pieces_.push_back(piece);
                piece = Piece{i + 1, i + 1, n + 1};
                pieceUnits = 0;
            }
        }
        piece.to = pages_.size();
        if (piece.to > piece.from) pieces_.push_back(piece);
        const int wanted = helpers.value_or(
            units >= kHelpedUnits ? qMin(QThread::idealThreadCount() - 1, kMostHelpers) : 0);
        helpers_ = int(std::clamp<qsizetype>(wanted, 0, qMax<qsizetype>(0, qsizetype(pieces_.size()) - 1)));
    }

    // Writes every line; false when a write fails. What a helper threw is thrown here.
    bool write(QIODevice &file) {
        slots_.resize(2 * qMax(helpers_, 1));
        std::vector<std::thread> threads;
        for (int t = 0; t < helpers_; ++t) {
            try {
                threads.emplace_back(&PageLines::help, this);
            } catch (const std::system_error &) {
                break;  // fewer helpers, or none
            }
        }
        if (threads.empty()) return writeAlone(file);
        bool ok = false;
        try {
            ok = writeMade(file);
        } catch (...) {
            stopHelpers(threads);
            throw;
        }
        stopHelpers(threads);
        if (failure_) std::rethrow_exception(failure_);
        return ok;
    }

private:
    static constexpr qsizetype kPieceUnits = 256 * 1024;
    // Below some 16 million characters helpers cost about what they save.
    static constexpr qsizetype kHelpedUnits = qsizetype(16) << 20;
    static constexpr int kMostHelpers = 2;

    struct Piece {
        qsizetype from, to;  // records [from, to)
        int first;           // the number of its first line
    };
    struct Slot {
        QByteArray bytes;
        std::size_t made = 0;  // 1 + the index of the piece in bytes; 0 for none
    };

    void make(QByteArray &bytes, const Piece &piece) const {
        bytes.resize(0);
        int n = piece.first;
        for (qsizetype i = piece.from; i < piece.to; ++i) {
            const IndexTable::Record &record = pages_[i];
            if (!IndexTable::isRemoved(record)) appendPageLineUtf8(bytes, arrayName_, lineBreaks_, n++, record);
        }
    }

    bool writeAlone(QIODevice &file) {
        QByteArray bytes;
        for (const Piece &piece : pieces_) {
            make(bytes, piece);
            if (file.write(bytes) != bytes.size()) return false;
            pumpEvents();
        }
        return true;
    }

    // A helper thread: takes the next piece, waits until its slot has been written, makes it.
    void help() {
        try {
            for (std::size_t i = next_++; i < pieces_.size(); i = next_++) {
                Slot &slot = slots_[i % slots_.size()];
                {
                    std::unique_lock lock(mutex_);
                    freed_.wait(lock, [&] { return stop_ || i < written_ + slots_.size(); });
                    if (stop_) return;
                }
                make(slot.bytes, pieces_[i]);
                {
                    std::lock_guard lock(mutex_);
                    slot.made = i + 1;
                }
                made_.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            stop_ = true;
            made_.notify_one();
            freed_.notify_all();
        }
    }

    // The calling thread: writes the pieces in order as they are made; events run after each
    // piece and while one is awaited.
    bool writeMade(QIODevice &file) {
        using namespace std::chrono_literals;
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            Slot &slot = slots_[i % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                while (!stop_ && slot.made != i + 1) {
                    if (made_.wait_for(lock, 20ms) == std::cv_status::timeout) {
                        lock.unlock();
                        pumpEvents();
                        lock.lock();
                    }
                }
                if (stop_) return false;  // a helper failed
            }
            if (file.write(slot.bytes) != slot.bytes.size()) return false;
            {
                std::lock_guard lock(mutex_);
                written_ = i + 1;
            }
            freed_.notify_all();
            pumpEvents();
        }
        return true;
    }

    void stopHelpers(std::vector<std::thread> &threads) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        freed_.notify_all();
        for (std::thread &t : threads) t.join();
    }

    const QList<IndexTable::Record> pages_;
    const QByteArray arrayName_;
    const bool lineBreaks_;
    std::vector<Piece> pieces_;
    int helpers_ = 0;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};  // the next piece a helper takes
    std::mutex mutex_;                  // guards what follows and every slot's `made`
    std::condition_variable made_, freed_;
    std::size_t written_ = 0;  // pieces written to the file
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

bool WritePageArrays(QIODevice &file, const PageFrame &frame, QList<IndexTable::Record> pages,
                     std::optional<int> helpers) {
    PageLines lines(frame, std::move(pages), helpers);
    return lines.write(file);
}

ContentCutSizes::ContentCutSizes(const QList<IndexTable::Record> &pages) {
    QByteArray bytes;
    for (const IndexTable::Record &record : pages) {
        if (IndexTable::isRemoved(record)) continue;
        const StoredText &content = record[IndexTable::Content];
        if (content.isEmpty()) continue;
        bytes.resize(0);
        AppendSafeStoredUtf8(bytes, content);
        contents_.append({content, bytes.size()});
        longest_ = qMax(longest_, content.size());
    }
}

qint64 ContentCutSizes::savedAt(qsizetype limit) const {
    qint64 saved = 0;
    QByteArray bytes;
    for (const Content &c : contents_) {
        if (c.text.size() <= limit) continue;
        // The cut reads no further than two units past the limit: only those are taken.
        QString kept = c.text.visit([&](auto view) { return view.left(limit + 2).toString(); });
        text::TruncateAtCharacter(kept, limit);
        bytes.resize(0);
        AppendSafeStoredUtf8(bytes, kept);
        saved += c.bytes - bytes.size();
    }
    return saved;
}

}  // namespace quill::script
