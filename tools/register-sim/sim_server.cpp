// register-sim core: the HTTP server (one thread per connection), the UDP responder, the page and
// offer texts, and the command-line options.
#include "register-sim/sim_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#include "discovery/address.h"
#include "os/context.h"
#include "os/socket.h"

namespace {
constexpr std::string_view kDiscoverDatagram = "ZENTAROK_DISCOVER_V1";
constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr Millis kRequestTimeout{5000};
constexpr Millis kSendTimeout{10000};
constexpr std::size_t kChunkBytes = 1000;
// A searcher's receive buffer holds a few hundred small datagrams; sent in paced bursts, a junk
// flood reaches its offer parser instead of only the kernel's drop counter.
constexpr int kJunkBurst = 50;
constexpr Millis kJunkPause{10};

struct Connection {
  std::thread Thread;
  std::shared_ptr<std::atomic<bool>> Finished;
};

void logLine(const SimOptions& options, const std::string& line) {
  if (!options.Log) return;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "register-sim: %s\n", line.c_str());
  std::fflush(stderr);
}

std::string endpointText(const Endpoint& endpoint) {
  std::string text;
  if (const auto v4 = ipv4Of(endpoint.Address); v4 && endpoint.Address.Bytes.size() == 4) {
    text = ipv4Text(*v4);
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < endpoint.Address.Bytes.size(); ++i) {
      if (i > 0 && i % 2 == 0) text += ':';
      text += kHex[endpoint.Address.Bytes[i] >> 4];
      text += kHex[endpoint.Address.Bytes[i] & 15];
    }
    text = "[" + text + "]";
  }
  return text + ":" + std::to_string(endpoint.Port);
}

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
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  return std::string(buffer, result.ptr);
}
}  // namespace

struct SimState {
  SimOptions Options;
  Context Stop = backgroundContext();
  Socket HttpListener;
  Socket UdpSocket;
  std::thread HttpThread;
  std::thread UdpThread;
  std::mutex ConnectionsMutex;
  std::list<Connection> Connections;
  std::atomic<int> Accepted{0};
  std::mutex RequestsMutex;
  std::vector<std::string> Requests;
  std::uint16_t HttpPort = 0;
};

namespace {
// Reads the request head; returns the path of a GET (query dropped), empty when there is none.
std::string readRequest(SimState& state, const Socket& socket, std::string& requestLine) {
  std::string request;
  std::array<char, 4096> buffer;
  const auto deadline = Clock::now() + kRequestTimeout;
  while (request.find("\r\n\r\n") == std::string::npos && request.find("\n\n") == std::string::npos) {
    if (request.size() > kMaxRequestBytes) return {};
    const auto received = receiveSome(state.Stop, socket, buffer, deadline);
    if (received.Status != NetStatus::Ok) return {};
    request.append(buffer.data(), received.Bytes);
  }
  {
    std::lock_guard lock(state.RequestsMutex);
    state.Requests.push_back(request);
  }
  requestLine = request.substr(0, request.find_first_of("\r\n"));
  const auto firstSpace = requestLine.find(' ');
  if (firstSpace == std::string::npos || requestLine.substr(0, firstSpace) != "GET") return {};
  const auto secondSpace = requestLine.find(' ', firstSpace + 1);
  std::string path = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  path = path.substr(0, path.find('?'));
  return path;
}

bool sendText(SimState& state, const Socket& socket, std::string_view text) {
  return sendAll(state.Stop, socket, text, Clock::now() + kSendTimeout) == NetStatus::Ok;
}

std::string headBlock(const SimOptions& options, int status, const std::vector<std::string>& fields) {
  const char* end = options.BareLf ? "\n" : "\r\n";
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + end;
  for (const auto& field : fields) head += field + end;
  head += end;
  return head;
}

// Sends the head at once, or one byte per interval for SlowHeaders (Nagle is off, so each byte
// leaves in its own segment).
bool sendHead(SimState& state, const Socket& socket, std::string_view head) {
  const auto& options = state.Options;
  if (!options.SlowHeaders) return sendText(state, socket, head);
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (i > 0 && !sleepFor(state.Stop, Millis(options.SlowIntervalMs))) return false;
    if (!sendText(state, socket, head.substr(i, 1))) return false;
  }
  return true;
}

