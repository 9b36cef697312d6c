// The per-user data folder and the paths of the files inside it.
#include "connection/data_folder.h"

#include "os/files.h"

// Takes the per-user root from the environment, while the other paths are joined to whatever
// folder the caller passes in.
std::string appFolder() {
  std::string root = environmentVariable("LOCALAPPDATA").value_or("");
  // An unset variable has already become empty text, so one test covers both cases.
  if (root.empty()) root = temporaryDirectory();
  return joinPath(joinPath(root, "VELMOR"), "EkKullanici");
}

std::string pairingFilePath(const std::string& dataFolder) { return joinPath(dataFolder, kPairingFileName); }

std::string legacyPairingFilePath(const std::string& dataFolder) {
  return joinPath(dataFolder, kLegacyPairingFileName);
}

std::string connectionLogPath(const std::string& dataFolder) {
  return joinPath(dataFolder, kConnectionLogName);
}
