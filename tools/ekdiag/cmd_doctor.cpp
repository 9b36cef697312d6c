// ekdiag doctor: the program's own search with every outcome kept, and the verdict that says why no
// register was found and what to do. The report is also saved as tanilama.txt (and tanilama.json) in
// the data folder, beside baglanti.log, so it can be sent to support; the previous pair is kept as
// tanilama-önceki.*, so a report from before and after a change can be sent together.
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "command_texts.h"
#include "connection/data_folder.h"
#include "discovery/address.h"
#include "doctor/doctor_json.h"
#include "doctor/doctor_text.h"
#include "doctor_run.h"
#include "ekdiag.h"
#include "os/files.h"

namespace {
constexpr const char* kReportName = "tanilama";
constexpr const char* kPreviousSuffix = "-önceki";

// Old Notepad reads UTF-8 only with a byte-order mark, and lines only with CR LF.
std::string notepadText(const std::string& text) {
  std::string out = "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Keeps the previous report under its "-önceki" name, then writes the new one in its place.
bool saveKeepingPrevious(const std::string& folder, const std::string& extension, const std::string& contents) {
  const std::string path = joinPath(folder, std::string(kReportName) + extension);
  if (readWholeFile(path)) renameReplacing(path, joinPath(folder, std::string(kReportName) + kPreviousSuffix + extension));
  return replaceFileAtomically(path, contents, HeldTarget::Wait);
}

// `text` and `json` are the report as printed; the saved text opens with the header as well.
// Returns whether both files were saved.
bool saveReport(const std::string& folder, const std::string& header, const std::string& text,
                const nlohmann::ordered_json& json, const Say& say) {
  const bool saved =
      createDirectories(folder) && saveKeepingPrevious(folder, ".txt", notepadText(header + "\n" + text)) &&
      saveKeepingPrevious(folder, ".json",
                          json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
  if (!saved) std::cerr << say("Rapor kaydedilemedi: ", "The report could not be saved in ") << folder << '\n';
  return saved;
}

struct DoctorOptions {
  bool Json = false;
  bool Pause = false;
  std::string TypedIP;
};

// Empty when the arguments are fine, else the sentence for the usage error.
std::string parseOptions(const Args& args, DoctorOptions& options, const Say& say) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.Json = true;
    } else if (arg == "--pause") {
      options.Pause = true;
    } else if (arg == "--ip") {
      if (i + 1 >= args.size()) return needsValueText(arg, say);
      // The address is taken as the program takes a typed one.
      const auto address = parseManualIP(args[++i]);
      if (!address) return typedAddressFormText(say);
      options.TypedIP = *address;
    } else {
      return unknownOptionText("doctor", arg, say);
    }
  }
  return {};
}
}  // namespace

int runDoctor(const Args& args, const Say& say) {
  DoctorOptions options;
  if (const auto error = parseOptions(args, options, say); !error.empty()) return usageError(error, say);
  const auto limit = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(doctorTimeLimit(!options.TypedIP.empty())).count());
  if (!options.Json) {
    std::cout << say("Ana kasa aranıyor; bu en fazla " + limit + " saniye sürer, lütfen bekleyin...",
                     "Searching for the register; this takes at most " + limit + " seconds, please wait...")
              << std::endl;
  }
  const std::string folder = appFolder();
  const DoctorReport report = collectDiagnosis(folder, options.TypedIP);
  const std::string text = doctorText(report, say.Lang);
  const nlohmann::ordered_json json = doctorJson(report);
  const bool saved = saveReport(folder, doctorHeader(report, say.Lang), text, json, say);
  if (options.Json) {
    printJson(json);
  } else {
    std::cout << '\n' << text << '\n';
    if (saved)
      std::cout << say("Rapor kaydedildi: ", "Saved as ")
                << joinPath(folder, std::string(kReportName) + ".txt") << '\n';
    std::cout.flush();
  }
  if (options.Pause) {
    std::cerr << say("Pencereyi kapatmak için Enter tuşuna basın.", "Press Enter to close this window.") << '\n';
    std::string line;
    std::getline(std::cin, line);
  }
  return doctorSucceeded(report) ? kExitOk : kExitNotFound;
}
