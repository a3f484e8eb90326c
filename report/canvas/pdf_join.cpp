/*
 * Adds stream objects to a one-page PDF by editing its bytes and rebuilding its cross-reference
 * table, with plain text searches instead of a PDF parser. pdf_plan_join goes from startxref to
 * the table, the trailer, the catalog, the page tree and the page, giving up at the first step
 * that does not match. The tail needs the offset of each stream object, so it can only be made
 * once they are placed; pdf_contents_first runs the whole sequence in memory.
 */
#include "report/canvas/pdf_join.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// The whole number in text after key, past spaces; false where there is
// none.
bool number_after(std::string_view text, std::string_view key, size_t& value,
                  size_t* end = nullptr) {
    // The first occurrence of key counts; an empty key matches at once, so the number is read from
    // the start of text.
    size_t at = text.find(key);
    if (at == std::string_view::npos) return false;
    at += key.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
    const auto [ptr, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || ptr == text.data() + at) return false;
    if (end != nullptr) *end = static_cast<size_t>(ptr - text.data());
    return true;
}

// cairo's cross-reference table: the offset of each object, 0 for object 0.
struct cross_reference {
    std::vector<size_t> offsets;
    size_t at = 0;  // where the table starts
    std::string trailer;
};

bool read_cross_reference(const std::string& file, cross_reference& x) {
    const size_t key = file.rfind("startxref");
    if (key == std::string::npos ||
        !number_after(std::string_view(file).substr(key), "startxref", x.at))
        return false;
    // An offset past the end gives an empty view, which the check below refuses; substr alone
    // would throw.
    std::string_view table = std::string_view(file).substr(std::min(x.at, file.size()));
    size_t count = 0, end = 0;
    if (table.substr(0, 7) != "xref\n0 " || !number_after(table, "xref\n0", count, &end))
        return false;
    table.remove_prefix(end + 1);
    constexpr size_t entry = 20;
    if (count == 0 || table.size() < count * entry) return false;
    x.offsets.assign(count, 0);
    for (size_t i = 1; i < count; ++i) {
        const std::string_view e = table.substr(i * entry, entry);
        // "0000000015 00000 n \n" gives 15. A free entry or another generation fails the whole
        // read; entry 0 is not looked at and its offset stays 0.
        if (e.substr(10, 8) != " 00000 n" || !number_after(e, "", x.offsets[i])) return false;
    }
    table.remove_prefix(count * entry);
    const size_t open = table.find("trailer\n<<"), close = table.find(">>");
    if (open != 0 || close == std::string_view::npos) return false;
    x.trailer = table.substr(8, close + 2 - 8);
    return true;
}

// The text of object n, from "n 0 obj" to "endobj"; empty where it is not
// there.
std::string_view object_text(const std::string& file, const cross_reference& x, size_t n) {
    // A bad reference gives empty text, in which number_after finds nothing, so callers need no
    // check of their own.
    if (n == 0 || n >= x.offsets.size() || x.offsets[n] >= file.size()) return {};
    const std::string start = std::to_string(n) + " 0 obj";
    const std::string_view from = std::string_view(file).substr(x.offsets[n]);
    const size_t end = from.find("endobj");
    if (from.substr(0, start.size()) != start || end == std::string_view::npos) return {};
    return from.substr(0, end + 6);
}

void put_offset(std::string& out, size_t offset) {
    char entry[21];
    // Ten digits and ten fixed characters make the 20 bytes of an entry; the 21st holds the
    // terminator, which is not appended.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out.append(entry, 20);
}

}  // namespace