// Sends body bytes as they are or as one chunk, per the framing in use.
bool sendPiece(SimState& state, const Socket& socket, std::string_view piece, bool chunked, bool first) {
  if (piece.empty()) return true;
  if (!chunked) return sendText(state, socket, piece);
  // The first chunk carries an extension, which a reader must skip.
  const std::string frame =
      hex(piece.size()) + (first ? ";sim=1" : "") + "\r\n" + std::string(piece) + "\r\n";
  return sendText(state, socket, frame);
}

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
      if (!sendUpTo(std::min(at + std::max<std::size_t>(options.SlowBytes, 1), body.size()), kChunkBytes))
        return;
      if (at < body.size() && !sleepFor(state.Stop, Millis(options.SlowIntervalMs))) return;
    }
  } else if (!sendUpTo(body.size(), kChunkBytes)) {
    return;
  }
  if (chunked) sendText(state, socket, "0\r\nX-Sim-Trailer: 1\r\n\r\n");
}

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

void serveConnection(SimState& state, Socket socket, Endpoint peer, bool reset) {
  std::string requestLine;
  const std::string path = readRequest(state, socket, requestLine);
  logLine(state.Options, endpointText(peer) + " \"" + requestLine + "\"" +
                             (reset ? " (reset)" : state.Options.Silent ? " (silent)" : ""));
  if (reset) {
    closeWithReset(socket);
    return;
  }
  if (state.Options.Silent) {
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
  const auto deadline = Clock::now() + Millis(1000);
  while (receiveSome(state.Stop, socket, buffer, deadline).Status == NetStatus::Ok) {
  }
}

void reapConnections(SimState& state, bool all) {
  std::list<Connection> ended;
  {
    std::lock_guard lock(state.ConnectionsMutex);
    for (auto it = state.Connections.begin(); it != state.Connections.end();) {
      if (all || it->Finished->load()) {
        ended.splice(ended.end(), state.Connections, it++);
      } else {
        ++it;
      }
    }
  }
  for (auto& connection : ended) connection.Thread.join();
}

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
    const bool reset = ++state.Accepted <= state.Options.ResetFirst;
    reapConnections(state, false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&state, finished, connection = std::move(socket), peer, reset]() mutable {
      serveConnection(state, std::move(connection), peer, reset);
      finished->store(true);
    });
    std::lock_guard lock(state.ConnectionsMutex);
    state.Connections.push_back(Connection{std::move(thread), finished});
  }
}

void udpLoop(SimState& state) {
  std::vector<char> buffer(64 * 1024);
  const std::string offer = simOffer(state.Options, state.HttpPort);
  while (!done(state.Stop)) {
    const auto datagram = receiveFrom(state.Stop, state.UdpSocket, buffer, Clock::time_point::max());
    if (datagram.Status == NetStatus::Error) sleepFor(state.Stop, Millis(10));
    if (datagram.Status != NetStatus::Ok || datagram.Truncated) continue;
    if (std::string_view(buffer.data(), datagram.Length) != kDiscoverDatagram) {
      logLine(state.Options, endpointText(datagram.From) + " ignored a datagram of " +
                                 std::to_string(datagram.Length) + " bytes");
      continue;
    }
    for (int i = 0; i < state.Options.OfferRepeat; ++i) sendTo(state.UdpSocket, datagram.From, offer);
    int junk = 0;
    for (; junk < state.Options.OfferJunk; ++junk) {
      if (junk > 0 && junk % kJunkBurst == 0 && !sleepFor(state.Stop, kJunkPause)) break;
      sendTo(state.UdpSocket, datagram.From, simJunkOffer(static_cast<std::size_t>(junk)));
    }
    logLine(state.Options, endpointText(datagram.From) + " discovery -> offer of " +
                               std::to_string(offer.size()) + " bytes x" +
                               std::to_string(state.Options.OfferRepeat) +
                               (state.Options.OfferJunk > 0 ? " + junk x" + std::to_string(junk) : ""));
  }
}

bool parseNumber(const std::string& text, long long low, long long high, long long& out) {
  long long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}
}  // namespace

SimServer::SimServer() = default;
SimServer::SimServer(SimServer&&) noexcept = default;
SimServer& SimServer::operator=(SimServer&& other) noexcept {
  if (this != &other) {
    stopSim(*this);
    State = std::move(other.State);
    HttpPort = other.HttpPort;
    UdpPort = other.UdpPort;
  }
  return *this;
}
SimServer::~SimServer() { stopSim(*this); }

