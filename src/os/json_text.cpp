// Writing a JSON string: the one escaper of the program and its tools.
#include "os/json_text.h"

#include "os/utf8.h"

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t length = 1;
  for (std::size_t pos = 0; pos < text.size(); pos += length) {
    const auto decoded = decodeUtf8(text, pos);
    length = decoded ? decoded->Length : 1;
    if (!decoded) {
      out += "\\ufffd";
      continue;
    }
    const char32_t c = decoded->Point;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      // HTML-safe JSON, as the record has always been written: keep these bytes identical.
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      // Valid in JSON, but line breaks to JavaScript; escaped for the same reason.
      case 0x2028:
        out += "\\u2028";
        break;
      case 0x2029:
        out += "\\u2029";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out += text.substr(pos, length);
        }
    }
  }
  out.push_back('"');
}
