#include "settings/StoredText.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {

// Texts are cut from blocks of this size. (Backing them with huge pages was tried: the faults
// of 2 MB pages cost more system time than they saved.)
constexpr qsizetype kBlockBytes = qsizetype(2) << 20;
// A text larger than this takes storage of its own: a block's end is never wasted on much.
constexpr qsizetype kOwnStorageBytes = kBlockBytes / 16;

// The block this thread cuts its texts from.
struct Block {
    std::shared_ptr<char> storage;
    qsizetype used = kBlockBytes;  // full: the first text makes a block
};
thread_local Block block;

std::shared_ptr<char> newStorage(qsizetype bytes) {
    char *p = static_cast<char *>(std::malloc(size_t(bytes)));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<char>(p, [](char *q) { std::free(q); });
}

// Writes each unit of [from, from + n) as one byte at `to` while all are below 0x100; returns
// how many were written.
qsizetype narrowWhileLatin1(const char16_t *from, qsizetype n, char *to) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; n - i >= 16; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i + 8));
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF00)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n && from[i] < 0x100; ++i) to[i] = char(from[i]);
    return i;
}

}  // namespace

char *StoredText::allocate(qsizetype bytes) {
    if (bytes > kOwnStorageBytes) {
        std::shared_ptr<char> own = newStorage(bytes);
        data_ = own;
        return own.get();
    }
    // Cut on a two-byte boundary, so a wide text's units are aligned.
    const qsizetype at = (block.used + 1) & ~qsizetype(1);
    if (at + bytes > kBlockBytes) {
        block.storage = newStorage(kBlockBytes);
        block.used = 0;
        return allocate(bytes);
    }
    block.used = at + bytes;
    char *p = block.storage.get() + at;
    data_ = std::shared_ptr<const char>(block.storage, p);
    return p;
}

StoredText::StoredText(QLatin1StringView text) : bytes_(text.size()) {
    if (bytes_ > 0) std::memcpy(allocate(bytes_), text.data(), bytes_);
}

void StoredText::assign(QStringView text) {
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    data_.reset();
    bytes_ = 0;
    wide_ = false;
    if (text.isEmpty()) return;
    // Narrowed into room from the block; if a wide character turns up, that room, the block's
    // last cut, is given back and the text kept whole.
    char *narrow = allocate(text.size());
    if (narrowWhileLatin1(units, text.size(), narrow) == text.size()) {
        bytes_ = text.size();
        return;
    }
    if (block.storage && narrow + text.size() == block.storage.get() + block.used)
        block.used = narrow - block.storage.get();
    data_.reset();
    wide_ = true;
    bytes_ = text.size() * 2;
    std::memcpy(allocate(bytes_), units, bytes_);
}

QString StoredText::toString() const {
    return wide_ ? utf16().toString() : QString(latin1());
}

}  // namespace quill