bool startSim(const SimOptions& options, SimServer& server, std::string& error) {
  stopSim(server);
  auto state = std::make_unique<SimState>();
  state->Options = options;
  if (options.Http) {
    state->HttpListener = listenTcp(Endpoint{options.Bind, static_cast<std::uint16_t>(options.HttpPort)});
    const auto bound = localEndpoint(state->HttpListener);
    if (!bound) {
      error = "cannot listen on TCP port " + std::to_string(options.HttpPort);
      return false;
    }
    state->HttpPort = bound->Port;
  }
  if (options.Udp) {
    state->UdpSocket = openUdp(Endpoint{options.Bind, static_cast<std::uint16_t>(options.UdpPort)});
    const auto bound = localEndpoint(state->UdpSocket);
    if (!bound) {
      error = "cannot bind UDP port " + std::to_string(options.UdpPort);
      return false;
    }
    server.UdpPort = bound->Port;
  }
  server.HttpPort = state->HttpPort;
  SimState& running = *state;
  if (options.Http) running.HttpThread = std::thread([&running] { httpLoop(running); });
  if (options.Udp) running.UdpThread = std::thread([&running] { udpLoop(running); });
  server.State = std::move(state);
  return true;
}

void stopSim(SimServer& server) {
  if (!server.State) return;
  SimState& state = *server.State;
  cancel(state.Stop);
  if (state.HttpThread.joinable()) state.HttpThread.join();
  if (state.UdpThread.joinable()) state.UdpThread.join();
  reapConnections(state, true);
  server.State.reset();
}

int simConnections(const SimServer& server) { return server.State ? server.State->Accepted.load() : 0; }

std::vector<std::string> simRequests(const SimServer& server) {
  if (!server.State) return {};
  std::lock_guard lock(server.State->RequestsMutex);
  return server.State->Requests;
}


std::string simPage(const SimOptions& options) {
  const std::string title = options.LowerTitle ? "velmor restoran" : "VELMOR RESTORAN";
  std::string page = "<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     title + " - Garson</title>\n";
  const std::string linkStart = "<link rel=\"manifest\" href=\"";
  if (options.MarkerOffset >= 0) {
    // White space inside the head moves the manifest reference to the requested byte.
    const auto target = static_cast<std::size_t>(options.MarkerOffset);
    for (std::size_t column = 0; page.size() + linkStart.size() < target; ++column) {
      page += column % 100 == 99 ? '\n' : ' ';
    }
  }
  page += linkStart +
          "/pc-manifest.json\">\n</head>\n<body>\n<div id=\"app\">Garson ekranı yükleniyor...</div>\n";
  const std::string tail = "</body>\n</html>\n";
  if (page.size() + tail.size() < options.BodySize) {
    const std::size_t gap = options.BodySize - page.size() - tail.size();
    if (gap >= 8) {
      page += "<!--" + std::string(gap - 8, '.') + "-->\n";  // exactly gap bytes
    } else {
      page += std::string(gap, ' ');
    }
  }
  return page + tail;
}

std::string simOffer(const SimOptions& options, std::uint16_t httpPort) {
  std::string offer = options.OfferText
                          ? *options.OfferText
                          : "ZENTAROK_OFFER_V1|" + options.Name + "|" + std::to_string(httpPort);
  if (offer.size() < options.OfferSize) offer.append(options.OfferSize - offer.size(), 'x');
  return offer;
}

std::string simJunkOffer(std::size_t index) {
  const std::string tag = "ZENTAROK_OFFER_V1|";
  switch (index % kSimJunkKinds) {
    case 0:
      return "ZENTAROK_OFFER_V2|KASA|8787";
    case 1:
      return "zentarok_offer_v1|KASA|8787";
    case 2:
      return tag + "KASA";
    case 3:
      return tag + "KASA|8787|x";
    case 4:
      return {};
    case 5: {
      // A valid offer, but too long to be one.
      static constexpr std::size_t kSizes[] = {513, 1472, 9000};
      std::string offer = tag + "KASA|";
      offer.resize(kSizes[(index / kSimJunkKinds) % std::size(kSizes)], 'x');
      return offer;
    }
    case 6:
      return tag + "\xFF\xFE|8787";
    case 7:
      return tag + "KA" + std::string(1, '\0') + "SA|8787";
    case 8:
      return tag + std::string(64, 'K') + "|8787";
    default:
      return std::string(kDiscoverDatagram);
  }
}

