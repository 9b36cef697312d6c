// The /proc/net table reader: lines, fields and pieces split exactly as the tables print them.
#include "os/proc_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {
using Rows = std::vector<std::vector<std::string>>;

TEST(ProcTable, RowsAfterTheHeaderSplitAtAnyBlankRun) {
  const struct {
    std::string_view text;
    std::size_t minFields;
    Rows rows;
  } cases[] = {
      {"", 1, {}},
      {"Iface Destination", 1, {}},
      {"h\na b\n", 1, {{"a", "b"}}},
      {"h\na b", 1, {{"a", "b"}}},  // no newline after the last row
      {"h\n  a\t\tb  \r\n\n \t\nc\n", 1, {{"a", "b"}, {"c"}}},
      {"h\na b\nc d e\nf g h i\n", 3, {{"c", "d", "e"}, {"f", "g", "h", "i"}}},
  };
  for (const auto& c : cases) {
    Rows rows;
    forEachProcRow(c.text, c.minFields,
                   [&rows](const std::vector<std::string>& fields) { rows.push_back(fields); });
    EXPECT_EQ(rows, c.rows) << "text: " << c.text;
  }
}

TEST(ProcTable, PiecesEndAtADelimiterLikeGetline) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> pieces;
  } cases[] = {
      {"", {}},
      {"5a", {"5a"}},
      {"5a:0b", {"5a", "0b"}},
      {"5a:0b:", {"5a", "0b"}},  // a delimiter at the end starts no empty piece
      {"5a::0b", {"5a", "", "0b"}},
      {":", {""}},
      {"::", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitProcPieces(c.text, ':'), c.pieces) << "text: " << c.text;
}
}  // namespace
