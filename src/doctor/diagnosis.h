// The diagnosis of one search: from what every probe and offer said to every finding a technician
// must act on, each a stable code with the addresses it concerns, and its sentence in Turkish (for
// the technician) or English (for support).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/probe.h"
#include "doctor/presence.h"
#include "os/ip_address.h"
#include "texts/language.h"

// One IPv4 network of this PC that the search uses. The sweep covers only the address's own /24 of
// it, so a wider mask leaves the rest of the network to the offers alone.
struct LocalNetwork {
  Ipv4Bytes Address{};
  Ipv4Bytes Mask{};
};

// How far the search got, and how long each step took (0: the step did not run).
struct SearchProgress {
  std::size_t Targets = 0;    // addresses the sweep was to probe
  std::size_t Probed = 0;     // addresses whose probe came back
  std::size_t Cancelled = 0;  // of those, probes ended by the search's deadline
  long long RememberedMs = 0;
  long long NameMs = 0;       // the name lookup and its answers' probes
  long long SweepMs = 0;
  long long TotalMs = 0;
  int Adapters = 0;           // adapters whose networks the sweep covers
};

struct DiagnosisInput {
  ScanResult Result;                        // what the search decided
  std::optional<HostFinding> Remembered;    // the remembered (or typed) address, when one was probed
  std::vector<HostFinding> NameAnswers;     // the remembered name's answers, as probed
  std::vector<HostFinding> Sweep;           // every swept address that was probed
  std::vector<OfferFinding> Offers;         // each sender once, its best probe
  std::vector<std::string> Gateways;        // this PC's default gateways: never the register
  std::vector<std::string> GatewayHardware; // the gateways' hardware addresses, from the neighbour table
  std::vector<std::string> OwnAddresses;    // this PC's own addresses: never the register
  std::vector<std::string> DuplicateAddresses;  // this PC's addresses another device also holds
  std::vector<LocalNetwork> Networks;       // the networks the sweep covers
  std::string RememberedIP;                 // as remembered (or typed), whether probed or not
  std::string RememberedName;               // the record's name; empty with a typed address
  // The hardware address of registers and offer senders, where the neighbour table has one: two
  // addresses behind one hardware address are one machine.
  std::map<std::string, std::string> HardwareOf;
  bool OffersHeard = false;       // the run listened for offers (in the search's sweep, or after it)
  bool LookupUnanswered = false;  // the name lookup returned nothing because its time ran out
  // The address was typed (ekdiag doctor --ip): Remembered is its one check as "IP İLE BAĞLAN" makes
  // it, and Result is a search of its own, reported only as what else the network shows.
  bool Typed = false;
  SearchProgress Progress;
};

// Every finding the doctor can report; verdictName gives the stable code of each.
enum class VerdictCode {
  ConnectedByRecord,  // the remembered (or typed) address answers
  FoundByName,        // found under its name at a new address
  FoundBySweep,       // found by the sweep or an offer
  SecondRegister,     // beside the one selected, more registers answer
  SeveralRegisters,   // several registers, none chosen
  NoPrivateAddress,
  OfferPageFails,         // announces itself over UDP, its page fails
  RememberedOffNetwork,   // the remembered address is in none of this PC's networks
  RememberedOtherDevice,  // a machine answers at the remembered address, but the register may be elsewhere
  TypedNoAnswer,          // nothing at all answers at the typed address
  RegisterElsewhere,      // with a typed address: the search finds the register at another address
  WrongServer,            // another page on the port
  ServerError,            // accepts, then fails
  PortClosed,             // refuses
  PortFiltered,           // silent on TCP, but present
  ClosedAndFiltered,      // both groups at once
  ProxyArp,               // "present" hosts that carry the gateway's hardware address
  DuplicateAddress,       // this PC's address is held by another device too
  SearchCutShort,
  OnlyGatewayAlive,
  NothingAlive,
  ServerStarting,          // answers 503: the waiter server is still starting
  NameServiceSilent,       // the name lookup got no answer before its time ran out
  NetworkPartUnswept,      // this PC's network is wider than the /24 the sweep covers
  OffersMissing,           // the register's page answers but it sends no offer
  NameTwin,                // another machine announces the remembered name
  OneMachineTwoAddresses,  // the registers seen are one machine with two addresses
};
// The codes run without gaps from 0 to this one, so a loop over them all needs no list.
inline constexpr VerdictCode kLastVerdictCode = VerdictCode::OneMachineTwoAddresses;

// One finding: the machines it is about and what its sentence quotes.
struct Finding {
  VerdictCode Code = VerdictCode::NothingAlive;
  std::vector<std::string> Hosts;   // the machines the finding is about (the register's candidates)
  std::vector<std::string> Others;  // closed-and-filtered: the refusing hosts; only-gateway-alive and
                                    // proxy-arp: the gateways; remembered-off-network: this PC's
                                    // networks; found-by-*: the address the register had before
  std::optional<ProbeOutcome> Quoted;  // the first host's probe outcome, where the sentence quotes it
  bool OldEvidence = false;         // silent hosts counted on neighbour entries that may be a minute old
};

// Every finding that needs the technician, most telling first; never empty.
struct Verdict {
  std::vector<Finding> Findings;
  const Finding& headline() const { return Findings.front(); }
};

// A register selected gives its way of finding, with any second register and the DHCP advice when it
// moved. Otherwise several registers, no private address or offers whose page fails stand alone; else
// every group the remembered address, its name's answers and (when it finished) the sweep show:
// silent-but-present and refusing hosts, a server that accepts but fails, another page on the port;
// then a remembered address outside this PC's networks or now apparently held by another device,
// silent hosts that only the gateway's proxy ARP vouches for, a sweep cut short; with none of these,
// only gateways alive or nothing alive. Gateways and this PC's own addresses are never blamed.
Verdict diagnose(const DiagnosisInput& input);
