#include "app/records/block_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/records/records.h"
#include "app/records/scanner.h"
#include "app/records/short_record.h"

namespace {

// Whether a byte separates tokens (a blank, a line end, Ctrl-Z), in
// comparisons rather than the table, so that the counting loop below runs
// on many bytes at once.
constexpr bool separates(unsigned char c) { return c == ' ' || c - 9u <= 4u || c == 26; }

static_assert([] {
    for (int c = 0; c < 256; ++c)
        if (separates(static_cast<unsigned char>(c)) != (byte_classes.of[c] != token_byte))
            return false;
    return true;
}());

// The plain count, byte by byte; also where the bytes are too few for a
// stride of sixteen.
// The counts of a block's first byte: a token starts there unless one runs
// on from the block before.
scan_counts first_byte_counts(unsigned char first, bool after_token) {
    scan_counts counts;
    counts.tokens = !separates(first) && !after_token;
    counts.lines = first == '\n';
    counts.ctrl_z = first == 26;
    return counts;
}

void count_bytes(const unsigned char* bytes, size_t from, size_t to, scan_counts& counts) {
    for (size_t i = from; i < to; ++i) {
        counts.tokens += !separates(bytes[i]) && separates(bytes[i - 1]);
        counts.lines += bytes[i] == '\n';
        counts.ctrl_z |= bytes[i] == 26;
    }
}

// The end of the token at p, or nullptr where it may run on past end or a
// Ctrl-Z ends it.
const char* token_end(const char* p, const char* end) {
    while (p < end && class_of(*p) == token_byte) ++p;
    if (p == end || class_of(*p) == ctrl_z_byte) return nullptr;
    return p;
}

// The next token from p, its line ends added to *lines; nullptr at a Ctrl-Z
// or end.
const char* next_token(const char* p, const char* end, long* lines) {
    p = skip_blanks(p, lines);
    return p < end && class_of(*p) == token_byte ? p : nullptr;
}

// A value token at p, as scan_float reads it: its end, or nullptr.
const char* value_at(const char* p, const char* end, float* value) {
    const char* stop = token_end(p, end);
    if (stop == nullptr) return nullptr;
    const char* quick = quick_number(p, value);
    if (quick == stop) return stop;
    return scan_text_float(p, stop, value) ? stop : nullptr;
}

}  // namespace

scan_counts scan_count(const char* p, size_t size, bool after_token) {
    if (size == 0) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    scan_counts counts = first_byte_counts(bytes[0], after_token);
    size_t i = 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the counting pass over every block of a large
    // file runs at 4.0 GB/s against the plain loop's 0.7 (bench/micro_scanner.cpp:
    // bm_scan_count against bm_scan_count_plain).
    const __m128i blank = _mm_set1_epi8(' '), line_end = _mm_set1_epi8('\n');
    const __m128i ctrl_z = _mm_set1_epi8(26), tab = _mm_set1_epi8(9), four = _mm_set1_epi8(4);
    const auto separator_mask = [&](__m128i v) {
        const __m128i from_tab = _mm_sub_epi8(v, tab);  // 9..13 become 0..4
        const __m128i in_range = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, four), from_tab);
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, ctrl_z)),
                            in_range);
    };
    // Per byte lane counts, added up before a lane can pass 255.
    const __m128i zero = _mm_setzero_si128();
    const auto lane_sum = [&](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        return _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    };
    __m128i any_ctrl_z = zero;
    while (i + 16 <= size) {
        __m128i starts = zero, ends = zero;
        for (int n = 0; n < 255 && i + 16 <= size; ++n, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i - 1));
            // Each comparison is all ones where it holds: subtracting counts one.
            starts =
                _mm_sub_epi8(starts, _mm_andnot_si128(separator_mask(v), separator_mask(before)));
            ends = _mm_sub_epi8(ends, _mm_cmpeq_epi8(v, line_end));
            any_ctrl_z = _mm_or_si128(any_ctrl_z, _mm_cmpeq_epi8(v, ctrl_z));
        }
        counts.tokens += lane_sum(starts);
        counts.lines += lane_sum(ends);
    }
    counts.ctrl_z |= _mm_movemask_epi8(any_ctrl_z) != 0;
#endif
    count_bytes(bytes, i, size, counts);
    return counts;
}

scan_counts scan_count_plain(const char* p, size_t size, bool after_token) {
    if (size == 0) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    scan_counts counts = first_byte_counts(bytes[0], after_token);
    count_bytes(bytes, 1, size, counts);
    return counts;
}

bool scan_is_token_byte(char c) { return class_of(c) == token_byte; }

const char* scan_token_start(const char* p, const char* end, bool after_token, int64_t n,
                             long* lines) {
    bool in_token = after_token;
    for (; p < end; ++p) {
        const unsigned char c = class_of(*p);
        if (c == token_byte) {
            if (!in_token && n-- == 0) return p;
            in_token = true;
        } else {
            *lines += c == line_end_byte;
            in_token = false;
        }
    }
    return end;
}

const char* scan_short_record(const char* p, long* lines, long* token_line, int32_t* code, float* x,
                              float* t) {
    const char* t_start;
    p = short_record(p, lines, code, x, t, &t_start);
    if (p == nullptr || class_of(*p) == ctrl_z_byte) return nullptr;
    *token_line = *lines;
    return skip_blanks(p, lines);
}

const char* scan_record(const char* p, const char* end, long* lines, long* token_line,
                        int32_t* code, float* x, float* t) {
    const char* stop = token_end(p, end);
    if (stop == nullptr || !scan_text_code(p, stop, code) || *code == END_OF_DATA) return nullptr;
    p = next_token(stop, end, lines);
    if (p == nullptr || (p = value_at(p, end, x)) == nullptr) return nullptr;
    p = next_token(p, end, lines);
    if (p == nullptr) return nullptr;
    *token_line = *lines;
    if ((p = value_at(p, end, t)) == nullptr) return nullptr;
    return skip_blanks(p, lines);
}
