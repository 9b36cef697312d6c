// Record files through the program's own decoders, so that "ok" means what the program will load.
#include "doctor_record.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "connection/data_folder.h"
#include "connection/pairing_record.h"
#include "crash/crash_dumps.h"
#include "os/files.h"

RecordFile readJsonRecord(const std::string& dataFolder) {
  RecordFile file{pairingFilePath(dataFolder), RecordState::Missing, {}};
  const auto text = readWholeFile(file.Path);
  if (!text) return file;
  decodePairJson(*text, file.Holds);
  // A valid record can hold two empty fields, but then it gives the program nothing either.
  file.State = file.Holds.IP.empty() && file.Holds.Name.empty() ? RecordState::Damaged : RecordState::Ok;
  return file;
}

RecordFile readLegacyRecord(const std::string& dataFolder) {
  RecordFile file{legacyPairingFilePath(dataFolder), RecordState::Missing, {}};
  const auto text = readWholeFile(file.Path);
  if (!text) return file;
  applyLegacyRecord(*text, file.Holds);
  file.State = file.Holds.IP.empty() ? RecordState::NoAddress : RecordState::Ok;
  return file;
}

namespace {
// "EkKullanici-YYYYMMDD-HHMMSS.dmp" to "YYYY-MM-DD HH:MM:SS"; empty for any other name.
std::string dumpTime(const std::string& name) {
  if (!isDumpName(name)) return {};
  const std::string stamp = name.substr(kDumpNamePrefix.size(), 15);
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
         stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}
}  // namespace

std::vector<CrashDump> crashDumps(const std::string& dataFolder) {
  std::vector<CrashDump> dumps;
  std::error_code error;
  // Through char8_t, so that a folder name such as "Çalışan" survives on Windows too.
  const std::filesystem::path folder(std::u8string(dataFolder.begin(), dataFolder.end()));
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::u8string name8 = it->path().filename().u8string();
    const std::string name(name8.begin(), name8.end());
    const std::string when = dumpTime(name);
    if (!when.empty()) dumps.push_back(CrashDump{name, when});
  }
  std::sort(dumps.begin(), dumps.end(), [](const CrashDump& a, const CrashDump& b) { return a.When > b.When; });
  return dumps;
}

std::vector<std::string> logTail(const std::string& dataFolder, std::size_t count) {
  const auto text = readWholeFile(connectionLogPath(dataFolder));
  if (!text) return {};
  std::deque<std::string> last;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    last.push_back(line);
    if (last.size() > count) last.pop_front();
  }
  return {last.begin(), last.end()};
}
