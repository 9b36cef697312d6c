// The restaurant's guide (installer/BENIOKU.txt) and the installer held to the code and the oracle:
// every verdict code, exit code and file name the guide names exists, and the installer's Turkish
// messages and the program window class it looks for are the oracle's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "doctor/diagnosis.h"
#include "oracle.h"

namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// The source tree: under Wine the Linux host's tree is on drive Z:.
const std::filesystem::path& sourceRoot() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path native(EK_SOURCE_DIR);
    return std::filesystem::exists(native / "installer") ? native : std::filesystem::path("Z:" EK_SOURCE_DIR);
  }();
  return root;
}

// A file of the source tree, whole; empty when it cannot be read.
std::string sourceText(const std::string& relative) { return fileText(sourceRoot() / relative); }

// The first group of each match of PATTERN in TEXT.
std::set<std::string> captured(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1].str());
  return found;
}

// TEXT from the first line that starts with START up to the next line that starts with "\r\n\r\n\r\n"
// (the guide's sections end with two blank lines) or the end.
std::string sectionFrom(const std::string& text, const std::string& start) {
  const std::size_t begin = text.find("\n" + start);
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find("\n\n\n", begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

const std::string& guide() {
  static const std::string text = withoutCarriageReturns(sourceText("installer/BENIOKU.txt"));
  return text;
}

const std::string& installerScript() {
  static const std::string text = sourceText("installer/EkKullanici.nsi");
  return text;
}

// The exit codes the installer and uninstaller end with: NSIS's own 0 (done) and 1 (cancelled by the
// user), and the script's EXIT_* codes.
std::set<std::string> installerExitCodes() {
  std::set<std::string> codes = captured(installerScript(), R"(!define EXIT_[A-Z_]+ (\d+))");
  codes.insert({"0", "1"});
  return codes;
}

// The script's !define values with each ${NAME} inside expanded, as makensis does.
std::map<std::string, std::string> scriptDefines() {
  std::map<std::string, std::string> defines;
  // An escaped quote ($\") first, so that it is not taken for the closing one.
  const std::regex line(R"re(\n!define ([A-Z_]+) "((?:\$\\"|[^"\n])*)")re");
  const std::string& script = installerScript();
  for (auto it = std::sregex_iterator(script.begin(), script.end(), line); it != std::sregex_iterator(); ++it) {
    std::string value = (*it)[2].str();
    for (std::size_t at = value.find("${"); at != std::string::npos; at = value.find("${", at)) {
      const std::size_t close = value.find('}', at);
      const auto known = defines.find(value.substr(at + 2, close - at - 2));
      if (close == std::string::npos || known == defines.end()) break;
      value.replace(at, close - at + 1, known->second);
    }
    defines[(*it)[1].str()] = value;
  }
  return defines;
}

// A message of the script as the user reads it: NSIS's escapes $\r, $\n and $\" turned into the
// characters (run-time variables such as $LOCALAPPDATA stay as written).
std::string asShown(std::string text) {
  for (const auto& [escape, character] : std::map<std::string, std::string>{{"$\\r", "\r"}, {"$\\n", "\n"}, {"$\\\"", "\""}})
    for (std::size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at))
      text.replace(at, escape.size(), character);
  return text;
}

}  // namespace

TEST(Guide, NamesOnlyVerdictsTheDoctorGives) {
  // Every code the doctor can give, from its own list.
  std::set<std::string> verdicts;
  for (int code = 0; code <= static_cast<int>(kLastVerdictCode); ++code)
    verdicts.insert(verdictName(static_cast<VerdictCode>(code)));
  const std::set<std::string> named = captured(guide(), R"(\b([a-z]+(?:-[a-z]+)+)\b)");
  EXPECT_GE(named.size(), 1u);
  for (const std::string& code : named) EXPECT_TRUE(verdicts.contains(code)) << "the guide names \"" << code << "\"";
}

