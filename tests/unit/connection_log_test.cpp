// Connection log: the line format, appending to baglanti.log, and its rotation at 1 MiB.
#include "connection/connection_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "connection/data_folder.h"
#include "held_file.h"
#include "oracle.h"
#include "os/socket.h"
#include "platform_facts.h"
#include "scratch_folder.h"
#include "test_helpers.h"
#include "timing_allowance.h"

namespace {

// The log's two sizes as the oracle holds them: where it moves to baglanti.log.1, and where it
// takes no more lines.
const std::uint64_t kRotationBytes = static_cast<std::uint64_t>(oracleNumber("log", "rotationBytes"));
const std::uint64_t kHardCapBytes = static_cast<std::uint64_t>(oracleNumber("log", "hardCapBytes"));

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

// The longest end of `text` of at most `limit` bytes that starts a line.
std::string newestLines(const std::string& text, std::size_t limit) {
  std::size_t start = text.size() > limit ? text.size() - limit : 0;
  while (start > 0 && start < text.size() && text[start - 1] != '\n') ++start;
  return text.substr(start);
}

// What stands in the way of moving the log to baglanti.log.1.
enum class InTheWay { Nothing, ReadOnlyFile, Folder, FileHeldOpen };

// At 1 MiB the log moves to baglanti.log.1 (replacing an older one) before the next line, so the
// newest line is always in baglanti.log. Below it the line is appended; when the move fails the log
// keeps only its newest lines (about half the limit) so that it stays bounded.
TEST(AppendLog, RotatesAtOneMebibyte) {
  const std::size_t kLimit = kRotationBytes;
  const std::string older = "2020-01-01 00:00:00 older\n";
  enum class Want { Append, Rotate, KeepNewest };
  struct Case {
    const char* What;
    std::size_t LogBytes;
    std::optional<std::string> PreviousRotated;  // baglanti.log.1 before the call
    InTheWay Obstacle;
    Want Expected;
    std::size_t ZeroTail = 0;  // the log's last bytes are zeros (a power loss after the file grew)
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
      // Half the limit back from the end falls exactly on a line start: that whole line is kept.
      {"the cut exactly at a line start", kLimit + 2, std::nullopt, InTheWay::Folder, Want::KeepNewest},
      {"the kept half zero-filled, no line end in it: nothing of it is kept", kLimit, std::nullopt,
       InTheWay::Folder, Want::KeepNewest, kLimit * 3 / 4},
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
    const std::string before = numberedLines(c.LogBytes - c.ZeroTail) + std::string(c.ZeroTail, '\0');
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
      std::optional<HeldFile> viewer;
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
        EXPECT_TRUE(kept == newestLines(before, kLimit / 2))
            << "the newest whole lines within half the limit: kept " << kept.size() << " bytes";
        if (c.PreviousRotated) {
          EXPECT_TRUE(readBytes(rotated) == c.PreviousRotated) << "the held file untouched";
        }
        break;
    }
  }
}

// After a failed rotation the next attempt waits, longer each time; lines go on up to a hard cap.
TEST(LogRotationRules, BackOffAfterAFailureAndStopAtTheHardCap) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  EXPECT_EQ(rotationBackoff(1), seconds(30));
  EXPECT_EQ(rotationBackoff(2), seconds(60));
  EXPECT_EQ(rotationBackoff(3), seconds(120));
  EXPECT_EQ(rotationBackoff(7), minutes(30));
  EXPECT_EQ(rotationBackoff(1000), minutes(30));

  const auto t0 = Clock::now();
  LogRotationState state;
  EXPECT_FALSE(rotationDue(kRotationBytes - 1, state, t0));
  EXPECT_TRUE(rotationDue(kRotationBytes, state, t0));
  noteRotation(state, false, t0);
  EXPECT_FALSE(rotationDue(kRotationBytes, state, t0 + seconds(29))) << "waiting after the first failure";
  EXPECT_TRUE(rotationDue(kRotationBytes, state, t0 + seconds(30)));
  noteRotation(state, false, t0 + seconds(30));
  EXPECT_FALSE(rotationDue(kRotationBytes, state, t0 + seconds(89))) << "twice as long after the second";
  EXPECT_TRUE(rotationDue(kRotationBytes, state, t0 + seconds(90)));
  noteRotation(state, true, t0 + seconds(90));
  EXPECT_TRUE(rotationDue(kRotationBytes, state, t0 + seconds(90))) << "a success forgets the failures";
  noteRotation(state, false, t0 + seconds(100));
  EXPECT_FALSE(rotationDue(kRotationBytes, state, t0 + seconds(129))) << "a new failure waits again";
  EXPECT_TRUE(rotationDue(kRotationBytes, state, t0 + seconds(130))) << "30 s, as after a first failure";

  EXPECT_TRUE(fitsUnderHardCap(0, 36));
  EXPECT_TRUE(fitsUnderHardCap(kHardCapBytes - 36, 36));
  EXPECT_FALSE(fitsUnderHardCap(kHardCapBytes - 35, 36));
  EXPECT_FALSE(fitsUnderHardCap(kHardCapBytes + 1, 0));
}

