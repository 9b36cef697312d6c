// register-sim's HTTP side: the waiter page and the manifest, one thread per connection, and the
// HTTP fault switches (delays, trickles, framing, status, resets).
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "register-sim/sim_http.h"
#include "register-sim/sim_state.h"

namespace {
// Accepts connections until Stop ends and gives each its own thread, which reads one request head,
// logs it, and then resets, holds or answers the connection. Answers pass from respond through
// headBlock and sendHead to sendBody, and a failed send or interrupted pause abandons the rest.
// The threads share one SimState: its Stop bounds their waits, RequestsMutex guards the recorded
// requests and ConnectionsMutex the list of threads. simPage builds the page from the options
// alone, so it can be called without a server.
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr Millis kRequestTimeout{5000};
constexpr Millis kSendTimeout{10000};
constexpr std::size_t kChunkBytes = 1000;

// Covers the statuses the simulator is likely to send; any other, such as the interim 100, goes
// out with the word "Status".
const char* reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string hex(std::size_t value) {
  char buffer[32];
  // to_chars writes no terminator, so the string is cut at result.ptr; 1000 becomes "3e8", the
  // form a chunk size needs.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  return std::string(buffer, result.ptr);
}

// Reads the request head; returns the path of a GET (query dropped), empty when there is none.
std::string readRequest(SimState& state, const Socket& socket, std::string& requestLine) {
  std::string request;
  std::array<char, 4096> buffer;
  // One deadline covers the whole head, so a client sending a byte at a time cannot extend it.
  const auto deadline = Clock::now() + kRequestTimeout;
  while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos) {
    // Tested before each read, so the text can pass the limit by one buffer: at 16384 bytes
    // another 4096 may still be appended.
    if (request.size() > kMaxRequestBytes) return {};
    const auto received = receiveSome(state.Stop, socket, buffer, deadline);
    if (received.Status != NetStatus::Ok) return {};
    request.append(buffer.data(), received.Bytes);
  }
  {
    // Recorded before the method is looked at, so requests other than GET are kept too, but a head
    // that never completed is not.
    std::lock_guard lock(state.RequestsMutex);
    state.Requests.push_back(request);
  }
  // Set even when the method is refused: serveConnection closes without an answer on an empty
  // request line, while an empty path with a filled line gets the 404.
  requestLine = request.substr(0, request.find_first_of("\r\n"));
  const auto firstSpace = requestLine.find(' ');
  if (firstSpace == std::string::npos || requestLine.substr(0, firstSpace) != "GET") return {};
  const auto secondSpace = requestLine.find(' ', firstSpace + 1);
  // For "GET /pc HTTP/1.1" the spaces are at 3 and 7, giving 3 characters from index 4. Without a
  // second space the length is huge and substr clamps it to the end of the line.
  std::string path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  path = path.substr(0, path.find('?'));
  return path;
}

// Each call gets a fresh ten seconds, so a trickled answer may take far longer in total.
bool sendText(SimState& state, const Socket& socket, std::string_view text) {
  return sendAll(state.Stop, socket, text, Clock::now() + kSendTimeout) == NetStatus::Ok;
}

std::string headBlock(const SimOptions& options, int status, const std::vector<std::string>& fields) {
  const char* end = options.BareLf ? "\n" : "\r\n";
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + end;
  for (const auto& field : fields) head += field + end;
  // The empty line ends the head; with no fields, as for the 100 response, it directly follows the
  // status line.
  head += end;
  return head;
}

// Sends the head at once, or one byte per interval for SlowHeaders (Nagle is off, so each byte
// leaves in its own segment).
bool sendHead(SimState& state, const Socket& socket, std::string_view head) {
  const auto& options = state.Options;
  if (!options.SlowHeaders) return sendText(state, socket, head);
  for (std::size_t i = 0; i < head.size(); ++i) {
    // No pause before the first byte, so n bytes take n - 1 intervals.
    if (i > 0 && !sleepFor(state.Stop, Millis(options.SlowIntervalMs))) return false;
    if (!sendText(state, socket, head.substr(i, 1))) return false;
  }
  return true;
}