TEST(Guide, ExitCodesAreTheInstallersInBothTables) {
  const std::set<std::string> codes = installerExitCodes();
  ASSERT_GE(codes.size(), 5u);
  // The guide's table rows ("  3    ...") in its exit-code section, and each "N koduyla çıkar" or
  // "N ile biter" anywhere in it.
  EXPECT_EQ(captured(sectionFrom(guide(), "9. "), R"(\n  (\d+)  )"), codes);
  for (const std::string& code : captured(guide(), R"((\d+) (?:koduyla|ile) (?:çıkar|biter))"))
    EXPECT_TRUE(codes.contains(code)) << "the guide names exit code " << code;
  const std::string troubleshooting = sourceText("docs/troubleshooting.md");
  EXPECT_EQ(captured(troubleshooting.substr(troubleshooting.find("**Exit codes**")), R"(\n\| (\d+) \|)"), codes);
}

TEST(Guide, FileNamesExistInTheSources) {
  // The program, the installer and the build script: what names the files the guide speaks of. The
  // guide's SÜRÜM is the version, which scripts/package writes as $version.
  std::string sources = sourceText("installer/EkKullanici.nsi") + sourceText("scripts/package");
  for (const char* folder : {"src", "tools"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot() / folder))
      if (entry.is_regular_file()) sources += fileText(entry.path());
  ASSERT_NE(sources.find("kPairingFileName"), std::string::npos) << "the sources were not read";
  std::string text = guide();
  for (std::size_t at = text.find("SÜRÜM"); at != std::string::npos; at = text.find("SÜRÜM", at))
    text.replace(at, std::string("SÜRÜM").size(), "$version");
  const std::set<std::string> named = captured(text, R"(([A-Za-z$][\w$-]*\.(?:exe|txt|log|json)))");
  EXPECT_GE(named.size(), 5u);
  for (const std::string& name : named) EXPECT_NE(sources.find(name), std::string::npos) << "the guide names " << name;
}

TEST(Installer, NamesTextsAndWindowClassAreTheOracles) {
  const std::map<std::string, std::string> defines = scriptDefines();
  const auto value = [&](const std::string& name) {
    const auto found = defines.find(name);
    return found == defines.end() ? "<no !define " + name + ">" : asShown(found->second);
  };
  EXPECT_EQ(value("MAIN_CLASS"), oracleText("names", "mainWindowClass"));
  for (const auto& [define, key] : std::map<std::string, std::string>{
           {"MSG_NOT_CLOSED", "notClosed"},
           {"MSG_SYSTEM", "system"},
           {"MSG_ELEVATED", "elevated"},
           {"MSG_NO_EDGE", "noEdge"},
           {"MSG_FILE_NOT_WRITTEN", "fileNotWritten"},
           {"MSG_NOT_ALL_WRITTEN", "notAllWritten"},
           {"MSG_NOT_PAIRED", "notPaired"},
           {"MSG_FOLDER_LEFT", "folderLeft"},
           {"MSG_FOLDER_LEFT_NEXT", "folderLeftNext"},
           {"MSG_SETTINGS_LEFT", "settingsLeft"},
           {"MSG_SETTINGS_LEFT_NEXT", "settingsLeftNext"},
           {"PRODUCT", "product"},
           {"SHORTCUT_NAME", "shortcutName"},
           {"DOCTOR_SHORTCUT_NAME", "doctorShortcutName"},
           {"README_SHORTCUT_NAME", "readmeShortcutName"},
           {"MAIN_DESCRIPTION", "mainDescription"},
           {"DOCTOR_DESCRIPTION", "doctorDescription"},
           {"README_DESCRIPTION", "readmeDescription"},
           {"NOTE_PAIRED", "notePaired"},
           {"NOTE_NOT_PAIRED", "noteNotPaired"}})
    EXPECT_EQ(value(define), oracleText("installer", key)) << define;
}
