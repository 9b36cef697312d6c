// The system's host-name resolver, both address families, bounded by a context.
#pragma once

#include <string>
#include <vector>

#include "os/context.h"
#include "os/ip_address.h"
#include "os/task_group.h"

// Addresses for name in resolver order; empty when the lookup fails or the context ends first.
// The system call itself cannot be interrupted, so a lookup cut short by the context finishes
// unseen in the background and its answer is dropped. When no thread can be made for the lookup
// (starter: std::thread when empty), it fails.
std::vector<IpAddress> resolveHost(const Context& context, const std::string& name,
                                   const ThreadStarter& starter = {});

// The plain blocking system lookup (getaddrinfo / GetAddrInfoW), AF_UNSPEC.
std::vector<IpAddress> resolveHostBlocking(const std::string& name);