// Sends body bytes as they are or as one chunk, per the framing in use.
bool sendPiece(SimState& state, const Socket& socket, std::string_view piece, bool chunked, bool first) {
  // An empty chunk would have size 0, which marks the end of a chunked body.
  if (piece.empty()) return true;
  if (!chunked) return sendText(state, socket, piece);
  // The first chunk carries an extension, which a reader must skip.
  const std::string frame =
      hex(piece.size()) + (first ? ";sim=1" : "") + "\r\n" + std::string(piece) + "\r\n";
  return sendText(state, socket, frame);
}

// The captured `at` and `first` carry over between sendUpTo calls, so the slow and plain paths
// continue one stream and only its very first chunk gets the extension.
void sendBody(SimState& state, const Socket& socket, std::string_view body, bool chunked) {
  const auto& options = state.Options;
  if (options.BodyDelayMs > 0 && !sleepFor(state.Stop, Millis(options.BodyDelayMs))) return;
  bool first = true;
  std::size_t at = 0;
  const auto sendUpTo = [&](std::size_t end, std::size_t step) {
    while (at < end) {
      const auto piece = body.substr(at, std::min(step, end - at));
      if (!sendPiece(state, socket, piece, chunked, first)) return false;
      first = false;
      at += piece.size();
    }
    return true;
  };
  if (options.SlowBody) {
    if (!sendUpTo(std::min(options.SlowFrom, body.size()), kChunkBytes)) return;
    while (at < body.size()) {
      // With a 700-byte body, SlowFrom 100 and SlowBytes 256, `at` goes 100, 356, 612, 700,
      // pausing after 356 and 612. The minimum of 1 keeps the loop advancing if SlowBytes is 0.
      if (!sendUpTo(std::min(at + std::max<std::size_t>(options.SlowBytes, 1), body.size()), kChunkBytes))
        return;
      if (at < body.size() && !sleepFor(state.Stop, Millis(options.SlowIntervalMs))) return;
    }
  } else if (!sendUpTo(body.size(), kChunkBytes)) {
    return;
  }
  // Reached only after the full body went out; an aborted one lacks the final chunk, so the client
  // can tell it was cut short.
  if (chunked) sendText(state, socket, "0\r\nX-Sim-Trailer: 1\r\n\r\n");
}

// Status and Redirect affect only /pc, while framing, delays and trickling apply to every path,
// the 404 included.
void respond(SimState& state, const Socket& socket, const std::string& path) {
  const auto& options = state.Options;
  int status = 404;
  std::string body = "Not found\n";
  std::string type = "text/plain; charset=utf-8";
  std::vector<std::string> fields;
  if (path == "/pc") {
    if (options.Redirect) {
      status = 301;
      body = "Moved\n";
      // Points back at the same path, so a client that follows redirects goes round until its own
      // limit.
      fields.push_back("Location: /pc");
    } else {
      status = options.Status;
      body = simPage(options);
      type = "text/html; charset=utf-8";
    }
  } else if (path == "/pc-manifest.json") {
    status = 200;
    body = R"({"name":"VELMOR RESTORAN","short_name":"VELMOR","start_url":"/pc","display":"standalone"})";
    type = "application/json";
  }
  fields.push_back("Content-Type: " + type);
  // NoLength wins over Chunked; the body then ends where the connection closes.
  const bool chunked = options.Chunked && !options.NoLength;
  if (chunked) {
    fields.push_back("Transfer-Encoding: chunked");
  } else if (!options.NoLength) {
    fields.push_back("Content-Length: " + std::to_string(body.size()));
  }
  fields.push_back("Connection: close");

  if (options.Continue && !sendText(state, socket, headBlock(options, 100, {}))) return;
  if (options.HeaderDelayMs > 0 && !sleepFor(state.Stop, Millis(options.HeaderDelayMs))) return;
  if (!sendHead(state, socket, headBlock(options, status, fields))) return;
  sendBody(state, socket, body, chunked);
}

