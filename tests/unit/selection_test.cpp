// Merge and selection of a search's findings, and the sentence for each outcome.
#include <gtest/gtest.h>

#include "discovery/selection.h"
#include "scan_texts.h"

namespace {
// Merges in list order, so the order of a case's items stands for the order in which the findings
// arrived.
MergeTable mergeAll(const std::vector<Pair>& items) {
  MergeTable table;
  for (const auto& item : items) mergeFinding(table, item);
  return table;
}
}  // namespace

TEST(Selection, MergeKeepsOneEntryPerAddressPreferringTheFirstName) {
  struct Case {
    const char* Label;
    std::vector<Pair> Items;
    std::vector<Pair> Found;
  };
  const std::vector<Case> cases = {
      {"probe hit then offer", {{"", "192.168.1.20"}, {"KASA", "192.168.1.20"}}, {{"KASA", "192.168.1.20"}}},
      {"offer then probe hit", {{"KASA", "192.168.1.20"}, {"", "192.168.1.20"}}, {{"KASA", "192.168.1.20"}}},
      {"two names: first stays",
       {{"KASA", "192.168.1.20"}, {"KASA2", "192.168.1.20"}},
       {{"KASA", "192.168.1.20"}}},
      {"empty address ignored", {{"KASA", ""}}, {}},
      {"sorted by text",
       {{"", "192.168.1.3"}, {"", "192.168.1.20"}},
       {{"", "192.168.1.20"}, {"", "192.168.1.3"}}},
  };
  for (const auto& c : cases) {
    // Vector equality compares position by position, so this checks the order as well as the
    // entries.
    EXPECT_EQ(selectRegister(mergeAll(c.Items), "").Found, c.Found) << c.Label;
  }
}

// A name match decides first, however many findings there are. Without one, a single finding is
// selected even under another name, while several leave the choice open.
TEST(Selection, ChoosesByRememberedNameThenByCount) {
  struct Case {
    const char* Label;
    std::vector<Pair> Items;
    std::string SavedName;
    // Stays empty when nothing is chosen: no findings, or several with no name match.
    Pair Selected;
    ScanOutcome Outcome;
  };
  const std::vector<Case> cases = {
      {"none", {}, "", {}, ScanOutcome::NoneFound},
      {"none with a remembered name", {}, "KASA", {}, ScanOutcome::NoneFound},
      {"one unnamed", {{"", "192.168.1.20"}}, "", {"", "192.168.1.20"}, ScanOutcome::SingleFound},
      {"one with another name",
       {{"KASA2", "192.168.1.20"}},
       "KASA",
       {"KASA2", "192.168.1.20"},
       ScanOutcome::SingleFound},
      {"several, no name", {{"", "192.168.1.20"}, {"", "192.168.1.3"}}, "", {}, ScanOutcome::SeveralFound},
      {"several, name matches ignoring case; announced name kept",
       {{"", "192.168.1.20"}, {"kasa", "192.168.1.3"}},
       "KASA",
       {"kasa", "192.168.1.3"},
       ScanOutcome::PairedFound},
      {"one, name matches", {{"KASA", "10.0.0.9"}}, "kasa", {"KASA", "10.0.0.9"}, ScanOutcome::PairedFound},
      {"several, first match in text order",
       {{"kasa", "192.168.1.3"}, {"KASA", "192.168.1.20"}},
       "Kasa",
       {"KASA", "192.168.1.20"},
       ScanOutcome::PairedFound},
      {"several, name matches none",
       {{"A", "192.168.1.20"}, {"B", "192.168.1.3"}},
       "KASA",
       {},
       ScanOutcome::SeveralFound},
  };
  for (const auto& c : cases) {
    const auto result = selectRegister(mergeAll(c.Items), c.SavedName);
    EXPECT_EQ(result.Selected, c.Selected) << c.Label;
    EXPECT_EQ(result.Outcome, c.Outcome) << c.Label;
    EXPECT_EQ(result.Message, oracleScanText(c.Outcome)) << c.Label;
  }
}

// Two machines under the remembered name (a cloned backup PC): the remembered address wins when it is
// one of them, else the first in text order, and every one of them is named, in text order; one match
// alone names none.
TEST(Selection, NamesakesAreAllNamedAndTheRememberedAddressWins) {
  struct Case {
    const char* Label;
    std::vector<Pair> Items;
    std::string SavedIP;
    std::string Selected;
    // Includes the selected address itself, at its place in text order rather than moved to the
    // front.
    std::vector<std::string> Namesakes;
  };
  const std::vector<Case> cases = {
      {"remembered address among them",
       {{"KASA", "192.168.1.9"}, {"KASA", "192.168.1.20"}},
       "192.168.1.20",
       "192.168.1.20",
       {"192.168.1.20", "192.168.1.9"}},
      {"remembered address not among them",
       {{"KASA", "192.168.1.21"}, {"kasa", "192.168.1.9"}, {"", "192.168.1.20"}},
       "192.168.1.20",
       "192.168.1.21",
       {"192.168.1.21", "192.168.1.9"}},
      {"one match and another name",
       {{"KASA", "192.168.1.21"}, {"KASA2", "192.168.1.20"}},
       "192.168.1.20",
       "192.168.1.21",
       {}},
  };
  for (const auto& c : cases) {
    const auto result = selectRegister(mergeAll(c.Items), "KASA", c.SavedIP);
    EXPECT_EQ(result.Selected.IP, c.Selected) << c.Label;
    // Several namesakes still count as paired, not as SeveralFound.
    EXPECT_EQ(result.Outcome, ScanOutcome::PairedFound) << c.Label;
    EXPECT_EQ(result.Namesakes, c.Namesakes) << c.Label;
  }
}

TEST(Selection, EachOutcomeSaysItsOracleText) {
  // Coverage follows this table: an outcome without an entry in it is not checked here.
  for (const auto& [outcome, key] : kScanTextKeys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(scanMessage(outcome), oracleText("texts", key));
    EXPECT_EQ(scanResultOf(outcome).Message, oracleScanText(outcome));
    EXPECT_EQ(scanResultOf(outcome).Outcome, outcome);
  }
}

// The literals are split after a hex escape because the escape would otherwise take in a following
// A as another hex digit.
TEST(Selection, NameComparisonUsesSimpleCaseFoldingOnly) {
  EXPECT_TRUE(sameNameIgnoringCase("KASA-1", "kasa-1"));
  EXPECT_TRUE(sameNameIgnoringCase("\xE2\x84\xAA" "ASA", "kasa"));  // KELVIN SIGN folds to k
  EXPECT_TRUE(sameNameIgnoringCase("KA\xC5\xBF" "A", "KASA"));      // long s folds to s
  EXPECT_FALSE(sameNameIgnoringCase("\xC4\xB0" "KASA", "IKASA"));   // dotted capital I has no simple folding
  // The bytes C1 8B carry the bits of 0x4B, 'K', in two bytes where UTF-8 allows only one.
  EXPECT_FALSE(sameNameIgnoringCase("\xC1\x8B" "ASA", "kasa"));    // an overlong K is no letter at all
  // A shared prefix is not a match; the whole name has to agree.
  EXPECT_FALSE(sameNameIgnoringCase("KASA", "KASA2"));
  EXPECT_FALSE(sameNameIgnoringCase("", "KASA"));
}
