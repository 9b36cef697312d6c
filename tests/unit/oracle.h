// The tests' oracle, tests/oracle.json: the program's texts and names as the tests hold them, written
// out by hand and never taken from the program's own headers, so a wrong byte there shows.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>

// The whole oracle, read once; null when the file is missing or is not JSON.
inline const nlohmann::json& oracleJson() {
  static const nlohmann::json oracle = [] {
    // The Windows tests run under Wine, where the source tree of the Linux host is on drive Z:.
    for (const std::string& path : {std::string(EK_SOURCE_DIR "/tests/oracle.json"),
                                   std::string("Z:" EK_SOURCE_DIR "/tests/oracle.json")}) {
      std::ifstream in(path, std::ios::binary);
      if (in) return nlohmann::json::parse(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), nullptr, false);
    }
    return nlohmann::json();
  }();
  return oracle;
}

// The oracle's value at SECTION / KEY ("texts", "statusSearching"), or a marker that no program text
// equals when the file or the key is missing, so that every comparison with it fails and names it.
inline std::string oracleText(const std::string& section, const std::string& key) {
  const nlohmann::json& oracle = oracleJson();
  const auto part = oracle.is_object() ? oracle.find(section) : oracle.end();
  if (part == oracle.end() || !part->is_object()) return "<no oracle section " + section + ">";
  const auto value = part->find(key);
  if (value == part->end() || !value->is_string()) return "<no oracle text " + section + "/" + key + ">";
  return value->get<std::string>();
}

// The oracle's number at SECTION / KEY ("controlIds", "overlayButton"), or -1 when it is missing
// (no control or message has that id).
inline long oracleNumber(const std::string& section, const std::string& key) {
  const nlohmann::json& oracle = oracleJson();
  const auto part = oracle.is_object() ? oracle.find(section) : oracle.end();
  if (part == oracle.end() || !part->is_object()) return -1;
  const auto value = part->find(key);
  return value != part->end() && value->is_number_integer() ? value->get<long>() : -1;
}
