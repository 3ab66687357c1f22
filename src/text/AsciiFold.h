#pragma once

// Lower-casing ASCII sixteen bytes at a time, for the catalogue's Like and the
// accent fold alike: plain C++, no Qt.

#ifdef __SSE2__
#include <emmintrin.h>

namespace ondiva::text {

// Lower-cases the ASCII letters among sixteen bytes; every other byte stays.
inline __m128i foldAscii16(__m128i block)
{
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(block, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(block, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}

} // namespace ondiva::text
#endif