bool pdf_plan_join(const std::string& file, size_t streams, pdf_join& join) {
    cross_reference x;
    if (!read_cross_reference(file, x)) return false;
    size_t size = 0, root = 0, pages = 0, page = 0, contents = 0, contents_end = 0;
    if (!number_after(x.trailer, "/Size", size) || size != x.offsets.size() ||
        !number_after(x.trailer, "/Root", root) ||
        !number_after(object_text(file, x, root), "/Pages", pages)) {
        return false;
    }
    const std::string_view pages_text = object_text(file, x, pages);
    size_t count = 0;
    if (!number_after(pages_text, "/Count", count) || count != 1 ||
        !number_after(pages_text, "/Kids [", page)) {
        return false;
    }
    const std::string_view page_text = object_text(file, x, page);
    if (!number_after(page_text, "/Contents", contents, &contents_end) ||
        page_text.substr(contents_end, 4) != " 0 R") {
        return false;
    }
    std::string page_object(page_text.substr(0, page_text.find("/Contents")));
    page_object += "/Contents [";
    // With size 8, two streams and contents 4 this gives "/Contents [ 8 0 R 9 0 R 4 0 R ]": ours
    // are painted first, so cairo's drawing lies on top.
    for (size_t i = 0; i < streams; ++i) page_object += " " + std::to_string(size + i) + " 0 R";
    page_object += " " + std::to_string(contents) + " 0 R ]";
    page_object += page_text.substr(contents_end + 4);

    const size_t page_at = x.offsets[page];
    const size_t page_end = page_at + page_text.size();
    // The bytes between page and table are copied below, so the table must come after the page. Up
    // to here join is untouched.
    if (x.at < page_end) return false;
    join.head.assign(file, 0, page_at);
    join.head += page_object;
    join.head.append(file, page_end, x.at - page_end);
    // Unsigned arithmetic: the page object may have grown or shrunk.
    const size_t shift = join.head.size() - x.at;
    join.offsets = std::move(x.offsets);
    for (size_t& o : join.offsets) {
        // Only objects behind the page move. If it shrank by 10 bytes, shift wraps round and
        // adding it takes 10 off.
        if (o > page_at) o += shift;
    }
    join.first = size;
    join.trailer = std::move(x.trailer);
    return true;
}

// The length is that of the deflated bytes alone, without the newline that opens pdf_stream_end.
std::string pdf_stream_start(size_t n, size_t length) {
    return std::to_string(n) + " 0 obj\n<< /Length " + std::to_string(length) +
           "\n   /Filter /FlateDecode\n>>\nstream\n";
}

std::string pdf_join_tail(const pdf_join& join, const std::vector<size_t>& stream_offsets,
                          size_t table_at) {
    const size_t objects = join.offsets.size() + stream_offsets.size();
    std::string out = "xref\n0 " + std::to_string(objects) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < join.offsets.size(); ++i) put_offset(out, join.offsets[i]);
    for (const size_t o : stream_offsets) put_offset(out, o);
    size_t size = 0, size_end = 0;
    number_after(join.trailer, "/Size", size, &size_end);
    const size_t size_at = join.trailer.find("/Size");
    // Only the number after /Size changes, say from 8 to 10 for two streams; the rest of the
    // dictionary is kept. This relies on pdf_plan_join having found /Size.
    out += "trailer\n" + join.trailer.substr(0, size_at) + "/Size " + std::to_string(objects) +
           join.trailer.substr(size_end) + "\nstartxref\n" + std::to_string(table_at) + "\n%%EOF\n";
    return out;
}

bool pdf_contents_first(std::string& file, const std::vector<std::string>& deflated) {
    pdf_join join;
    if (!pdf_plan_join(file, deflated.size(), join)) return false;
    std::string out = std::move(join.head);
    std::vector<size_t> offsets;
    for (size_t i = 0; i < deflated.size(); ++i) {
        // Taken before the object is appended, so it points at its "n 0 obj".
        offsets.push_back(out.size());
        out += pdf_stream_start(join.first + i, deflated[i].size());
        out += deflated[i];
        out += pdf_stream_end;
    }
    const size_t table_at = out.size();
    out += pdf_join_tail(join, offsets, table_at);
    file.swap(out);
    return true;
}
