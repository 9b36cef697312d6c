// Pairing record: loading AnaKasa.json with the AnaKasa.txt fallback, the JSON decoding rules, the exact
// bytes written, and that a failed save never costs the previous record.
#include "connection/pairing_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "connection/data_folder.h"
#include "held_file.h"
#include "scratch_folder.h"

namespace {

void expectPair(const Pair& got, const Pair& want) {
  EXPECT_EQ(got.Name, want.Name);
  EXPECT_EQ(got.IP, want.IP);
}

TEST(LoadPair, CombinesTheRecordAndTheLegacyText) {
  struct Case {
    const char* What;
    std::optional<std::string> Json;
    std::optional<std::string> Legacy;
    Pair Want;
  };
  const std::string longName(64, 'K');
  const Case cases[] = {
      {"no files", std::nullopt, std::nullopt, {"", ""}},
      {"address only, text not read",
       R"({"ip": "192.168.1.20"})",
       "192.168.1.30\nKASA9",
       {"", "192.168.1.20"}},
      {"name from the record, then both from the text",
       R"({"machineName": "KASA"})",
       "192.168.1.20\r\n  KASA2  \r\n",
       {"KASA2", "192.168.1.20"}},
      {"public address rejected, name still taken", std::nullopt, "8.8.8.8\nKASA", {"KASA", ""}},
      {"line 2 of 63 bytes is a name",
       std::nullopt,
       "192.168.1.20\n" + longName.substr(1),
       {longName.substr(1), "192.168.1.20"}},
      {"line 2 of 64 bytes is not",
       R"({"machineName": "KASA"})",
       "192.168.1.20\n" + longName,
       {"KASA", "192.168.1.20"}},
      {"64 bytes counted before trimming",
       std::nullopt,
       "192.168.1.20\n" + std::string(62, ' ') + "AB",
       {"", "192.168.1.20"}},
      {"one line end gives an empty line 2",
       R"({"machineName": "KASA"})",
       "192.168.1.20\n",
       {"", "192.168.1.20"}},
      {"no line end keeps the record's name",
       R"({"machineName": "KASA"})",
       "192.168.1.20",
       {"KASA", "192.168.1.20"}},
      {"lines after the second ignored",
       std::nullopt,
       "10.0.0.5\nKASA\n192.168.1.20\nX",
       {"KASA", "10.0.0.5"}},
      {"a lone CR is deleted, not a line end", std::nullopt, "192.168.1.20\rKASA", {"", ""}},
      {"Unicode white space trimmed from the name",
       std::nullopt,
       "10.0.0.5\n\xC2\xA0KASA 1\xE3\x80\x80\t",
       {"KASA 1", "10.0.0.5"}},
      {"address line trimmed by the address rules", std::nullopt, " 10.0.0.5 \nKASA", {"KASA", "10.0.0.5"}},
      // Notepad's UTF-8 with a byte-order mark: one mark is skipped in either file.
      {"record with a byte-order mark read",
       "\xEF\xBB\xBF{\"machineName\": \"KASA\", \"ip\": \"192.168.1.20\"}",
       "10.0.0.5\nK2",
       {"KASA", "192.168.1.20"}},
      {"record with two byte-order marks ignored whole",
       "\xEF\xBB\xBF\xEF\xBB\xBF{\"machineName\": \"KASA\", \"ip\": \"192.168.1.20\"}",
       "10.0.0.5\nK2",
       {"K2", "10.0.0.5"}},
      {"text with a byte-order mark read",
       std::nullopt,
       "\xEF\xBB\xBF"
       "192.168.1.20\r\nKASA\r\n",
       {"KASA", "192.168.1.20"}},
      {"text with two byte-order marks gives no address",
       std::nullopt,
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "192.168.1.20\nKASA",
       {"KASA", ""}},
      {"upper-case IP key",
       R"({"IP": "192.168.1.20", "machineName": "KASA"})",
       "10.0.0.5\nK2",
       {"KASA", "192.168.1.20"}},
      {"empty address in the record falls back",
       R"({"ip": "", "machineName": "KASA"})",
       "10.0.0.5",
       {"KASA", "10.0.0.5"}},
      {"damaged record falls back",
       R"({"machineName": "KASA", "ip": "192.168.1.)",
       "10.0.0.5\nK2",
       {"K2", "10.0.0.5"}},
      {"record values are not validated", R"({"ip": "8.8.8.8"})", "10.0.0.5\nK2", {"", "8.8.8.8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchFolder folder;
    if (c.Json) writeBytes(folder.at("AnaKasa.json"), *c.Json);
    if (c.Legacy) writeBytes(folder.at("AnaKasa.txt"), *c.Legacy);
    expectPair(loadPair(folder.Path), c.Want);
  }
}

// Megabytes of damage in either file: loadPair comes back, the damaged record contributes
// nothing, and the rules go on as for a small file. The parser keeps its nesting on the heap, so a
// million open brackets cost memory, not stack.
TEST(LoadPair, SurvivesHugeAndDamagedFiles) {
  // Two megabytes where the size is the point: each byte costs microseconds under ThreadSanitizer.
  constexpr std::size_t kMegabytes = 2 << 20;
  std::mt19937 random(20240611);  // fixed: the same bytes every run
  std::string garbage(kMegabytes, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  garbage[0] = '\0';  // so that no lucky first byte makes it JSON
  std::string printable(kMegabytes, 'a');
  for (char& c : printable) c = static_cast<char>('a' + random() % 26);
  const std::string opened(1'000'000, '[');
  const std::string closed(1'000'000, ']');

  struct Case {
    const char* What;
    std::string Json;  // empty: no AnaKasa.json
    std::string Legacy;
    Pair Want;
  };
  const std::string legacy = "10.0.0.5\nK2";
  const Pair fallback{"K2", "10.0.0.5"};
  const Case cases[] = {
      {"random bytes with NULs", garbage, legacy, fallback},
      {"a good record, then random bytes", R"({"ip": "192.168.1.20"})" + garbage, legacy, fallback},
      {"a good record, then zeros", R"({"ip": "192.168.1.20"})" + std::string(4096, '\0'), legacy, fallback},
      {"a good start, then a string that never ends",
       R"({"machineName": "KASA", "ip": "192.168.1.20", "x": ")" + printable, legacy, fallback},
      {"many keys and no closing brace",
       [] {
         std::string text = R"({"ip": "192.168.1.20")";
         while (text.size() < kMegabytes / 4) text += R"(, "k": "v")";
         return text;
       }(),
       legacy, fallback},
      {"a million open brackets", opened, legacy, fallback},
      {"a record saved as UTF-16 by Notepad",
       [] {
         std::string text = "\xFF\xFE";
         for (char c : std::string_view(R"({"ip": "192.168.1.20"})")) text += {c, '\0'};
         return text;
       }(),
       legacy, fallback},
      // Large but valid: still read in full, the key after the bulk included.
      {"a million brackets, closed, before the address",
       R"({"x": )" + opened + closed + R"(, "ip": "192.168.1.20"})",
       legacy,
       {"", "192.168.1.20"}},
      // The legacy text with very long lines: line 1 still goes through the address rules, a line 2 of
      // 64 bytes or more is still no name, and later lines are still ignored.
      {"line 1 megabytes long", "", printable + "\nKASA", {"KASA", ""}},
      {"line 1 megabytes of IPv6-looking groups",
       "",
       [] {
         std::string text;
         while (text.size() < kMegabytes / 2) text += "1:";
         return text + "1\nKASA";
       }(),
       {"KASA", ""}},
      {"line 1 megabytes of white space around the address",
       "",
       std::string(kMegabytes / 2, ' ') + "192.168.1.20" + std::string(kMegabytes / 2, '\t') + "\nKASA",
       {"KASA", "192.168.1.20"}},
      {"line 2 megabytes long",
       R"({"machineName": "KASA"})",
       "192.168.1.20\n" + printable,
       {"KASA", "192.168.1.20"}},
      {"line 2 megabytes of CRs around a name",
       "",
       "192.168.1.20\r\n" + std::string(kMegabytes, '\r') + "KASA\r\n",
       {"KASA", "192.168.1.20"}},
      {"random bytes after line 2", "", "192.168.1.20\nKASA\n" + garbage, {"KASA", "192.168.1.20"}},
      {"no line end in megabytes of random bytes",
       R"({"machineName": "KASA"})",
       [&] {
         std::string text = garbage;
         std::replace(text.begin(), text.end(), '\n', '\r');
         return text;
       }(),
       {"KASA", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchFolder folder;
    if (!c.Json.empty()) writeBytes(folder.at("AnaKasa.json"), c.Json);
    writeBytes(folder.at("AnaKasa.txt"), c.Legacy);
    expectPair(loadPair(folder.Path), c.Want);
  }
}

TEST(LoadPair, MissingFolderGivesAnEmptyPair) {
  ScratchFolder folder;
  expectPair(loadPair(folder.at("absent")), {"", ""});
}

TEST(DecodePairJson, FollowsTheRecordRules) {
  struct Case {
    const char* Json;
    Pair Want;  // starting from {"OLD", "10.0.0.1"}
  };
  const Case cases[] = {
      {R"({"machineName": "KASA", "ip": "192.168.1.20"})", {"KASA", "192.168.1.20"}},
      {R"({"ip": "192.168.1.20"})", {"OLD", "192.168.1.20"}},
      {R"({"MachineNAME": "KASA", "Ip": "192.168.1.20"})", {"KASA", "192.168.1.20"}},
      {R"({"machine_name": "KASA", "ipv4": "192.168.1.20", "": "x"})", {"OLD", "10.0.0.1"}},
      {R"({"\u0069p": "192.168.1.20"})", {"OLD", "192.168.1.20"}},
      // Later duplicates win, whether or not their case matches exactly.
      {R"({"ip": "10.0.0.2", "ip": "10.0.0.3"})", {"OLD", "10.0.0.3"}},
      {R"({"IP": "10.0.0.2", "ip": "10.0.0.3"})", {"OLD", "10.0.0.3"}},
      {R"({"ip": "10.0.0.2", "IP": "10.0.0.3"})", {"OLD", "10.0.0.3"}},
      // null and values of the wrong type leave their field, the other field is still read.
      {R"({"machineName": null, "ip": "10.0.0.9"})", {"OLD", "10.0.0.9"}},
      {R"({"ip": "10.0.0.9", "ip": null})", {"OLD", "10.0.0.9"}},
      {R"({"ip": 5, "machineName": "KASA"})", {"KASA", "10.0.0.1"}},
      {R"({"ip": "10.0.0.9", "ip": 1.5e3, "machineName": true})", {"OLD", "10.0.0.9"}},
      {R"({"ip": ["10.0.0.9"], "machineName": {"machineName": "N"}})", {"OLD", "10.0.0.1"}},
      // Only top-level keys count.
      {R"({"x": {"ip": "10.0.0.9", "machineName": "N"}})", {"OLD", "10.0.0.1"}},
      {R"({"x": [{"ip": "10.0.0.9"}, "10.0.0.8"], "machineName": "KASA"})", {"KASA", "10.0.0.1"}},
      {R"({"ip": {}, "machineName": "KASA"})", {"KASA", "10.0.0.1"}},
      // Anything but an object at the top changes nothing.
      {R"(["ip", "10.0.0.9"])", {"OLD", "10.0.0.1"}},
      {R"([{"ip": "10.0.0.8"}, "10.0.0.9"])", {"OLD", "10.0.0.1"}},
      {R"("10.0.0.9")", {"OLD", "10.0.0.1"}},
      {"null", {"OLD", "10.0.0.1"}},
      {"5", {"OLD", "10.0.0.1"}},
      // Invalid documents change nothing, also when the fault comes after good keys.
      {R"({"machineName": "KASA", "ip": "10.0.0.9")", {"OLD", "10.0.0.1"}},
      {R"({"machineName": "KASA", "ip": "10.0.0.9",})", {"OLD", "10.0.0.1"}},
      {R"({"machineName": "KASA", "ip": "10.0.0.9"} {})", {"OLD", "10.0.0.1"}},
      {R"({"machineName": "KASA", "ip": "10.0.0.9", "x": [1, 2})", {"OLD", "10.0.0.1"}},
      {R"({"machineName": "KASA", "ip": '10.0.0.9'})", {"OLD", "10.0.0.1"}},
      {R"(/* note */ {"ip": "10.0.0.9"})", {"OLD", "10.0.0.1"}},
      {"{\"machineName\": \"KA\tSA\", \"ip\": \"10.0.0.9\"}", {"OLD", "10.0.0.1"}},
      {"{\"ip\": \"10.0.0.9\"}\xEF\xBB\xBF", {"OLD", "10.0.0.1"}},
      {" \xEF\xBB\xBF{\"ip\": \"10.0.0.9\"}", {"OLD", "10.0.0.1"}},
      {"\xFF{\"ip\": \"10.0.0.9\"}", {"OLD", "10.0.0.1"}},
      {"", {"OLD", "10.0.0.1"}},
      {" \r\n", {"OLD", "10.0.0.1"}},
      // One leading byte-order mark is skipped (Notepad writes it); the rules after it are the same.
      {"\xEF\xBB\xBF{\"ip\": \"10.0.0.9\"}", {"OLD", "10.0.0.9"}},
      {"\xEF\xBB\xBF", {"OLD", "10.0.0.1"}},
      // Surrounding JSON white space is fine; escapes are decoded.
      {" \r\n\t{\"ip\": \"10.0.0.9\"} \n", {"OLD", "10.0.0.9"}},
      {R"({"machineName": "K\u00c7\"\\\/\n"})", {"K\xC3\x87\"\\/\n", "10.0.0.1"}},
      {R"({"machineName": "\ud83d\ude00"})", {"\xF0\x9F\x98\x80", "10.0.0.1"}},
      // A hand-edited record in the ANSI code page, or with a lone surrogate escape, keeps its address.
      {"{\"machineName\": \"KASA-\xDC\", \"ip\": \"10.0.0.9\"}", {"KASA-\xEF\xBF\xBD", "10.0.0.9"}},
      {R"({"machineName": "a\ud800b\udc00\\\ud800", "ip": "10.0.0.9"})",
       {"a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\\\xEF\xBF\xBD",
        "10.0.0.9"}},
      {R"({"machineName": "\"\ud83d\u0041\"", "ip": "10.0.0.9"})",
       {"\"\xEF\xBF\xBD"
        "A\"",
        "10.0.0.9"}},
      {R"({"machineName": "\ud800", "ip": "10.0.0.9"} x)", {"OLD", "10.0.0.1"}},
      // The last surrogate value, alone and as the low half of the last pair (U+10FFFF).
      {R"({"machineName": "K\udfff", "ip": "10.0.0.9"})", {"K\xEF\xBF\xBD", "10.0.0.9"}},
      {R"({"machineName": "\udbff\udfff", "ip": "10.0.0.9"})", {"\xF4\x8F\xBF\xBF", "10.0.0.9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Json);
    Pair pair{"OLD", "10.0.0.1"};
    decodePairJson(c.Json, pair);
    expectPair(pair, c.Want);
  }
}

TEST(SerializePair, WritesTheExactRecordBytes) {
  EXPECT_EQ(serializePair({"", "192.168.1.20"}),
            "{\n  \"machineName\": \"\",\n  \"ip\": \"192.168.1.20\"\n}");
  EXPECT_EQ(serializePair({"KASA", ""}), "{\n  \"machineName\": \"KASA\",\n  \"ip\": \"\"\n}");

  struct Case {
    std::string Name;
    std::string Written;  // the quoted value without its quotes
  };
  const Case cases[] = {
      {"\"\\/", R"(\"\\/)"},
      {"\b\f\n\r\t", R"(\b\f\n\r\t)"},
      {std::string("\x00\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\x7f"},
      {"<a & b>", R"(\u003ca \u0026 b\u003e)"},
      {"\xC3\x87"
       "A\xC4\x9E \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\xC3\x87"
       "A\xC4\x9E \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x80\xAA", "\\u2028|\\u2029|\xE2\x80\xAA"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      // Each byte that is not part of valid UTF-8 is one \ufffd.
      {"A\xFF"
       "B",
       R"(A\ufffdB)"},
      {"\xC0\xAF", R"(\ufffd\ufffd)"},                      // overlong '/'
      {"\xE0\x80\xAF", R"(\ufffd\ufffd\ufffd)"},            // overlong, three bytes
      {"\xED\xA0\x80", R"(\ufffd\ufffd\ufffd)"},            // surrogate U+D800
      {"\xF4\x90\x80\x80", R"(\ufffd\ufffd\ufffd\ufffd)"},  // above U+10FFFF
      {"\xE2\x82"
       "A",
       R"(\ufffd\ufffdA)"},             // cut short
      {"\xE2\x82", R"(\ufffd\ufffd)"},  // cut short at the end
      {"\x80\xC3\x87", "\\ufffd\xC3\x87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Written);
    EXPECT_EQ(serializePair({c.Name, "10.0.0.1"}),
              "{\n  \"machineName\": \"" + c.Written + "\",\n  \"ip\": \"10.0.0.1\"\n}");
  }
}

TEST(SerializePair, ReadsBackAsWritten) {
  const Pair pairs[] = {
      {"", ""},
      {"KASA-1", "192.168.1.20"},
      {std::string("\0<\"\\\b\f\n\r\t\x01\x7f&>", 13), "10.0.0.5"},
      {"\xC3\x87"
       "ALI\xC5\x9E"
       "AN \xE2\x80\xA8\xE2\x80\xA9 \xF0\x9F\x98\x80",
       "172.16.0.1"},
  };
  for (const Pair& pair : pairs) {
    Pair back{"x", "y"};
    decodePairJson(serializePair(pair), back);
    expectPair(back, pair);
  }
  Pair back;
  decodePairJson(serializePair({"K\xFF", "10.0.0.5"}), back);
  expectPair(back, {"K\xEF\xBF\xBD", "10.0.0.5"});
}

TEST(SavePair, CreatesTheFolderAndReplacesTheRecord) {
  ScratchFolder scratch;
  const std::string folder = joinPath(scratch.at("VELMOR"), "EkKullanici");
  savePair(folder, {"KASA", "192.168.1.20"});
  savePair(folder, {"", "10.0.0.5"});

  EXPECT_EQ(readBytes(pairingFilePath(folder)), serializePair({"", "10.0.0.5"}));
  expectPair(loadPair(folder), {"", "10.0.0.5"});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder))) {
    names.push_back(utf8Of(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{"AnaKasa.json"});  // no temporary file left behind

  using std::filesystem::perms;
  const perms file = std::filesystem::status(fsPath(pairingFilePath(folder))).permissions();
#ifdef _WIN32
  EXPECT_NE(file & perms::owner_write, perms::none);  // an ordinary file, not read-only
#else
  EXPECT_EQ(file, perms::owner_read | perms::owner_write);
  EXPECT_EQ(std::filesystem::status(fsPath(folder)).permissions(), perms::owner_all);
  EXPECT_EQ(std::filesystem::status(fsPath(scratch.at("VELMOR"))).permissions(), perms::owner_all);
#endif
}

TEST(SavePair, AFailedWriteKeepsTheOldRecord) {
  ScratchFolder folder;
  savePair(folder.Path, {"KASA", "192.168.1.20"});
  const auto before = readBytes(pairingFilePath(folder.Path));
  ASSERT_TRUE(before.has_value());

  // The temporary file cannot be created when its name is taken by a folder (works as root too).
  std::filesystem::create_directory(fsPath(pairingFilePath(folder.Path) + ".tmp"));
  EXPECT_FALSE(savePair(folder.Path, {"OTHER", "10.0.0.5"}));

  EXPECT_EQ(readBytes(pairingFilePath(folder.Path)), before);
  expectPair(loadPair(folder.Path), {"KASA", "192.168.1.20"});
  // The failure is logged, so that a register found again at every start can be explained.
  const auto log = readBytes(connectionLogPath(folder.Path));
  ASSERT_TRUE(log.has_value());
  EXPECT_NE(log->find(" Pairing record could not be saved: 10.0.0.5\n"), std::string::npos) << *log;
}

// An antivirus, an indexer or a backup agent may hold the record for a moment, or a user may have
// marked it read-only: the save still lands. A hold longer than the save waits fails it, quickly.
TEST(SavePair, LandsOverAReadOnlyOrBrieflyHeldRecord) {
  using std::chrono::milliseconds;
  {
    ScratchFolder folder;
    ASSERT_TRUE(savePair(folder.Path, {"KASA", "192.168.1.20"}));
    // On Windows this sets the read-only attribute, which real Windows refuses to replace (Wine 8
    // and Linux replace it anyway, so only a real Windows run shows the attribute left in place).
    std::filesystem::permissions(fsPath(pairingFilePath(folder.Path)), std::filesystem::perms::owner_read);
#ifdef _WIN32
    // The temporary file of an interrupted save, left read-only too. Windows refuses to open it for
    // writing (CreateFileW: ERROR_ACCESS_DENIED); Wine as root opens it but keeps the attribute,
    // which the rename would carry over to the record.
    const std::string stale = pairingFilePath(folder.Path) + ".tmp";
    writeBytes(stale, "{\"machineName\": \"HALF");
    std::filesystem::permissions(fsPath(stale), std::filesystem::perms::owner_read);
#endif
    EXPECT_TRUE(savePair(folder.Path, {"OTHER", "10.0.0.5"}));
    expectPair(loadPair(folder.Path), {"OTHER", "10.0.0.5"});
    const auto saved = std::filesystem::status(fsPath(pairingFilePath(folder.Path))).permissions();
    EXPECT_NE(saved & std::filesystem::perms::owner_write, std::filesystem::perms::none) << "left read-only";
    EXPECT_FALSE(std::filesystem::exists(fsPath(pairingFilePath(folder.Path) + ".tmp")));
  }
  for (const auto hold : {milliseconds(100), milliseconds(300)}) {
    SCOPED_TRACE(hold.count());
    ScratchFolder folder;
    ASSERT_TRUE(savePair(folder.Path, {"KASA", "192.168.1.20"}));
    HeldFile scanner(pairingFilePath(folder.Path));
    scanner.releaseAfter(hold);
    EXPECT_TRUE(savePair(folder.Path, {"OTHER", "10.0.0.5"}));
    expectPair(loadPair(folder.Path), {"OTHER", "10.0.0.5"});
  }
  {
    ScratchFolder folder;
    ASSERT_TRUE(savePair(folder.Path, {"KASA", "192.168.1.20"}));
    bool saved = false;
    {
      HeldFile backup(pairingFilePath(folder.Path));
      const auto start = std::chrono::steady_clock::now();
      saved = savePair(folder.Path, {"OTHER", "10.0.0.5"});
      // Where open files can be replaced (Linux) the save simply lands.
      EXPECT_EQ(saved, !backup.held());
      EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000))
          << "the save gives up within its bound";
    }
    expectPair(loadPair(folder.Path), saved ? Pair{"OTHER", "10.0.0.5"} : Pair{"KASA", "192.168.1.20"});
  }
}

TEST(SavePair, AFolderPathThatIsAFileIsIgnored) {
  ScratchFolder scratch;
  const std::string blocked = scratch.at("blocked");
  writeBytes(blocked, "not a folder");
  savePair(blocked, {"KASA", "192.168.1.20"});
  EXPECT_EQ(readBytes(blocked), "not a folder");
  expectPair(loadPair(blocked), {"", ""});
}

TEST(SavePair, WorksInAFolderWithATurkishName) {
  ScratchFolder scratch;
  const std::string folder = scratch.at(
      "\xC3\x87"
      "al\xC4\xB1\xC5\x9F"
      "an \xC4\x9E");  // "Çalışan Ğ"
  savePair(folder, {"KASA", "192.168.1.20"});
  EXPECT_TRUE(std::filesystem::is_regular_file(fsPath(pairingFilePath(folder))));
  expectPair(loadPair(folder), {"KASA", "192.168.1.20"});
}

}  // namespace
