// Merge and selection rules of a search.
#include "discovery/selection.h"

#include <optional>

void mergeFinding(MergeTable& table, const Pair& item) {
  if (item.IP.empty()) return;
  auto [entry, inserted] = table.try_emplace(item.IP, item);
  if (!inserted && entry->second.Name.empty()) entry->second = item;
}

namespace {
// Announced names are plain ASCII labels, so only characters whose simple case folding lands in
// ASCII can ever match: ASCII letters, KELVIN SIGN (folds to k) and LATIN SMALL LETTER LONG S
// (folds to s). Anything else non-ASCII folds to itself and is returned as a value no ASCII
// character has. Returns the folded code points, or nullopt for invalid UTF-8.
std::optional<std::u32string> foldSimple(std::string_view text) {
  std::u32string folded;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    char32_t point = 0;
    std::size_t length = 0;
    if (lead < 0x80) {
      point = lead;
      length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
      point = lead & 0x1Fu;
      length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      point = lead & 0x0Fu;
      length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      point = lead & 0x07u;
      length = 4;
    } else {
      return std::nullopt;
    }
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3Fu);
    }
    if (point >= U'A' && point <= U'Z') point += U'a' - U'A';
    if (point == 0x212A) point = U'k';
    if (point == 0x017F) point = U's';
    folded.push_back(point);
    i += length;
  }
  return folded;
}
}  // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto foldedA = foldSimple(a);
  const auto foldedB = foldSimple(b);
  return foldedA && foldedB && *foldedA == *foldedB;
}

ScanResult selectRegister(const MergeTable& table, const std::string& savedName) {
  ScanResult result;
  for (const auto& [ip, pair] : table) result.Found.push_back(pair);
  if (!savedName.empty()) {
    for (const auto& pair : result.Found) {
      if (!pair.Name.empty() && sameNameIgnoringCase(pair.Name, savedName)) {
        result.Selected = pair;
        result.Message = kMsgPairedFound;
        return result;
      }
    }
  }
  if (result.Found.size() == 1) {
    result.Selected = result.Found.front();
    result.Message = kMsgSingleFound;
  } else if (result.Found.empty()) {
    result.Message = kMsgNoneFound;
  } else {
    result.Message = kMsgSeveralFound;
  }
  return result;
}
