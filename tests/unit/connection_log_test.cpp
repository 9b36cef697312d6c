// Connection log: the line format and appending to baglanti.log.
#include "connection/connection_log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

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

}  // namespace
