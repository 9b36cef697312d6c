// Connection log: the line format, appending to baglanti.log, and its rotation at 1 MiB.
#include "connection/connection_log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "connection/data_folder.h"
#include "scratch_folder.h"

namespace {

std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return parts;
}

TEST(FormatLogLine, StampsLocalDateAndTime) {
  EXPECT_EQ(formatLogLine(localTime(2024, 3, 5, 7, 8, 9),
                          "Connected 192.168.1.20 Kay\xC4\xB1tl\xC4\xB1 ana kasa bulundu"),
            "2024-03-05 07:08:09 Connected 192.168.1.20 Kay\xC4\xB1tl\xC4\xB1 ana kasa bulundu\n");
  EXPECT_EQ(formatLogLine(localTime(1999, 12, 31, 23, 59, 59), "Desktop button window could not open"),
            "1999-12-31 23:59:59 Desktop button window could not open\n");
  EXPECT_EQ(formatLogLine(localTime(2025, 1, 1, 0, 0, 0), ""), "2025-01-01 00:00:00 \n");
  EXPECT_EQ(formatLogLine(localTime(987, 6, 7, 12, 0, 0), "x"), "0987-06-07 12:00:00 x\n");
}

TEST(AppendLog, AppendsLinesAndCreatesTheFolder) {
  ScratchFolder scratch;
  const std::string folder = joinPath(scratch.at("VELMOR"), "EkKullanici");
  appendLog(folder, "Not connected Ana kasa bulunamad\xC4\xB1");
  appendLog(folder, "Opened http://192.168.1.20:8787/pc");

  const auto text = readBytes(connectionLogPath(folder));
  ASSERT_TRUE(text.has_value());
  const std::regex lines(
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Not connected Ana kasa bulunamad\xC4\xB1\n"
      "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Opened http://192\\.168\\.1\\.20:8787/pc\n");
  EXPECT_TRUE(std::regex_match(*text, lines)) << *text;
}

TEST(AppendLog, KeepsWhatTheLogAlreadyHolds) {
  ScratchFolder folder;
  writeBytes(connectionLogPath(folder.Path), "2020-01-01 00:00:00 older line\r\n");
  appendLog(folder.Path, "Connected 10.0.0.5 x");
  const auto text = readBytes(connectionLogPath(folder.Path));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->rfind("2020-01-01 00:00:00 older line\r\n", 0), 0u);
  EXPECT_EQ(text->size(), 32u + 20u + 21u);
}

TEST(AppendLog, AnUnwritableFolderLosesTheLineQuietly) {
  ScratchFolder scratch;
  const std::string blocked = scratch.at("blocked");
  writeBytes(blocked, "not a folder");
  appendLog(blocked, "Connected 10.0.0.5 x");
  EXPECT_EQ(readBytes(blocked), "not a folder");
}

// At 1 MiB the log moves to baglanti.log.1 (replacing an older one) before the next line, so the
// newest line is always in baglanti.log; below it, or when the move fails, the line is appended.
TEST(AppendLog, RotatesAtOneMebibyte) {
  constexpr std::size_t kLimit = 1 << 20;
  const std::string older = "2020-01-01 00:00:00 older\n";
  struct Case {
    const char* What;
    std::size_t LogBytes;
    std::optional<std::string> PreviousRotated;  // baglanti.log.1 before the call
    bool RotatedIsFolder;                        // a folder in its place makes the rename fail
    bool WantRotation;
    bool RotatedReadOnly = false;  // the older baglanti.log.1 marked read-only
  };
  const std::vector<Case> cases = {
      {"one byte below the limit", kLimit - 1, std::nullopt, false, false},
      {"at the limit", kLimit, std::nullopt, false, true},
      {"above the limit, older rotation replaced", kLimit + 4096, older, false, true},
      {"read-only older rotation replaced", kLimit, older, false, true, true},
      {"rename fails: the line is still written", kLimit, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchFolder folder;
    const std::string log = connectionLogPath(folder.Path);
    const std::string rotated = log + ".1";
    const std::string before(c.LogBytes, 'x');
    writeBytes(log, before);
    if (c.PreviousRotated) writeBytes(rotated, *c.PreviousRotated);
    if (c.RotatedReadOnly) {
      // On Windows this sets the read-only attribute.
      std::filesystem::permissions(rotated, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    }
    if (c.RotatedIsFolder) {
      createDirectories(rotated);
      writeBytes(joinPath(rotated, "keep"), "x");
    }

    appendLog(folder.Path, "Not connected x");

    const auto text = readBytes(log);
    ASSERT_TRUE(text.has_value());
    const std::string line = text->substr(text->size() < 36 ? 0 : text->size() - 36);
    EXPECT_TRUE(
        std::regex_match(line, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Not connected x\n")))
        << line;
    if (c.WantRotation) {
      EXPECT_EQ(text->size(), 36u) << "the new log holds only the new line";
      EXPECT_TRUE(readBytes(rotated) == before) << "baglanti.log.1 holds the old log";
    } else {
      EXPECT_EQ(text->size(), c.LogBytes + 36u);
      EXPECT_TRUE(text->compare(0, c.LogBytes, before) == 0) << "the old lines are kept";
      if (!c.RotatedIsFolder) {
        EXPECT_FALSE(readBytes(rotated).has_value());
      }
    }
  }
}

}  // namespace
