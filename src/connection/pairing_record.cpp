// Reading and writing the pairing record: a SAX reader over nlohmann-json for AnaKasa.json, the
// legacy AnaKasa.txt fallback, and our own serialiser for the record's exact byte format.
#include "connection/pairing_record.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "connection/connection_log.h"
#include "connection/data_folder.h"
#include "discovery/address.h"
#include "os/ascii.h"
#include "os/files.h"
#include "os/json_text.h"
#include "os/utf8.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::size_t kLegacyNameLimit = 64;  // a line 2 this long or longer is not a machine name

// Notepad on older Windows 10 saves UTF-8 with a byte-order mark, so a technician's hand-edited
// record may begin with one. One mark is skipped; anything after it is read as before.
std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::optional<unsigned> hexUnit(std::string_view text, std::size_t pos) {
  if (pos + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

// A record edited by hand may hold a name in the ANSI code page, or a lone \uD800 escape. Such text
// is still a record: each byte that is not UTF-8 becomes U+FFFD, and so does each unpaired surrogate
// escape inside a string, the way other JSON readers take it. nlohmann-json would otherwise refuse the
// whole document and with it a perfectly good address. Nothing else about validity changes: a
// replaced byte outside a string is still a syntax error.
std::string withReadableUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto decoded = decodeUtf8(text, pos);
    if (!decoded) {
      out += kReplacementCharacter;
      ++pos;
      continue;
    }
    const char32_t c = decoded->Point;
    if (c == '"') {
      inString = !inString;
    } else if (inString && c == '\\' && pos + 1 < text.size()) {
      const char escaped = text[pos + 1];
      if (escaped == 'u') {
        const auto unit = hexUnit(text, pos + 2);
        if (unit && *unit >= 0xD800 && *unit <= 0xDFFF) {
          const bool pairFollows = *unit <= 0xDBFF && text.substr(pos + 6, 2) == "\\u";
          const auto low = pairFollows ? hexUnit(text, pos + 8) : std::nullopt;
          if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
            out += text.substr(pos, 12);
            pos += 12;
          } else {
            out += "\\ufffd";
            pos += 6;
          }
          continue;
        }
      }
      if (static_cast<unsigned char>(escaped) < 0x80) {
        // Copy the escaped character with its backslash, so an escaped quote does not end the string.
        out += text.substr(pos, 2);
        pos += 2;
        continue;
      }
    }
    out += text.substr(pos, decoded->Length);
    pos += decoded->Length;
  }
  return out;
}

// SAX events to a Pair. A key of the top-level object picks the field (or none), and a string value at
// that level goes to the field its key picked; a value always follows its key directly, so no other
// event needs to reset the choice. Keys and values inside nested containers sit deeper and are skipped,
// and a top level that is not an object has no keys at that level, so it assigns nothing.
struct PairReader {
  Pair Decoded;
  int Depth = 0;
  std::string* Field = nullptr;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool string(Json::string_t& value) {
    if (Depth == 1 && Field != nullptr) *Field = value;
    return true;
  }
  // Key lookup. The record's reader matches a key exactly or, failing that, without regard to case.
  // With two keys that differ in more than case, a key that matches one of them case-insensitively
  // can match no other, so both rules pick the same field and every matching key assigns in document
  // order: in {"ip": "a", "IP": "b"} the later "IP" wins. Both names are ASCII, and no other character
  // folds to one of their letters, so ASCII case folding is the whole rule.
  bool key(Json::string_t& name) {
    if (Depth == 1) {
      Field = sameIgnoringAsciiCase(name, "machineName") ? &Decoded.Name
              : sameIgnoringAsciiCase(name, "ip")        ? &Decoded.IP
                                                         : nullptr;
    }
    return true;
  }
  bool start_object(std::size_t) {
    ++Depth;
    return true;
  }
  bool start_array(std::size_t) {
    ++Depth;
    return true;
  }
  bool end_object() {
    --Depth;
    return true;
  }
  bool end_array() {
    --Depth;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

}  // namespace

std::string serializePair(const Pair& pair) {
  std::string out = "{\n  \"machineName\": ";
  appendJsonString(out, pair.Name);
  out += ",\n  \"ip\": ";
  appendJsonString(out, pair.IP);
  out += "\n}";
  return out;
}

void decodePairJson(std::string_view text, Pair& into) {
  text = withoutByteOrderMark(text);
  // nlohmann-json would skip another mark of its own accord; a second one is damage, not an editor's habit.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) return;
  // nlohmann-json ends its input at a NUL byte outside a string, so a good record followed by zeros
  // (a file grown but not written before a power loss) or by any garbage behind a NUL would pass. JSON
  // allows a NUL nowhere, so a record holding one is damaged whatever comes before it.
  if (text.find('\0') != std::string_view::npos) return;
  const std::string readable = withReadableUnicode(text);
  // Decoded into a copy: a document that breaks off half-way must not leave half its fields behind.
  PairReader reader{into};
  if (Json::sax_parse(readable.begin(), readable.end(), &reader)) into = reader.Decoded;
}

void applyLegacyRecord(std::string_view text, Pair& into) {
  text = withoutByteOrderMark(text);
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    if (c != '\r') lines.push_back(c);
  }
  const std::string_view all(lines);
  const std::size_t firstEnd = all.find('\n');
  if (auto address = parseManualIP(all.substr(0, firstEnd))) into.IP = *address;
  if (firstEnd == std::string_view::npos) return;
  const std::size_t secondEnd = all.find('\n', firstEnd + 1);
  const std::string_view second =
      all.substr(firstEnd + 1, secondEnd == std::string_view::npos ? secondEnd : secondEnd - firstEnd - 1);
  // Measured before trimming: a long line is something else than a name, however much of it is space.
  if (second.size() < kLegacyNameLimit) into.Name = std::string(trimUnicodeSpace(second));
}

Pair loadPair(const std::string& dataFolder) {
  Pair pair;
  if (auto text = readWholeFile(pairingFilePath(dataFolder))) decodePairJson(*text, pair);
  if (pair.IP.empty()) {
    // A missing or unreadable legacy file reads as empty text: line 1 empty, no line 2.
    applyLegacyRecord(readWholeFile(legacyPairingFilePath(dataFolder)).value_or(""), pair);
  }
  return pair;
}

bool savePair(const std::string& dataFolder, const Pair& pair) {
  // Written through a temporary file and a rename rather than in place, so that a write that fails
  // half-way leaves the previous record as it was instead of an empty or cut-short file.
  if (createDirectories(dataFolder) &&
      replaceFileAtomically(pairingFilePath(dataFolder), serializePair(pair), HeldTarget::Wait))
    return true;
  // Seldom, and then worth knowing: the register will be searched for again at the next start.
  appendLog(dataFolder, "Pairing record could not be saved: " + pair.IP);
  return false;
}
