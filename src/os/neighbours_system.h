// The platform half of resolveNeighbourNow (neighbours_posix.cpp / neighbours_win.cpp).
#pragma once

#include <optional>

#include "os/ip_address.h"

// Asks the system to resolve `address` afresh and waits for the answer; nullopt where it cannot.
std::optional<bool> systemResolveNeighbour(const Ipv4Bytes& address);
