// HTTP/1.x response reader: status line, header blocks (interim 1xx ones skipped), and the body framed
// by chunked encoding, Content-Length or the end of the stream, read the way mainstream clients do.
#include "discovery/http_response.h"

#include <algorithm>

#include "os/ascii.h"

namespace {
// Decodes a response step by step, keeping all its state in the HttpResponse so that a piece may
// end at any byte. feedResponse runs the loop: body phases consume counted bytes, while line
// phases collect text in Line until a line feed and hand it to completeLine, which moves the phase
// on. Once the headers end, headersDone chooses how the body is framed. Done and Failed are final,
// and later bytes are ignored. The caller must report the closed stream through endOfResponse,
// since a body without a length can end in no other way.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Setting the phase is what stops the reader: feedResponse takes no more bytes, and endOfResponse
// leaves the first error in place.
void fail(HttpResponse& response, HttpError error) {
  response.Error = error;
  response.Phase = HttpPhase::Failed;
}

void finishBody(HttpResponse& response) {
  response.BodyComplete = true;
  response.Phase = HttpPhase::Done;
}

void keep(HttpResponse& response, std::string_view data) {
  // Without this return the subtraction below could wrap around if the limit were lower than what
  // is already kept. Callers go on counting the dropped bytes, so framing stays right.
  if (response.Body.size() >= response.BodyLimit) return;
  response.Body.append(data.substr(0, response.BodyLimit - response.Body.size()));
}

// "HTTP/1.x NNN" with an optional " reason".
bool parseStatusLine(HttpResponse& response, std::string_view line) {
  constexpr std::string_view kPrefix = "HTTP/1.";
  // 12 is the length of "HTTP/1.1 200", so the fixed positions up to 11 can be read without
  // further checks.
  if (line.size() < 12 || line.substr(0, kPrefix.size()) != kPrefix) return false;
  if (!isAsciiDigit(line[7]) || line[8] != ' ') return false;
  if (line[9] < '1' || line[9] > '9' || !isAsciiDigit(line[10]) || !isAsciiDigit(line[11])) return false;
  // Rejects a fourth digit, as in "HTTP/1.1 2000", but accepts a line that ends right after the
  // code.
  if (line.size() > 12 && line[12] != ' ') return false;
  response.Status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
  return true;
}

// Content-Length: every value (and every item of a comma list) must be the same decimal number.
bool contentLength(const HttpResponse& response, bool& present, std::uint64_t& length) {
  present = false;
  for (const auto& [name, value] : response.Headers) {
    if (!sameIgnoringAsciiCase(name, "Content-Length")) continue;
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      const auto item = trimmed(rest.substr(0, comma));
      // Eighteen digits stay below 10^18, which fits 64 bits, so the sum below cannot overflow. An
      // empty item, as in "5,,5", makes the whole header invalid.
      if (item.empty() || item.size() > 18 || !std::all_of(item.begin(), item.end(), isAsciiDigit)) return false;
      std::uint64_t number = 0;
      for (const char c : item) number = number * 10 + static_cast<std::uint64_t>(c - '0');
      // Repeats must agree: "5, 5" gives 5, while "5, 6" is refused because the body's end would
      // be ambiguous.
      if (present && number != length) return false;
      present = true;
      length = number;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return true;
}

// True when the last transfer coding named is "chunked"; `present` tells whether any was named.
bool chunkedLast(const HttpResponse& response, bool& present) {
  present = false;
  std::string_view last;
  for (const auto& [name, value] : response.Headers) {
    if (!sameIgnoringAsciiCase(name, "Transfer-Encoding")) continue;
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      const auto item = trimmed(rest.substr(0, comma));
      if (!item.empty()) {
        present = true;
        // Carries over from one header to the next, so "gzip" followed by a second header
        // "chunked" counts as chunked last, while "chunked, gzip" does not.
        last = item;
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return present && sameIgnoringAsciiCase(last, "chunked");
}

// The order of the tests sets the precedence: a status without a body comes first, then the
// transfer coding, then Content-Length. With a transfer coding present the length is not even
// parsed.
void headersDone(HttpResponse& response) {
  // Interim responses (100 Continue, 103 Early Hints, ...) come before the real one; 101 is final.
  if (response.Status >= 100 && response.Status < 200 && response.Status != 101) {
    // HeaderBytes is deliberately not reset with the rest, so a long run of interim responses
    // still meets the header cap.
    response.Status = 0;
    response.Headers.clear();
    response.Phase = HttpPhase::StatusLine;
    return;
  }
  response.HeadersComplete = true;
  if (response.Status < 200 || response.Status == 204 || response.Status == 304) {
    finishBody(response);
    return;
  }
  bool coded = false;
  if (chunkedLast(response, coded)) {
    response.Phase = HttpPhase::ChunkSize;
    return;
  }
  if (coded) {  // a coding other than chunked last: only the end of the stream ends the body
    response.Phase = HttpPhase::UntilClose;
    return;
  }
  bool present = false;
  std::uint64_t length = 0;
  if (!contentLength(response, present, length)) {
    fail(response, HttpError::BadContentLength);
  } else if (!present) {
    response.Phase = HttpPhase::UntilClose;
  } else if (length == 0) {
    // Must finish here: the Body phase completes only while consuming bytes, so an empty body
    // would wait for more and be reported as truncated at the close.
    finishBody(response);
  } else {
    response.Remaining = length;
    response.Phase = HttpPhase::Body;
  }
}

void headerLine(HttpResponse& response, std::string_view line) {
  if (line.empty()) {
    headersDone(response);
    return;
  }
  if (isSpace(line.front())) {  // obsolete line folding: continues the previous value
    if (response.Headers.empty()) return fail(response, HttpError::BadHeader);
    auto& value = response.Headers.back().second;
    value += ' ';
    value += trimmed(line);
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return fail(response, HttpError::BadHeader);
  const auto name = line.substr(0, colon);
  // Refuses blanks anywhere in the name, including "Name : value". Only the first colon splits the
  // line, so the value may contain others.
  if (std::any_of(name.begin(), name.end(), isSpace)) return fail(response, HttpError::BadHeader);
  response.Headers.emplace_back(std::string(name), std::string(trimmed(line.substr(colon + 1))));
}

// "1a3f[;extension...]": the size in hex, bounded so that no size can overflow.
void chunkSizeLine(HttpResponse& response, std::string_view line) {
  line = trimmed(line.substr(0, line.find(';')));
  // Fifteen hex digits are 60 bits, so the size always fits. For "1a3f" the loop gives 1, 26, 419
  // and then 6719.
  if (line.empty() || line.size() > 15) return fail(response, HttpError::BadChunk);
  std::uint64_t size = 0;
  for (const char c : line) {
    const int digit = hexDigit(c);
    if (digit < 0) return fail(response, HttpError::BadChunk);
    size = size * 16 + static_cast<std::uint64_t>(digit);
  }
  if (size == 0) {
    response.Phase = HttpPhase::Trailers;
  } else {
    response.Remaining = size;
    response.Phase = HttpPhase::ChunkData;
  }
}

void completeLine(HttpResponse& response, std::string_view line) {
  // Only one carriage return is removed, so lines ending in a bare line feed are accepted as well.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (response.Phase) {
    case HttpPhase::StatusLine:
      if (!parseStatusLine(response, line)) return fail(response, HttpError::BadStatusLine);
      response.Phase = HttpPhase::Headers;
      return;
    case HttpPhase::Headers:
      return headerLine(response, line);
    case HttpPhase::ChunkSize:
      return chunkSizeLine(response, line);
    case HttpPhase::ChunkEnd:
      // Chunk data must be followed directly by a line end; other text here means the announced
      // size did not match the data.
      if (!line.empty()) return fail(response, HttpError::BadChunk);
      response.Phase = HttpPhase::ChunkSize;
      return;
    case HttpPhase::Trailers:
      if (line.empty()) finishBody(response);  // trailer fields themselves are of no use here
      return;
    default:
      return;
  }
}

// Takes bytes of a line-based phase up to and including the line end; false when a cap was exceeded.
bool takeLineBytes(HttpResponse& response, std::size_t count) {
  switch (response.Phase) {
    case HttpPhase::StatusLine:
    case HttpPhase::Headers:
      response.HeaderBytes += count;
      if (response.HeaderBytes > kMaxHeaderBytes) {
        fail(response, HttpError::HeadersTooLarge);
        return false;
      }
      return true;
    case HttpPhase::Trailers:
      response.TrailerBytes += count;
      if (response.TrailerBytes > kMaxHeaderBytes) {
        fail(response, HttpError::TrailersTooLarge);
        return false;
      }
      return true;
    default:
      // Chunk lines are capped one by one, with the part already waiting in Line included. The
      // check comes before the append, so an endless line cannot grow the buffer past the cap.
      if (response.Line.size() + count > kMaxChunkLineBytes) {
        fail(response, HttpError::BadChunk);
        return false;
      }
      return true;
  }
}
}  // namespace

const char* httpErrorText(HttpError error) {
  switch (error) {
    case HttpError::None:
      return "none";
    case HttpError::BadStatusLine:
      return "bad status line";
    case HttpError::BadHeader:
      return "bad header line";
    case HttpError::HeadersTooLarge:
      return "headers too large";
    case HttpError::BadContentLength:
      return "bad content length";
    case HttpError::BadChunk:
      return "bad chunked encoding";
    case HttpError::TrailersTooLarge:
      return "trailers too large";
    case HttpError::Truncated:
      break;
  }
  return "response cut short";
}

void feedResponse(HttpResponse& response, std::string_view bytes) {
  while (!bytes.empty()) {
    switch (response.Phase) {
      case HttpPhase::Done:
      case HttpPhase::Failed:
        return;
      case HttpPhase::Body:
      case HttpPhase::ChunkData: {
        // The minimum is taken in 64 bits, because a large Remaining could be cut off where size_t
        // is narrower; the result never exceeds the piece, so the cast is exact.
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(response.Remaining, bytes.size()));
        keep(response, bytes.substr(0, take));
        bytes.remove_prefix(take);
        response.Remaining -= take;
        if (response.Remaining == 0) {
          if (response.Phase == HttpPhase::Body) {
            finishBody(response);
          } else {
            response.Phase = HttpPhase::ChunkEnd;
          }
        }
        break;
      }
      case HttpPhase::UntilClose:
        keep(response, bytes);
        return;
      default: {
        const auto end = bytes.find('\n');
        const auto take = end == std::string_view::npos ? bytes.size() : end + 1;
        if (!takeLineBytes(response, take)) return;
        if (end == std::string_view::npos) {
          response.Line.append(bytes);
          return;
        }
        response.Line.append(bytes.substr(0, end));
        bytes.remove_prefix(take);
        // The line is moved out and Line cleared, since a moved-from string has no guaranteed
        // content and the next line must start empty. "HTTP/1.1 2" followed by "00 OK\r\n" arrives
        // here as one line.
        const std::string line = std::move(response.Line);
        response.Line.clear();
        completeLine(response, line);
        break;
      }
    }
  }
}

void endOfResponse(HttpResponse& response) {
  switch (response.Phase) {
    case HttpPhase::Done:
    case HttpPhase::Failed:
      return;
    case HttpPhase::UntilClose:
      finishBody(response);
      return;
    // Covers every unfinished phase, even one waiting only for the blank line after the last
    // chunk.
    default:
      fail(response, HttpError::Truncated);
      return;
  }
}

bool bodyReady(const HttpResponse& response) {
  // The header test matters when BodyLimit is 0, as the size test alone would then hold from the
  // start. The result can be true while BodyComplete is still false.
  return response.HeadersComplete && (response.BodyComplete || response.Body.size() >= response.BodyLimit);
}

// The view points into the response's own headers, so it must not outlive them. A missing header
// and one with an empty value look the same.
std::string_view headerValue(const HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.Headers) {
    if (sameIgnoringAsciiCase(key, name)) return value;
  }
  return {};
}