std::optional<SimOptions> parseSimArgs(const std::vector<std::string>& args, std::string& error) {
  SimOptions options;
  options.Bind = IpAddress{{0, 0, 0, 0}};
  options.Log = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    const auto number = [&](long long low, long long high, auto& out) {
      std::string text;
      long long parsed = 0;
      if (!value(text)) return false;
      if (!parseNumber(text, low, high, parsed)) {
        error = flag + " needs a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
      }
      out = static_cast<std::remove_reference_t<decltype(out)>>(parsed);
      return true;
    };
    constexpr long long kMaxMs = 24LL * 3600 * 1000;
    constexpr long long kMaxBytes = 64LL * 1024 * 1024;
    bool ok = true;
    if (flag == "--bind") {
      std::string text;
      ok = value(text);
      const auto address = ok ? parseIP(text) : std::nullopt;
      if (ok && !address) {
        error = "--bind needs an IP address";
        ok = false;
      }
      if (ok) options.Bind = *address;
    } else if (flag == "--name") {
      ok = value(options.Name);
    } else if (flag == "--http-port") {
      ok = number(0, 65535, options.HttpPort);
    } else if (flag == "--udp-port") {
      ok = number(0, 65535, options.UdpPort);
    } else if (flag == "--no-http") {
      options.Http = false;
    } else if (flag == "--no-udp") {
      options.Udp = false;
    } else if (flag == "--quiet") {
      options.Log = false;
    } else if (flag == "--status") {
      ok = number(100, 999, options.Status);
    } else if (flag == "--redirect") {
      options.Redirect = true;
    } else if (flag == "--lower-title") {
      options.LowerTitle = true;
    } else if (flag == "--marker-offset") {
      ok = number(0, kMaxBytes, options.MarkerOffset);
    } else if (flag == "--body-size") {
      ok = number(0, kMaxBytes, options.BodySize);
    } else if (flag == "--chunked") {
      options.Chunked = true;
    } else if (flag == "--no-length") {
      options.NoLength = true;
    } else if (flag == "--continue") {
      options.Continue = true;
    } else if (flag == "--bare-lf") {
      options.BareLf = true;
    } else if (flag == "--reset-first") {
      ok = number(0, 1000000, options.ResetFirst);
    } else if (flag == "--silent") {
      options.Silent = true;
    } else if (flag == "--header-delay-ms") {
      ok = number(0, kMaxMs, options.HeaderDelayMs);
    } else if (flag == "--body-delay-ms") {
      ok = number(0, kMaxMs, options.BodyDelayMs);
    } else if (flag == "--slow-headers") {
      options.SlowHeaders = true;
    } else if (flag == "--slow-body") {
      options.SlowBody = true;
    } else if (flag == "--slow-from") {
      ok = number(0, kMaxBytes, options.SlowFrom);
    } else if (flag == "--slow-bytes") {
      ok = number(1, kMaxBytes, options.SlowBytes);
    } else if (flag == "--slow-interval-ms") {
      ok = number(0, kMaxMs, options.SlowIntervalMs);
    } else if (flag == "--offer-text") {
      std::string text;
      ok = value(text);
      if (ok) options.OfferText = text;
    } else if (flag == "--offer-size") {
      ok = number(0, 65507, options.OfferSize);
    } else if (flag == "--offer-repeat") {
      ok = number(0, 1000, options.OfferRepeat);
    } else if (flag == "--offer-junk") {
      ok = number(0, 1000000, options.OfferJunk);
    } else {
      error = "unknown option " + flag;
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  return options;
}

int runSim(const std::vector<std::string>& args, void (*waitForStop)()) {
  std::string error;
  const auto options = parseSimArgs(args, error);
  if (!options) {
    std::fprintf(stderr, "register-sim: %s\n%s\n", error.c_str(), kSimUsage);
    return 2;
  }
  SimServer server;
  if (!startSim(*options, server, error)) {
    std::fprintf(stderr, "register-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("{\"httpPort\":%u,\"udpPort\":%u}\n", unsigned{server.HttpPort}, unsigned{server.UdpPort});
  std::fflush(stdout);
  logLine(*options, "serving as " + options->Name +
                        (options->Http ? ", HTTP port " + std::to_string(server.HttpPort) : "") +
                        (options->Udp ? ", UDP port " + std::to_string(server.UdpPort) : ""));
  waitForStop();
  stopSim(server);
  logLine(*options, "stopped");
  return 0;
}
