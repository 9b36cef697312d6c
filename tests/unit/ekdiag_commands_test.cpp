// ekdiag's commands around the doctor: every stderr sentence Turkish by default, and `pair` never
// reporting a record that was not written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "command_texts.h"
#include "connection/pairing_record.h"
#include "english_words.h"
#include "pair_save.h"
#include "scratch_folder.h"

namespace {
// The command and option names are the same in both languages: they are taken out before looking.
std::string withoutCommandWords(std::string text) {
  for (const char* word : {"probe", "targets", "find", "record", "doctor", "pair", "ekdiag"}) {
    for (std::size_t at; (at = text.find(word)) != std::string::npos;)
      text.erase(at, std::string(word).size());
  }
  for (std::size_t at; (at = text.find("--")) != std::string::npos;) {
    const std::size_t end = text.find_first_of(" ]", at);
    text.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return text;
}

TEST(EkdiagCommands, EveryStderrSentenceIsTurkishByDefault) {
  const ProbeOutcome silent{false, ProbeFailure::ConnectTimedOut};
  const Say tr{Language::Turkish};
  const Say en{Language::English};
  const auto both = [&](const std::function<std::string(const Say&)>& sentence) {
    return std::make_pair(sentence(tr), sentence(en));
  };
  const std::pair<std::string, std::string> sentences[] = {
      both([](const Say& s) { return usageText(s); }),
      both([](const Say& s) { return noCommandText(s); }),
      both([](const Say& s) { return unknownCommandText("yardim", s); }),
      both([](const Say& s) { return unknownOptionText("find", "--x", s); }),
      both([](const Say& s) { return needsValueText("--name", s); }),
      both([](const Say& s) { return languageValueText(s); }),
      both([](const Say& s) { return takesNoArgumentsText("record", s); }),
      both([](const Say& s) { return takesOneAddressText("probe", s); }),
      both([](const Say& s) { return needsAddressText("probe", s); }),
      both([](const Say& s) { return portRangeText(s); }),
      both([](const Say& s) { return typedAddressFormText(s); }),
      both([](const Say& s) { return notSelectedText("ANA KASA BULUNAMADI", s); }),
      both([&](const Say& s) { return notConfirmedText("192.168.1.20", 8787, silent, s); }),
      both([&](const Say& s) { return notPairedText("192.168.1.20", PairRefusal::CheckFailed, silent, s); }),
      both([&](const Say& s) { return notPairedText("192,168,1,20", PairRefusal::NotPrivate, {}, s); }),
      both([&](const Say& s) { return notPairedText("192.168.1.20", PairRefusal::NotSaved, {}, s); }),
  };
  for (const auto& [turkish, english] : sentences) {
    expectNoEnglish(withoutCommandWords(turkish), turkish);
    EXPECT_NE(turkish, english);
  }
  EXPECT_NE(notConfirmedText("192.168.1.20", 8787, silent, tr).find("192.168.1.20:8787"), std::string::npos);
}

// `pair` (and the installer's /KASA=) reports success only for a record that now holds the typed
// address without a name: a failed save above an old record that held the same address under a
// name is no success, though the address reads back the same.
TEST(EkdiagCommands, PairIsNoSuccessWhenTheSaveFailed) {
  const struct {
    const char* Label;
    bool SaveFails;  // AnaKasa.json is a folder: no file can replace it
    const char* OldLegacy;
    bool Paired;
  } cases[] = {
      {"saved", false, nullptr, true},
      {"saved over an old record with a name", false, "192.168.1.20\r\nKASA\r\n", true},
      {"not saved, the old record held the address under a name", true, "192.168.1.20\r\nKASA\r\n", false},
      {"not saved, the old record held the address alone", true, "192.168.1.20\r\n", false},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    if (c.OldLegacy) writeBytes(folder.at("AnaKasa.txt"), c.OldLegacy);
    if (c.SaveFails) createDirectories(joinPath(folder.at("AnaKasa.json"), "icinde"));
    EXPECT_EQ(saveTypedPairing(folder.Path, "192.168.1.20"), c.Paired) << c.Label;
  }
}
}  // namespace
