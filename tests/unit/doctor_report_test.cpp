// The doctor's report as printed: every word of ours Turkish by default (English only on request),
// each finding a paragraph of its own, and the run's success as the button or the search decides it.
#include "doctor/doctor_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "discovery/selection.h"
#include "doctor/doctor_addresses.h"
#include "doctor/doctor_json.h"
#include "doctor/doctor_text.h"
#include "doctor_record.h"
#include "interface_records.h"
#include "oracle.h"
#include "scratch_folder.h"

namespace {
HostFinding silentOrRefused(const std::string& ip, ProbeFailure failure, Presence present = Presence::Unknown) {
  HostFinding h;
  h.IP = ip;
  h.Outcome = ProbeOutcome{false, failure, 404};
  h.Present = present;
  return h;
}

NeighbourEntry neighbourOf(std::uint8_t last, NeighbourFreshness freshness, const char* state) {
  NeighbourEntry e;
  e.Address = {192, 168, 1, last};
  e.Hardware = {0x02, 0, 0, 0, 0, last};
  e.State = state;
  e.Resolved = true;
  e.Freshness = freshness;
  return e;
}

// A report with something in every section: two adapters (one with a duplicate address), a damaged
// record, a remembered address that refuses, a sweep with each kind of host, an offer.
DoctorReport busyReport() {
  DoctorReport r;
  r.StartedAt = "2026-12-17 10:00:00";
  r.Adapters = {{"Ethernet", AdapterKind::Ethernet, true, {"192.168.1.1"}}, {"VPN", AdapterKind::Tunnel, false, {}}};
  r.Addresses = {{"192.168.1.50", "255.255.255.0", SweepSkip::None, AddressState::Duplicate, "Ethernet"},
                 {"169.254.7.7", "255.255.0.0", SweepSkip::LinkLocal, AddressState::Tentative, "VPN"}};
  r.Targets.hosts = {"192.168.1.1", "192.168.1.20", "192.168.1.33", "192.168.1.40"};
  r.DataFolder = "/veri";
  r.Json = RecordFile{"/veri/AnaKasa.json", RecordState::Damaged, {}};
  r.Legacy = RecordFile{"/veri/AnaKasa.txt", RecordState::Ok, {"KASA", "192.168.1.20"}};
  r.Loaded = {"KASA", "192.168.1.20"};
  r.LogTail = {"2026-12-17 09:00:00 Connected 192.168.1.20"};
  r.NameLookedUp = true;
  r.SweepRan = true;

  DiagnosisInput& in = r.Diagnosis;
  in.Result = scanResultOf(ScanOutcome::NoneFound);
  in.Remembered = silentOrRefused("192.168.1.20", ProbeFailure::Refused);
  in.NameAnswers = {silentOrRefused("192.168.1.20", ProbeFailure::Refused)};
  in.Sweep = {silentOrRefused("192.168.1.1", ProbeFailure::Refused), silentOrRefused("192.168.1.20", ProbeFailure::Refused),
              silentOrRefused("192.168.1.33", ProbeFailure::ConnectTimedOut, Presence::ResolvedNow),
              silentOrRefused("192.168.1.40", ProbeFailure::HttpStatus)};
  in.Offers = {{{"KASA2", "192.168.1.40"}, ProbeOutcome{true}}};
  in.Gateways = {"192.168.1.1"};
  in.OwnAddresses = {"192.168.1.50"};
  in.DuplicateAddresses = {"192.168.1.50"};
  in.Networks = {LocalNetwork{{192, 168, 1, 50}, {255, 255, 255, 0}}};
  in.RememberedIP = "192.168.1.20";
  in.Progress = {.Targets = 4,
                 .Probed = 4,
                 .Cancelled = 0,
                 .RememberedMs = 600,
                 .NameMs = 100,
                 .SweepMs = 9800,
                 .TotalMs = 10500,
                 .Adapters = 1};
  for (const ProbeClass probeClass : kProbeClasses) r.Counts[probeClass] = 0;
  r.Counts[ProbeClass::Refused] = 2;
  r.Counts[ProbeClass::NoAnswer] = 1;
  r.Counts[ProbeClass::WrongPage] = 1;
  r.Alive = {{"192.168.1.1", in.Sweep[0].Outcome, neighbourOf(1, NeighbourFreshness::Confirmed, "reachable")},
             {"192.168.1.33", in.Sweep[2].Outcome, neighbourOf(33, NeighbourFreshness::Lingering, "stale")}};
  r.Neighbours = {true, true, 3, 2, {{NeighbourFreshness::Lingering, 1}, {NeighbourFreshness::Unresolved, 1}},
                  {1, Presence::ResolvedNow}};
  r.SearchMs = 10500;
  r.ElapsedMs = 11200;
  return r;
}

// Words of ours that the Turkish report must not hold. The verdict codes (the first line, for support)
// and the program's own texts in quotes are left out before looking.
const char* const kReportEnglishWords[] = {"refused", "register", "wrong-page", "no-answer", "connection", "status",
                                     "reachable", "stale", "failed", "incomplete", "unresolved", "lingering",
                                     "confirmed", "answer", "gateway", "mask ", "swept", "skipped", "missing",
                                     "damaged", "address", "name ", "sweep", "probe", "evidence", "0 ms", " of ",
                                     " and ", "none", "wired", "tunnel", "down", "DUPLICATE", "tentative"};

// The text as one line: every run of spaces and line ends as one space, so wrapped sentences and
// padded labels are found as written.
std::string flattened(const std::string& text) {
  std::string flat;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space || flat.empty() || flat.back() != ' ') flat += space ? ' ' : c;
  }
  return flat;
}

