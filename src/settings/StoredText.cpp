#include "settings/StoredText.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {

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

void StoredText::assign(QStringView text) {
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    // Fresh storage of exactly the text's size: the index keeps its texts for as long as the
    // project lives.
    bytes_ = QByteArray(text.size(), Qt::Uninitialized);
    wide_ = narrowWhileLatin1(units, text.size(), bytes_.data()) < text.size();
    if (wide_) {
        bytes_ = QByteArray(text.size() * 2, Qt::Uninitialized);
        std::memcpy(bytes_.data(), units, text.size() * 2);
    }
}

QString StoredText::toString() const {
    return wide_ ? utf16().toString() : QString(latin1());
}

}  // namespace quill
