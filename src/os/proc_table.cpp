// The /proc/net table reader shared by the neighbour and route tables.
#include "os/proc_table.h"

#include <charconv>
#include <sstream>

void forEachProcRow(std::string_view text, std::size_t minFields,
                    const std::function<void(const std::vector<std::string>& fields)>& row) {
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    std::istringstream parts(line);
    std::vector<std::string> fields;
    for (std::string field; parts >> field;) fields.push_back(std::move(field));
    if (fields.size() >= minFields) row(fields);
  }
}

bool parseProcHex(std::string_view text, std::uint32_t& out) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out, 16);
  return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}
