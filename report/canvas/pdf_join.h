// Content of our own joined to the one-page PDF file cairo wrote.
#pragma once

#include <string>
#include <vector>

// Puts the deflated content streams before the page's own, in their order:
// each becomes a stream object, the page's /Contents an array of them and
// then cairo's stream, and the cross-reference table is written again, so
// that the file stays a single revision. False, the file left as it was,
// when it is not a file of one page as cairo writes them.
bool pdf_contents_first(std::string& file, const std::vector<std::string>& deflated);
