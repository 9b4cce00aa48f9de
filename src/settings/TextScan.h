// Scanning UTF-16 text for the next character of a small set, eight characters at a time where
// the processor allows: the page parser and the index text pass spend most of their time
// passing over runs of characters they only copy or skip.
#pragma once

#include <QChar>
#include <QtGlobal>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill::textScan {

// The position of the first character at or after p (and before n) that is one of `stops` or,
// with `blanks`, below code 33; n when there is none.
template <bool blanks, std::size_t K>
inline qsizetype findAny(const QChar *s, qsizetype p, qsizetype n, const char16_t (&stops)[K]) {
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(32);
    const __m128i zero = _mm_setzero_si128();
    __m128i wanted[K];
    for (std::size_t k = 0; k < K; ++k) wanted[k] = _mm_set1_epi16(short(stops[k]));
    for (; p + 8 <= n; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        // Unsigned: a character of code 33 or more leaves something after 32 is taken away.
        __m128i hit = blanks ? _mm_cmpeq_epi16(_mm_subs_epu16(v, below), zero) : zero;
        for (std::size_t k = 0; k < K; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, wanted[k]));
        if (const int bits = _mm_movemask_epi8(hit)) return p + (__builtin_ctz(unsigned(bits)) >> 1);
    }
#endif
    for (; p < n; ++p) {
        const char16_t c = s[p].unicode();
        if (blanks && c < 33) return p;
        for (std::size_t k = 0; k < K; ++k)
            if (c == stops[k]) return p;
    }
    return n;
}

// Where blanks collapse to one space, the end of the run of characters from p on that are copied
// as they are: the first character at or after p (and before n) that is one of `stops`, a blank
// other than a space, or a space followed by a blank or the end; n when there is none. A space at
// p right after a blank (`afterBlank`) ends the run at once. Words and the single spaces between
// them are one run, not a run each.
template <std::size_t K>
inline qsizetype findCollapsedRunEnd(const QChar *s, qsizetype p, qsizetype n, const char16_t (&stops)[K],
                                     bool afterBlank) {
    if (afterBlank && p < n && s[p].unicode() == u' ') return p;
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi16(31);
    const __m128i space = _mm_set1_epi16(32);
    const __m128i zero = _mm_setzero_si128();
    __m128i wanted[K];
    for (std::size_t k = 0; k < K; ++k) wanted[k] = _mm_set1_epi16(short(stops[k]));
    for (; p + 9 <= n; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + p + 1));
        // Unsigned: below 32, nothing is left after 31 is taken away; below 33, after 32.
        __m128i hit = _mm_cmpeq_epi16(_mm_subs_epu16(v, belowSpace), zero);
        const __m128i blankNext = _mm_cmpeq_epi16(_mm_subs_epu16(next, space), zero);
        hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi16(v, space), blankNext));
        for (std::size_t k = 0; k < K; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, wanted[k]));
        if (const int bits = _mm_movemask_epi8(hit)) return p + (__builtin_ctz(unsigned(bits)) >> 1);
    }
#endif
    for (; p < n; ++p) {
        const char16_t c = s[p].unicode();
        if (c < 32) return p;
        if (c == u' ' && (p + 1 == n || s[p + 1].unicode() < 33)) return p;
        for (std::size_t k = 0; k < K; ++k)
            if (c == stops[k]) return p;
    }
    return n;
}

// Copies count characters from `from` to `to`, every character below code 33 as a space.
inline void copyBlanked(const QChar *from, qsizetype count, QChar *to) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(32);
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi16(32);
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        const __m128i blank = _mm_cmpeq_epi16(_mm_subs_epu16(v, below), zero);
        const __m128i out = _mm_or_si128(_mm_andnot_si128(blank, v), _mm_and_si128(blank, space));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), out);
    }
#endif
    for (; i < count; ++i) to[i] = from[i].unicode() < 33 ? QChar(u' ') : from[i];
}

}  // namespace quill::textScan
