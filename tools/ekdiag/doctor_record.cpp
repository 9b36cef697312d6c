// Record files through the program's own decoders, so that "ok" means what the program will load.
#include "doctor_record.h"

#include <deque>
#include <sstream>

#include "connection/data_folder.h"
#include "connection/pairing_record.h"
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
