#pragma once
// RGB565 words of 24- and 32-bpp pixels with SSSE3 byte shuffles, for the
// loops that convert whole screens. Callers check platform::CpuHasSsse3().
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace vx::commands::detail {

// Four pixels at p (kSrcBytes each; 16 bytes are read) as four words in the
// low half: the bytes of each pixel are shuffled into a 32-bit lane,
// converted as Bgr565 does (0x0001 folded into black), and the lanes packed.
template <unsigned kSrcBytes>
__attribute__((target("ssse3"))) inline __m128i FourTo565(const uint8_t* p) {
  const __m128i lanes = kSrcBytes == 3 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1)
                                       : _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
  const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lanes);
  __m128i w = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xF800)),
                           _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 5), _mm_set1_epi32(0x07E0)),
                                        _mm_and_si128(_mm_srli_epi32(v, 3), _mm_set1_epi32(0x001F))));
  w = _mm_andnot_si128(_mm_cmpeq_epi32(w, _mm_set1_epi32(1)), w);
  // The low word of each lane, in the low half.
  return _mm_shuffle_epi8(w, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
}

}  // namespace vx::commands::detail
#endif
