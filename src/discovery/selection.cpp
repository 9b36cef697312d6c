// Merge and selection rules of a search.
#include "discovery/selection.h"

#include <optional>

#include "os/utf8.h"

void mergeFinding(MergeTable& table, const Pair& item) {
  if (item.IP.empty()) return;
  auto [entry, inserted] = table.try_emplace(item.IP, item);
  if (!inserted && entry->second.Name.empty()) entry->second = item;
}

namespace {
// Announced names are plain ASCII labels, so only characters whose simple case folding lands in
// ASCII can ever match: ASCII letters, KELVIN SIGN (folds to k) and LATIN SMALL LETTER LONG S
// (folds to s). Anything else non-ASCII folds to itself and is returned as a value no ASCII
// character has. Returns the folded code points, or nullopt for invalid UTF-8 (an overlong "K"
// is not a K, so it never matches "k").
std::optional<std::u32string> foldSimple(std::string_view text) {
  std::u32string folded;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decodeUtf8(text, at);
    if (!decoded) return std::nullopt;
    char32_t point = decoded->Point;
    if (point >= U'A' && point <= U'Z') point += U'a' - U'A';
    if (point == 0x212A) point = U'k';
    if (point == 0x017F) point = U's';
    folded.push_back(point);
    at += decoded->Length;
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
