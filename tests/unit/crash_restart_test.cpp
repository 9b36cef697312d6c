// After a crash: when the program starts itself again (a table of start, crash and earlier restart
// times), the history handed to the new instance, the dump names and which old dumps go, and the log
// lines the crashed process writes without the heap.
#include "crash/crash_restart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/connection_log.h"
#include "crash/crash_dumps.h"
#include "crash/crash_log.h"
#include "test_helpers.h"

namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// Fills the slots from the front in the order given, oldest first, and lets Count grow with them.
// Nothing checks the length here, so a list must fit in Times; the lists in these tests hold at
// most three.
RestartHistory historyOf(const std::vector<Millis>& times) {
  RestartHistory history;
  for (const Millis time : times) history.Times[history.Count++] = time;
  return history;
}

// Copies only the first Count entries, so whatever the unused slots of Times hold cannot make two
// equal histories compare unequal.
std::vector<Millis> timesOf(const RestartHistory& history) {
  return {history.Times.begin(), history.Times.begin() + static_cast<std::ptrdiff_t>(history.Count)};
}

TEST(DecideRestart, BoundsByRunTimeAndByRestartsInTenMinutes) {
  // The clock starts at an hour, so that "ten minutes before" is never negative.
  const Millis t0 = minutes(60);
  // Each row is judged on its own, with a history built afresh from Earlier, so the order of the
  // rows does not matter.
  const struct {
    const char* Name;
    std::vector<Millis> Earlier;
    // Both are read on the same clock as the history. Their difference is the run time: 59 s is
    // refused, 60 s is enough.
    Millis Started, Crashed;
    RestartVerdict Verdict;
    // The history expected back. A restart drops the times ten minutes old or older and appends
    // the crash: 60, 62 and 64 min with a crash at 70 min leave 62, 64 and 70. A refusal returns
    // Earlier unchanged.
    std::vector<Millis> Next;
  } cases[] = {
      {"first crash after a long run", {}, t0, t0 + minutes(30), RestartVerdict::Restart, {t0 + minutes(30)}},
      {"exactly a minute of run", {}, t0, t0 + seconds(60), RestartVerdict::Restart, {t0 + seconds(60)}},
      {"a crash within the first minute", {}, t0, t0 + seconds(59), RestartVerdict::RanTooShort, {}},
      {"a crash at once after a restart", {t0}, t0, t0 + seconds(5), RestartVerdict::RanTooShort, {t0}},
      {"two restarts within ten minutes: a third is allowed",
       {t0, t0 + minutes(2)},
       t0 + minutes(2),
       t0 + minutes(4),
       RestartVerdict::Restart,
       {t0, t0 + minutes(2), t0 + minutes(4)}},
      {"three restarts within ten minutes: no fourth",
       {t0, t0 + minutes(2), t0 + minutes(4)},
       t0 + minutes(4),
       t0 + minutes(6),
       RestartVerdict::TooManyRestarts,
       {t0, t0 + minutes(2), t0 + minutes(4)}},
      {"the oldest of three exactly ten minutes old no longer counts",
       {t0, t0 + minutes(2), t0 + minutes(4)},
       t0 + minutes(4),
       t0 + minutes(10),
       RestartVerdict::Restart,
       {t0 + minutes(2), t0 + minutes(4), t0 + minutes(10)}},
      {"restarts long ago are forgotten",
       {t0, t0 + minutes(1), t0 + minutes(2)},
       t0 + minutes(2),
       t0 + minutes(40),
       RestartVerdict::Restart,
       {t0 + minutes(40)}},
      {"a short run counts first, whatever the history",
       {t0, t0 + minutes(2), t0 + minutes(4)},
       t0 + minutes(4),
       t0 + minutes(4) + seconds(10),
       RestartVerdict::RanTooShort,
       {t0, t0 + minutes(2), t0 + minutes(4)}},
      {"a time after the crash (not this boot's clock) still counts",
       {t0 + minutes(90), t0 + minutes(91), t0 + minutes(92)},
       t0,
       t0 + minutes(5),
       RestartVerdict::TooManyRestarts,
       {t0 + minutes(90), t0 + minutes(91), t0 + minutes(92)}},
  };
  for (const auto& c : cases) {
    const RestartDecision decision = decideRestart(historyOf(c.Earlier), c.Started, c.Crashed);
    EXPECT_EQ(decision.Verdict, c.Verdict) << c.Name;
    EXPECT_EQ(timesOf(decision.Next), c.Next) << c.Name;
  }
}

// Crashes fall at 62, 64, 66 and 68 min. The first three are restarted and recorded; at 68 the
// oldest record is six minutes old, so all three still count and the fourth crash is refused.
TEST(DecideRestart, ACrashLoopEndsAfterThreeRestarts) {
  // Each instance runs two minutes and crashes; the history goes from each to the next as text.
  RestartHistory history;
  Millis started = minutes(60);
  int restarts = 0;
  // The bound of ten only stops the test from running forever if no refusal comes; the count
  // checked after the loop would then be 10 and fail.
  for (; restarts < 10; ++restarts) {
    const RestartDecision decision = decideRestart(history, started, started + minutes(2));
    if (decision.Verdict != RestartVerdict::Restart) {
      EXPECT_EQ(decision.Verdict, RestartVerdict::TooManyRestarts);
      break;
    }
    // Going through the text means that an entry lost in formatting or parsing would allow extra
    // restarts and show in the final count.
    history = parseRestartHistory(formatRestartHistory(decision.Next).view());
    // The next instance starts at the moment of the crash. Its two minutes of run are over the one
    // minute limit, so only the number of restarts can end the loop.
    started += minutes(2);
  }
  EXPECT_EQ(restarts, 3);
}

