// The /proc/net table reader shared by the neighbour and route tables.
#include "os/proc_table.h"

#include <charconv>

// Plain string splitting rather than string streams: a stream brings libstdc++'s locale facets into
// every program that links this layer, several hundred KB of the Windows programs, which never read
// these tables at all.
std::vector<std::string_view> splitProcPieces(std::string_view text, char delimiter) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const std::size_t end = text.find(delimiter);
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return pieces;
}

void forEachProcRow(std::string_view text, std::size_t minFields,
                    const std::function<void(const std::vector<std::string>& fields)>& row) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::vector<std::string_view> lines = splitProcPieces(text, '\n');
  for (std::size_t i = 1; i < lines.size(); ++i) {  // lines[0] is the header
    const std::string_view line = lines[i];
    std::vector<std::string> fields;
    for (std::size_t at = line.find_first_not_of(blanks); at != std::string_view::npos;) {
      const std::size_t end = line.find_first_of(blanks, at);
      fields.emplace_back(line.substr(at, end - at));
      at = line.find_first_not_of(blanks, end);
    }
    if (fields.size() >= minFields) row(fields);
  }
}

bool parseProcHex(std::string_view text, std::uint32_t& out) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}