void serveConnection(SimState& state, Socket socket, Endpoint peer, bool reset, bool silent) {
  std::string requestLine;
  const std::string path = readRequest(state, socket, requestLine);
  logLine(state.Options, endpointText(peer) + " \"" + requestLine + "\"" +
                             (reset    ? " (reset)"
                              : silent ? " (silent)"
                                       : ""));
  // Reset is tested before silent, so a connection marked as both is reset. Both come after the
  // read, so the request is already recorded and logged.
  if (reset) {
    closeWithReset(socket);
    return;
  }
  if (silent) {
    // Hold the connection, answering nothing, until the client gives up or we stop.
    std::array<char, 4096> buffer;
    while (receiveSome(state.Stop, socket, buffer, Clock::time_point::max()).Status == NetStatus::Ok) {
    }
    return;
  }
  if (requestLine.empty()) return;
  respond(state, socket, path);
  // Close gracefully: our FIN follows the data, and what the client still sends is read, not reset.
  shutdownSend(socket);
  std::array<char, 4096> buffer;
  // Limits the draining to one second, so a client that keeps its side open cannot hold the
  // thread.
  const auto deadline = Clock::now() + Millis(1000);
  while (receiveSome(state.Stop, socket, buffer, deadline).Status == NetStatus::Ok) {
  }
}
}  // namespace

void httpLoop(SimState& state) {
  while (!done(state.Stop)) {
    Socket socket;
    Endpoint peer;
    const auto status = acceptTcp(state.Stop, state.HttpListener, Clock::time_point::max(), socket, &peer);
    if (status != NetStatus::Ok) {
      // Out of descriptors or the like: back off a little instead of spinning on the error.
      if (status != NetStatus::Cancelled) sleepFor(state.Stop, Millis(10));
      continue;
    }
    // Only successful accepts are counted, and both limits use the same number: with ResetFirst 1
    // and SilentFirst 2, connection 1 is reset, 2 is silent and 3 is answered.
    const int number = ++state.Accepted;
    const bool reset = number <= state.Options.ResetFirst;
    const bool silent = state.Options.Silent || number <= state.Options.SilentFirst;
    reapConnections(state, false);
    // A std::thread cannot be asked whether its function has returned, so this flag records it;
    // shared ownership keeps it alive for both the thread and the list entry.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // `state` is captured by reference and must outlive every connection thread. The lambda is
    // mutable because the socket is moved out of its capture.
    std::thread thread([&state, finished, connection = std::move(socket), peer, reset, silent]() mutable {
      serveConnection(state, std::move(connection), peer, reset, silent);
      finished->store(true);
    });
    std::lock_guard lock(state.ConnectionsMutex);
    state.Connections.push_back(Connection{std::move(thread), finished});
  }
}

std::string simPage(const SimOptions& options) {
  const std::string title = options.LowerTitle ? "velmor restoran" : "VELMOR RESTORAN";
  std::string page = "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     title + " - Garson</title>\n";
  const std::string linkStart = "<link rel=\"manifest\" href=\"";
  if (options.MarkerOffset >= 0) {
    // White space inside the head moves the manifest reference to the requested byte.
    const auto target = static_cast<std::size_t>(options.MarkerOffset);
    // The target is the first byte of the URL, hence linkStart in the sum. Unpadded it lies at
    // byte 130, so a target of 200 adds 70 blanks and one of 100 adds none. Every hundredth blank
    // is a newline.
    for (std::size_t column = 0; page.size() + linkStart.size() < target; ++column) {
      page += column % 100 == 99 ? '\n' : ' ';
    }
  }
  page += linkStart +
          "/pc-manifest.json\">\n</head>\n<body>\n<div id=\"app\">Garson ekranı yükleniyor...</div>\n";
  const std::string tail = "</body>\n</html>\n";
  // A page already long enough is never cut, and the test also keeps the unsigned subtraction
  // below from wrapping.
  if (page.size() + tail.size() < options.BodySize) {
    const std::size_t gap = options.BodySize - page.size() - tail.size();
    // The comment's own marks and newline take 8 bytes, so a gap of 20 holds 12 dots; a smaller
    // gap is filled with spaces.
    if (gap >= 8) {
      page += "<!--" + std::string(gap - 8, '.') + "-->\n";  // exactly gap bytes
    } else {
      page += std::string(gap, ' ');
    }
  }
  return page + tail;
}
