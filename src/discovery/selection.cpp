// Merge and selection rules of a search.
#include "discovery/selection.h"

#include <optional>

#include "os/utf8.h"

const char* scanMessage(ScanOutcome outcome) {
  switch (outcome) {
    case ScanOutcome::RememberedAddress:
      return kMsgRememberedAddress;
    case ScanOutcome::RememberedName:
      return kMsgRememberedName;
    case ScanOutcome::PairedFound:
      return kMsgPairedFound;
    case ScanOutcome::SingleFound:
      return kMsgSingleFound;
    case ScanOutcome::SeveralFound:
      return kMsgSeveralFound;
    case ScanOutcome::NoPrivateAddress:
      return kMsgNoPrivateAddress;
    case ScanOutcome::ManualConfirmed:
      return kMsgManualConfirmed;
    case ScanOutcome::ManualFailed:
      return kMsgManualFailed;
    case ScanOutcome::NoneFound:
      break;
  }
  return kMsgNoneFound;
}

ScanResult scanResultOf(ScanOutcome outcome, Pair selected, std::vector<Pair> found) {
  return ScanResult{std::move(found), std::move(selected), scanMessage(outcome), outcome};
}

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

// Every argument that reads `found` is taken before the call: the order in which arguments are
// built is unspecified, so `found` may already be moved from when another one is read.
ScanResult selectRegister(const MergeTable& table, const std::string& savedName, const std::string& savedIP) {
  std::vector<Pair> found;
  for (const auto& [ip, pair] : table) found.push_back(pair);
  std::vector<const Pair*> named;
  if (!savedName.empty()) {
    for (const auto& pair : found) {
      if (!pair.Name.empty() && sameNameIgnoringCase(pair.Name, savedName)) named.push_back(&pair);
    }
  }
  if (!named.empty()) {
    const Pair* chosen = named.front();
    std::vector<std::string> namesakes;
    for (const Pair* pair : named) {
      if (pair->IP == savedIP) chosen = pair;
      namesakes.push_back(pair->IP);
    }
    if (namesakes.size() < 2) namesakes.clear();
    Pair selected = *chosen;
    ScanResult result = scanResultOf(ScanOutcome::PairedFound, std::move(selected), std::move(found));
    result.Namesakes = std::move(namesakes);
    return result;
  }
  if (found.size() == 1) {
    Pair only = found.front();
    return scanResultOf(ScanOutcome::SingleFound, std::move(only), std::move(found));
  }
  const ScanOutcome outcome = found.empty() ? ScanOutcome::NoneFound : ScanOutcome::SeveralFound;
  return scanResultOf(outcome, {}, std::move(found));
}

Pair rememberedAs(const ScanResult& result, const Pair& saved) {
  Pair kept = result.Selected;
  if (kept.Name.empty() && !kept.IP.empty() && kept.IP == saved.IP &&
      result.Outcome != ScanOutcome::ManualConfirmed)
    kept.Name = saved.Name;
  return kept;
}
