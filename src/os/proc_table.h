// Linux's /proc/net tables (arp, route): rows of blank-separated fields under one header line, and
// the hex numbers they print. One reader for both, so the two tables are split and parsed alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of `text` between `delimiter`s, as std::getline reads them: a delimiter at the very end
// ends the last piece instead of starting an empty one, and an empty text has no pieces.
std::vector<std::string_view> splitProcPieces(std::string_view text, char delimiter);

// Calls `row` with the fields of each line after the header; lines with fewer than `minFields`
// fields are passed over.
void forEachProcRow(std::string_view text, std::size_t minFields,
                    const std::function<void(const std::vector<std::string>& fields)>& row);

// A hex number as the tables print it, with or without a leading "0x"; false unless the whole text
// is one that fits in 32 bits.
bool parseProcHex(std::string_view text, std::uint32_t& out);
