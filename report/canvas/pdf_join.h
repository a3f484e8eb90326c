// Content of our own joined to the one-page PDF file cairo wrote.
#pragma once

#include <string>
#include <vector>

// The join of streams stream objects to file, planned before they are made,
// so that they can be written as they come: head, then each stream object
// numbered from first on (pdf_stream_start, its deflated bytes,
// pdf_stream_end), then the tail.
struct pdf_join {
    std::string head;             // cairo's objects, its page's /Contents naming ours
    size_t first = 0;             // the number of our first stream object
    std::vector<size_t> offsets;  // of cairo's objects in head, 0 for object 0
    std::string trailer;          // cairo's trailer dictionary
};
// False when file is not a file of one page as cairo writes them.
bool pdf_plan_join(const std::string& file, size_t streams, pdf_join& join);
std::string pdf_stream_start(size_t n, size_t length);
inline constexpr char pdf_stream_end[] = "\nendstream\nendobj\n";
// The cross-reference table and the trailer, given where each of our stream
// objects starts and where the table does.
std::string pdf_join_tail(const pdf_join& join, const std::vector<size_t>& stream_offsets,
                          size_t table_at);

// All in memory: puts the deflated content streams before the page's own, in their order:
// each becomes a stream object, the page's /Contents an array of them and
// then cairo's stream, and the cross-reference table is written again, so
// that the file stays a single revision. False, the file left as it was,
// when it is not a file of one page as cairo writes them.
bool pdf_contents_first(std::string& file, const std::vector<std::string>& deflated);
