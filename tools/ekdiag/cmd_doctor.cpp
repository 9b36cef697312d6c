// ekdiag doctor: the program's own search with every outcome kept, and the verdict that says why no
// register was found and what to do. The text report is also saved as tanilama.txt in the data
// folder, beside baglanti.log, so it can be sent to support.
#include <iostream>
#include <string>
#include <nlohmann/json.hpp>

#include "connection/data_folder.h"
#include "doctor_output.h"
#include "doctor_run.h"
#include "ekdiag.h"
#include "os/files.h"

namespace {
constexpr const char* kReportFileName = "tanilama.txt";

void saveReport(const std::string& dataFolder, const std::string& text) {
  const std::string path = joinPath(dataFolder, kReportFileName);
  if (!createDirectories(dataFolder) || !replaceFileAtomically(path, text)) {
    std::cerr << "The report could not be saved as " << path << ".\n";
  }
}
}  // namespace

int runDoctor(const Args& args) {
  bool json = false;
  bool pause = false;
  for (const auto& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "--pause") {
      pause = true;
    } else {
      return usageError("Unknown option for doctor: " + arg);
    }
  }
  const std::string folder = appFolder();
  const DoctorReport report = collectDiagnosis(folder);
  const std::string text = doctorText(report);
  saveReport(folder, text);
  if (json) {
    printJson(doctorJson(report));
  } else {
    std::cout << text << "\nSaved as " << joinPath(folder, kReportFileName) << '\n';
    std::cout.flush();
  }
  if (pause) {
    std::cerr << "Press Enter to close this window.\n";
    std::string line;
    std::getline(std::cin, line);
  }
  return report.Result.Selected.IP.empty() ? kExitNotFound : kExitOk;
}
