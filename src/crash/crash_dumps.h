// The crash dumps the program keeps in its data folder: their names, made from the local time of the
// crash ("EkKullanici-20261217-153000.dmp"), and which of the older ones go.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "os/fixed_text.h"

// The folder never holds more than this many: each start leaves room for one more.
inline constexpr std::size_t kKeptDumps = 5;

inline constexpr std::string_view kDumpNamePrefix = "EkKullanici-";
inline constexpr std::string_view kDumpNameSuffix = ".dmp";
// "EkKullanici-" + YYYYMMDD-HHMMSS + ".dmp"
inline constexpr std::size_t kDumpNameLength = kDumpNamePrefix.size() + 15 + kDumpNameSuffix.size();

using DumpName = FixedText<kDumpNameLength>;

// The dump's file name for a crash at this local time. Uses no heap.
DumpName dumpName(const std::tm& localTime);

// True for a name dumpName makes (any date and time), and for nothing else.
bool isDumpName(std::string_view name);

// Of the file names of a folder, the dumps to delete so that the newest `keep` remain. The time in
// the name orders them (a copied or touched file keeps its name, not always its file time); other
// files are never chosen.
std::vector<std::string> dumpsToPrune(std::vector<std::string> names, std::size_t keep);