TEST(RestartHistoryText, RoundTripsAndRefusesAnythingElse) {
  // The last value does not fit in 32 bits, so a narrower type in either direction would break the
  // round trip.
  const RestartHistory three = historyOf({Millis(1), Millis(600'000), Millis(18'446'744'073'709)});
  EXPECT_EQ(formatRestartHistory(three).view(), "1,600000,18446744073709");
  EXPECT_EQ(timesOf(parseRestartHistory("1,600000,18446744073709")), timesOf(three));
  EXPECT_EQ(formatRestartHistory({}).view(), "");
  // A longer list (written by hand) keeps its newest three.
  EXPECT_EQ(timesOf(parseRestartHistory("1,2,3,4")), (std::vector<Millis>{Millis(2), Millis(3), Millis(4)}));
  // One bad item refuses the whole list: "1,,2" yields no entries, not the two readable ones.
  // Signs and spaces are refused too, and the twenty nines are more than 64 bits can hold.
  for (const char* junk :
       {"", ",", "1,", ",1", "1,,2", "-1", "+1", "1 ,2", "x", "1;2", "99999999999999999999"}) {
    EXPECT_EQ(parseRestartHistory(junk).Count, 0u) << junk;
  }
}

TEST(DumpNames, LocalTimeInTheNameAndNothingElseTakenForADump) {
  // Each field is padded with zeros to a fixed width, as 2 January 03:04:05 shows, so names sorted
  // as text are also sorted by time.
  EXPECT_EQ(dumpName(localTime(2026, 12, 17, 15, 30, 0)).view(), "EkKullanici-20261217-153000.dmp");
  EXPECT_EQ(dumpName(localTime(2027, 1, 2, 3, 4, 5)).view(), "EkKullanici-20270102-030405.dmp");
  EXPECT_TRUE(isDumpName(dumpName(localTime(1999, 12, 31, 23, 59, 59)).view()));
  // Most of these miss a real name by one detail: an added ending, a missing hyphen, a hyphen one
  // place off at the same total length, a letter among the digits, or the wrong case.
  for (const char* other : {"EkKullanici-20261217-153000.dmp.tmp", "EkKullanici-20261217153000.dmp",
                            "EkKullanici-2026121-1530000.dmp", "EkKullanici-20261217-15300a.dmp",
                            "ekkullanici-20261217-153000.dmp", "EkKullanici-20261217-153000.DMP",
                            "baglanti.log", "AnaKasa.json", ""}) {
    EXPECT_FALSE(isDumpName(other)) << other;
  }
}

TEST(DumpsToPrune, KeepsTheNewestByTheTimeInTheName) {
  // Deliberately out of time order, with "notes.dmp" sharing only the ending, so neither the
  // folder's order nor the extension can decide what goes.
  const std::vector<std::string> folder = {
      "EkKullanici-20261217-153000.dmp",
      "baglanti.log",
      "EkKullanici-20251231-235959.dmp",
      "EkKullanici-20261217-090000.dmp",
      "AnaKasa.json",
      "EkKullanici-20260101-000000.dmp",
      "notes.dmp",
  };
  // The two dumps of 20261217 stay. The rest come back newest first, which is not their order in
  // the folder, and the comparison fixes that order too.
  EXPECT_EQ(dumpsToPrune(folder, 2),
            (std::vector<std::string>{"EkKullanici-20260101-000000.dmp", "EkKullanici-20251231-235959.dmp"}));
  // Even when none are kept, only the four dump names are listed; the log, the settings file and
  // "notes.dmp" are left alone.
  EXPECT_EQ(dumpsToPrune(folder, 0).size(), 4u);
  EXPECT_TRUE(dumpsToPrune(folder, 4).empty());
  EXPECT_TRUE(dumpsToPrune({"baglanti.log", "baglanti.log.1"}, 0).empty());
}

TEST(CrashLogLines, LaidOutAsEveryLogLine) {
  const std::tm time = localTime(2026, 1, 2, 3, 4, 5);
  // Codes are written as eight hexadecimal digits, so 0x5 becomes 0x00000005. For restartLogLine a
  // nonzero last argument turns the Restart verdict into the failure line, with the error in
  // decimal.
  const struct {
    CrashLogLine Line;
    const char* Text;
  } cases[] = {
      {crashLogLine(time, 0xC0000005, "EkKullanici-20260102-030405.dmp", 0),
       "Crashed: exception 0xC0000005, dump EkKullanici-20260102-030405.dmp"},
      {crashLogLine(time, 0x80000003, "", 0x80070005),
       "Crashed: exception 0x80000003, no dump (error 0x80070005)"},
      {crashLogLine(time, 0x5, "EkKullanici-20260102-030405.dmp", 0),
       "Crashed: exception 0x00000005, dump EkKullanici-20260102-030405.dmp"},
      {crashLogLine(time, 0xC0000005, "", 5), "Crashed: exception 0xC0000005, no dump (error 0x00000005)"},
      {restartLogLine(time, RestartVerdict::Restart, 0), "Restarting after the crash"},
      {restartLogLine(time, RestartVerdict::RanTooShort, 0),
       "Not restarting after the crash: the program ran less than a minute"},
      {restartLogLine(time, RestartVerdict::TooManyRestarts, 0),
       "Not restarting after the crash: three restarts within ten minutes"},
      {restartLogLine(time, RestartVerdict::Restart, 2), "Restart after the crash failed: error 2"},
  };
  // The expected line comes from the ordinary log's formatter with the same time, so a change to
  // that layout which the crash lines do not follow fails here.
  for (const auto& c : cases) EXPECT_EQ(std::string(c.Line.view()), formatLogLine(time, c.Text));
}

}  // namespace