std::string withoutCodesAndQuotes(const std::string& text) {
  std::string out = text.substr(text.find('\n'));
  for (std::size_t open; (open = out.find('"')) != std::string::npos;) {
    const std::size_t close = out.find('"', open + 1);
    if (close == std::string::npos) break;
    out.erase(open, close - open + 1);
  }
  return out;
}

TEST(DoctorReport, DefaultReportHoldsNoEnglishWordOfOurs) {
  DoctorReport r = busyReport();
  r.Conclusion = diagnose(r.Diagnosis);
  const std::string turkish = doctorText(r, Language::Turkish);
  const std::string plain = withoutCodesAndQuotes(turkish);
  for (const char* word : kReportEnglishWords) EXPECT_EQ(plain.find(word), std::string::npos) << word << " in\n" << turkish;
  // Each finding is a numbered paragraph; the numbers and durations as a Turkish technician writes them.
  for (const char* part : {"SONUÇ: closed-and-filtered, wrong-server, remembered-other-device, duplicate-address",
                           "1) İki grup", "4) Bu bilgisayarın 192.168.1.50", "11,2 sn (arama 10,5 sn)", "tarama 9,8 sn",
                           "ÇAKIŞMA", "reddetti: bağlantı reddedildi", "ARP eskimiş 02:00:00:00:00:21",
                           "HTTP durum kodu", "bozuk veya boş", "sayfa açılıyor"})
    EXPECT_NE(turkish.find(part), std::string::npos) << part << " in\n" << turkish;

  const std::string english = doctorText(r, Language::English);
  for (const char* part : {"VERDICT: closed-and-filtered", "refused: connection refused", "ARP stale", "status 404"})
    EXPECT_NE(english.find(part), std::string::npos) << part << " in\n" << english;
}

TEST(DoctorReport, SuccessIsTheTypedAddressOrElseTheSearch) {
  DoctorReport r = busyReport();
  EXPECT_FALSE(doctorSucceeded(r));
  r.Diagnosis.Result =
      scanResultOf(ScanOutcome::SingleFound, {"KASA", "192.168.1.33"}, {{"KASA", "192.168.1.33"}});
  EXPECT_TRUE(doctorSucceeded(r));
  // The search finds a register, but the typed address is wrong: "IP İLE BAĞLAN" would fail.
  r.Diagnosis.Typed = true;
  r.Diagnosis.RememberedIP = "192.168.1.21";
  r.Diagnosis.Remembered = silentOrRefused("192.168.1.21", ProbeFailure::ConnectTimedOut);
  EXPECT_FALSE(doctorSucceeded(r));
  r.Diagnosis.Remembered->Outcome = ProbeOutcome{true};
  EXPECT_TRUE(doctorSucceeded(r));
}