// Neither the move nor the cut works (on Windows: baglanti.log itself held by a viewer; on both
// systems: folders where baglanti.log.1 and the cut's temporary file go). The line is appended at once
// (the log is written on the UI thread: the cut does not wait for the viewer), the next line makes no
// new attempt even once the way is free, and a log at the hard cap takes no more.
TEST(AppendLog, AFailedRotationWaitsAndTheLogStopsAtTheHardCap) {
  constexpr std::size_t kLine = 36;  // "YYYY-MM-DD HH:MM:SS Not connected x\n"
  enum class Block { Folders, LogHeld };
  std::vector<Block> blocks = {Block::Folders};
#ifdef _WIN32
  blocks.push_back(Block::LogHeld);
#endif
  for (const Block block : blocks) {
    for (const std::size_t logBytes : {std::size_t{kRotationBytes}, std::size_t{kHardCapBytes - kLine + 1}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(block)) + " " + std::to_string(logBytes));
      ScratchFolder folder;
      const std::string log = connectionLogPath(folder.Path);
      const std::string before = numberedLines(logBytes);
      writeBytes(log, before);
      {
        std::optional<HeldFile> viewer;
        if (block == Block::LogHeld) {
          viewer.emplace(log);
        } else {
          for (const std::string& blocked : {log + ".1", log + ".tmp"}) {
            createDirectories(blocked);
            writeBytes(joinPath(blocked, "keep"), "x");
          }
        }
        const auto start = Clock::now();
        appendLog(folder.Path, "Not connected x");
        // The cut reads half a megabyte and writes it back: 2-10 ms under Wine here. Waiting for
        // the viewer as a record's save does would add over 600 ms.
        EXPECT_LT(since(start).count(), within(Millis(100), Millis(200))) << "the line waited";
      }
      auto text = readBytes(log);
      ASSERT_TRUE(text.has_value());
      if (logBytes + kLine > kHardCapBytes) {
        EXPECT_TRUE(*text == before) << "the line past the hard cap is dropped";
        continue;
      }
      EXPECT_EQ(text->size(), logBytes + kLine) << "rotation failed, the line appended";
      std::filesystem::remove_all(fsPath(log + ".1"));
      std::filesystem::remove_all(fsPath(log + ".tmp"));
      appendLog(folder.Path, "Not connected x");
      text = readBytes(log);
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(text->size(), logBytes + 2 * kLine) << "no new attempt within the back-off";
      EXPECT_FALSE(readBytes(log + ".1").has_value());
    }
  }
}

// The program says once how this system reports a refused connect, as soon as a connect has shown it:
// on a Windows that keeps its SYN retries, a stopped server reads as a silent one.
TEST(LogRefusalReportOnce, OneLineOnceAConnectWasMade) {
  ScratchFolder folder;
  Endpoint closed;
  {
    const Socket listener = listenTcp(Endpoint{kLoopback, 0});
    ASSERT_TRUE(listener.valid());
    closed = *localEndpoint(listener);
  }
  Socket client;
  connectTcp(backgroundContext(), closed, Clock::now() + Millis(2000), client);
  logRefusalReportOnce(folder.Path);
  logRefusalReportOnce(folder.Path);
  const auto text = readBytes(connectionLogPath(folder.Path));
  ASSERT_TRUE(text.has_value());
  // The sentence as this platform must give it, typed out in platform_facts.h.
  const std::string line = std::string(" Network: ") + expectedRefusal().Sentence + "\n";
  EXPECT_EQ(text->size(), 19 + line.size()) << "one line: " << *text;
  EXPECT_EQ(text->find(line), 19u) << *text;
}

}  // namespace
