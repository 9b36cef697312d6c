// Connection log: the line format, appending to baglanti.log, and its rotation at 1 MiB.
#include "connection/connection_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "connection/data_folder.h"
#include "scratch_folder.h"
#include "test_helpers.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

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

// Numbered lines of 13 bytes ("line 0000001\n"...) cut to exactly the given size.
std::string numberedLines(std::size_t bytes) {
  std::string text;
  for (int number = 0; text.size() < bytes; ++number) {
    char line[24];
    std::snprintf(line, sizeof line, "line %07d\n", number);
    text += line;
  }
  text.resize(bytes);
  return text;
}

// What stands in the way of moving the log to baglanti.log.1.
enum class InTheWay { Nothing, ReadOnlyFile, Folder, FileHeldOpen };

// Holds baglanti.log.1 open as a log viewer would (reading, without sharing deletion), or does
// nothing where files held open can still be replaced.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path) {
#ifdef _WIN32
    Handle = CreateFileW(fsPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(Handle, INVALID_HANDLE_VALUE);
#else
    (void)path;
#endif
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  ~HeldOpen() {
#ifdef _WIN32
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
#endif
  }

 private:
#ifdef _WIN32
  HANDLE Handle = INVALID_HANDLE_VALUE;
#endif
};

// At 1 MiB the log moves to baglanti.log.1 (replacing an older one) before the next line, so the
// newest line is always in baglanti.log. Below it the line is appended; when the move fails the log
// keeps only its newest lines (about half the limit) so that it stays bounded.
TEST(AppendLog, RotatesAtOneMebibyte) {
  constexpr std::size_t kLimit = 1 << 20;
  const std::string older = "2020-01-01 00:00:00 older\n";
  enum class Want { Append, Rotate, KeepNewest };
  struct Case {
    const char* What;
    std::size_t LogBytes;
    std::optional<std::string> PreviousRotated;  // baglanti.log.1 before the call
    InTheWay Obstacle;
    Want Expected;
  };
  std::vector<Case> cases = {
      {"one byte below the limit", kLimit - 1, std::nullopt, InTheWay::Nothing, Want::Append},
      {"at the limit", kLimit, std::nullopt, InTheWay::Nothing, Want::Rotate},
      {"above the limit, older rotation replaced", kLimit + 4096, older, InTheWay::Nothing, Want::Rotate},
      {"read-only older rotation replaced", kLimit, older, InTheWay::ReadOnlyFile, Want::Rotate},
      {"a folder in the way: the newest lines are kept", kLimit, std::nullopt, InTheWay::Folder,
       Want::KeepNewest},
      {"far above the limit, folder in the way", 3 * kLimit + 5, std::nullopt, InTheWay::Folder,
       Want::KeepNewest},
  };
#ifdef _WIN32
  cases.push_back({"older rotation held open by a viewer: the newest lines are kept", kLimit, older,
                   InTheWay::FileHeldOpen, Want::KeepNewest});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchFolder folder;
    const std::string log = connectionLogPath(folder.Path);
    const std::string rotated = log + ".1";
    const std::string before = numberedLines(c.LogBytes);
    writeBytes(log, before);
    if (c.PreviousRotated) writeBytes(rotated, *c.PreviousRotated);
    if (c.Obstacle == InTheWay::ReadOnlyFile) {
      // On Windows this sets the read-only attribute.
      std::filesystem::permissions(rotated, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
    }
    if (c.Obstacle == InTheWay::Folder) {
      createDirectories(rotated);
      writeBytes(joinPath(rotated, "keep"), "x");
    }

    {
      std::optional<HeldOpen> viewer;
      if (c.Obstacle == InTheWay::FileHeldOpen) viewer.emplace(rotated);
      appendLog(folder.Path, "Not connected x");
    }

    const auto text = readBytes(log);
    ASSERT_TRUE(text.has_value());
    ASSERT_GE(text->size(), 36u);
    const std::string line = text->substr(text->size() - 36);
    EXPECT_TRUE(
        std::regex_match(line, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} Not connected x\n")))
        << line;
    const std::string kept = text->substr(0, text->size() - 36);
    switch (c.Expected) {
      case Want::Rotate:
        EXPECT_EQ(kept, "") << "the new log holds only the new line";
        EXPECT_TRUE(readBytes(rotated) == before) << "baglanti.log.1 holds the old log";
        break;
      case Want::Append:
        EXPECT_TRUE(kept == before) << "the old lines are kept";
        EXPECT_FALSE(readBytes(rotated).has_value());
        break;
      case Want::KeepNewest:
        EXPECT_LE(kept.size(), kLimit / 2);
        EXPECT_GT(kept.size(), kLimit / 2 - 13) << "no more than one line dropped beyond half the limit";
        EXPECT_EQ(before.compare(before.size() - kept.size(), kept.size(), kept), 0) << "the newest lines";
        EXPECT_EQ(before[before.size() - kept.size() - 1], '\n') << "cut at a line start";
        if (c.PreviousRotated) {
          EXPECT_TRUE(readBytes(rotated) == c.PreviousRotated) << "the held file untouched";
        }
        break;
    }
  }
}

}  // namespace
