// The system's host-name resolver, both address families, bounded by a context.
#pragma once

#include <string>
#include <vector>

#include "os/context.h"
#include "os/ip_address.h"

// Addresses for name in resolver order; empty when the lookup fails or the context ends first.
// The system call itself cannot be interrupted, so a lookup cut short by the context finishes
// unseen in the background and its answer is dropped.
std::vector<IpAddress> resolveHost(const Context& context, const std::string& name);

// The plain blocking system lookup (getaddrinfo / GetAddrInfoW), AF_UNSPEC.
std::vector<IpAddress> resolveHostBlocking(const std::string& name);