// The program's message in the report and the JSON is the one the program would show: after a typed
// address, the button's own, whatever the search after it finds.
TEST(DoctorReport, ProgramMessageIsTheTypedAddressCheckOrElseTheSearch) {
  const Pair kasa{"KASA", "192.168.1.33"};
  const Pair typedPair{"", "192.168.1.21"};
  const struct {
    const char* Label;
    std::optional<ProbeOutcome> TypedCheck;  // the check of 192.168.1.21, when it was typed
    ScanResult Search;
    const char* Message;  // the oracle's name of the program's message
  } cases[] = {
      {"no typed address: the search's", std::nullopt, scanResultOf(ScanOutcome::SingleFound, kasa, {kasa}),
       "msgSingleFound"},
      {"the typed address answers", ProbeOutcome{true}, scanResultOf(ScanOutcome::ManualConfirmed, typedPair, {typedPair}),
       "msgManualConfirmed"},
      {"nothing at the typed address, the search finds the register elsewhere",
       ProbeOutcome{false, ProbeFailure::ConnectTimedOut}, scanResultOf(ScanOutcome::SingleFound, kasa, {kasa}),
       "msgManualFailed"},
      {"the typed address refuses, the search finds nothing", ProbeOutcome{false, ProbeFailure::Refused},
       scanResultOf(ScanOutcome::NoneFound), "msgManualFailed"},
  };
  for (const auto& c : cases) {
    DoctorReport r = busyReport();
    if (c.TypedCheck) {
      r.Diagnosis.RememberedIP = typedPair.IP;
      r.Diagnosis.Typed = true;
      HostFinding check;
      check.IP = typedPair.IP;
      check.Outcome = *c.TypedCheck;
      r.Diagnosis.Remembered = check;
    }
    r.Diagnosis.Result = c.Search;
    r.Conclusion = diagnose(r.Diagnosis);
    const std::string message = oracleText("texts", c.Message);
    EXPECT_EQ(doctorJson(r).at("message").get<std::string>(), message) << c.Label;
    const std::string turkish = flattened(doctorText(r, Language::Turkish));
    EXPECT_NE(turkish.find("Programın mesajı \"" + message + "\""), std::string::npos) << c.Label << ": " << turkish;
  }
}
// Crash dumps are listed newest first with the time their names give; files of another shape are not.
TEST(DoctorReport, CrashDumpsNewestFirstWithWhatToSend) {
  ScratchFolder folder;
  for (const char* name : {"EkKullanici-20261216-094500.dmp", "EkKullanici-20261217-101502.dmp", "EkKullanici-2026.dmp",
                           "EkKullanici-20261217-1015xx.dmp", "baglanti.log", "Başka-20261217-101502.dmp"})
    writeBytes(joinPath(folder.Path, name), "x");
  const auto dumps = crashDumps(folder.Path);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].Name, "EkKullanici-20261217-101502.dmp");
  EXPECT_EQ(dumps[0].When, "2026-12-17 10:15:02");
  EXPECT_EQ(dumps[1].When, "2026-12-16 09:45:00");

  DoctorReport r = busyReport();
  r.Conclusion = diagnose(r.Diagnosis);
  r.CrashDumps = dumps;
  const std::string turkish = flattened(doctorText(r, Language::Turkish));
  for (const char* part : {"Çökme dökümleri EkKullanici-20261217-101502.dmp 2026-12-17 10:15:02",
                           "en yenisini (EkKullanici-20261217-101502.dmp) tanilama.txt ile birlikte desteğe gönderin"})
    EXPECT_NE(turkish.find(part), std::string::npos) << part << " in " << turkish;
  EXPECT_TRUE(crashDumps(joinPath(folder.Path, "yok")).empty());
}
}  // namespace

namespace {
// The JSON's `swept` for each of this PC's addresses is what the search really sweeps: never a
// loopback, public, link-local or down adapter's address, nor one Windows does not use yet.
TEST(DoctorReport, SweptOnlyWhereTheSearchSweeps) {
  const std::vector<InterfaceRecord> interfaces = {
      withGateway(up({net("192.168.1.50/24"), inState(AddressState::Tentative, net("192.168.2.50/24"))}),
                  "192.168.1.1"),
      record(true, true, {net("127.0.0.1/8")}),
      up({net("8.8.8.8/24"), net("169.254.7.7/16"), net("100.64.0.5/10")}),
      record(false, false, {net("10.0.0.5/24")}),
  };
  const struct {
    const char* IP;
    bool Swept;
  } expected[] = {{"192.168.1.50", true}, {"192.168.2.50", false}, {"127.0.0.1", false}, {"8.8.8.8", false},
                  {"169.254.7.7", false}, {"100.64.0.5", false},   {"10.0.0.5", false}};
  DoctorReport r = busyReport();
  r.Addresses = pcAddresses(interfaces);
  r.Conclusion = diagnose(r.Diagnosis);
  const auto addresses = doctorJson(r).at("thisPC").at("addresses");
  ASSERT_EQ(addresses.size(), std::size(expected));
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(addresses[i].at("ip").get<std::string>(), expected[i].IP);
    EXPECT_EQ(addresses[i].at("swept").get<bool>(), expected[i].Swept) << expected[i].IP;
  }
}

// A record the program saved after a typed address holds no name: it is a record, not a damaged one.
TEST(DoctorReport, RecordFilesAsTheProgramReadsThem) {
  const struct {
    const char* Label;
    const char* Json;  // nullptr: no file
    RecordState State;
  } cases[] = {
      {"no record", nullptr, RecordState::Missing},
      {"a searched register", R"({"machineName":"KASA","ip":"192.168.1.20"})", RecordState::Ok},
      {"a typed address: no name", R"({"machineName":"","ip":"192.168.1.20"})", RecordState::Ok},
      {"both fields empty", R"({"machineName":"","ip":""})", RecordState::Damaged},
      {"not JSON", "AnaKasa", RecordState::Damaged},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    if (c.Json) writeBytes(folder.at("AnaKasa.json"), c.Json);
    EXPECT_EQ(readJsonRecord(folder.Path).State, c.State) << c.Label;
  }
}
}  // namespace
