// register-sim's switches: what the stand-in register serves and which faults it plays, and the
// command line that sets them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "discovery/offer.h"
#include "discovery/probe.h"
#include "os/ip_address.h"

struct SimOptions {
  IpAddress Bind{{127, 0, 0, 1}};
  std::string Name = "KASA1";  // announced in the offer
  int HttpPort = kRegisterHttpPort;  // 0: the system picks one (see SimServer)
  int UdpPort = kDiscoveryPort;
  bool Http = true;
  bool Udp = true;
  bool Log = false;  // one line per request and per offer on stderr

  // HTTP faults.
  int Status = 200;             // status of GET /pc
  bool Redirect = false;        // GET /pc answers 301 with Location /pc
  bool LowerTitle = false;      // the title marker in lower case
  int MarkerOffset = -1;        // the manifest reference starts at this byte of the body (-1: in the head)
  std::size_t BodySize = 0;     // the page is padded to at least this many bytes
  bool Chunked = false;         // Transfer-Encoding: chunked, with an extension and a trailer
  bool NoLength = false;        // neither Content-Length nor chunked: the body ends at the close
  bool Continue = false;        // a "100 Continue" interim response first
  bool BareLf = false;          // header lines end in LF only
  bool Silent = false;          // accept, read, never answer
  int ResetFirst = 0;           // the first N connections: read the request, then reset
  int SilentFirst = 0;          // the first N connections: as Silent (a restart's first, lost answer)
  int HeaderDelayMs = 0;        // pause before the final response's headers
  bool SlowHeaders = false;     // trickle the final response's headers one byte per SlowIntervalMs
  int BodyDelayMs = 0;          // pause between the headers and the body
  bool SlowBody = false;        // trickle the body ...
  std::size_t SlowFrom = 0;     // ... after sending this many bytes of it at once,
  std::size_t SlowBytes = 256;  // ... this many bytes per step,
  int SlowIntervalMs = 100;     // ... one step per interval (also the pace of SlowHeaders)

  // UDP faults.
  std::optional<std::string> OfferText;  // sent as it is instead of the offer
  std::size_t OfferSize = 0;             // the reply padded with 'x' to this many bytes
  int OfferRepeat = 1;                   // replies per discovery datagram
  int OfferDelayMs = 0;                  // pause before answering a discovery datagram
  int OfferJunk = 0;  // junk datagrams per discovery datagram, after the offers (see simJunkOffer)
};

// Parses the register-sim command line (without the program name). On failure `error` says why.
std::optional<SimOptions> parseSimArgs(const std::vector<std::string>& args, std::string& error);

// The options the program starts from before its command line: bound to every address of the
// host, logging. (The library's defaults bind to loopback and stay quiet, for the unit tests.)
SimOptions simProgramDefaults();

// The program's usage text, its defaults taken from simProgramDefaults.
std::string simUsage();
