// Which of this PC's addresses the sweep starts from, and why the others are left out: one rule for
// the search's targets and for the doctor's list of this PC's addresses.
#pragma once

#include "os/interfaces.h"
#include "os/ip_address.h"

// Why an address is not swept, most telling first; None: it is swept (its own /24 within its mask).
enum class SweepSkip {
  None,
  NotIpv4,
  Loopback,
  AdapterDown,
  LinkLocal,   // 169.254.x.x: the adapter got no DHCP answer
  CarrierNat,  // 100.64-127.x.x: the provider's NAT, no local network
  Public,
  NotInUse,   // the system has not finished checking the address, or found it held by another device
  NoMask,      // the system gave no IPv4 mask
};

SweepSkip sweepSkipOf(const InterfaceRecord& record, const InterfaceAddress& entry);

// True when `candidate` lies in the network of `address` under `mask`.
bool inNetwork(const Ipv4Bytes& candidate, const Ipv4Bytes& address, const Ipv4Bytes& mask);
