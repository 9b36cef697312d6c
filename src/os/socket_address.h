// Endpoint and IpAddress to and from the system's sockaddr records, shared by the Winsock and POSIX
// socket and resolver backends (the records have the same layout on both).
#pragma once

#include <optional>

#include "os/ip_address.h"
#include "os/socket.h"

// Declared by <sys/socket.h> or <winsock2.h>; only the backends that include those use this header.
struct sockaddr;
struct sockaddr_storage;

// Fills `storage` for a 4-byte (IPv4) or 16-byte (IPv6) endpoint and returns the length to hand to
// the system; 0 for any other address size. An int on both systems: POSIX callers cast to socklen_t.
int toSockaddr(const Endpoint& endpoint, sockaddr_storage& storage);

// The endpoint the system filled in; an empty address with port 0 for a family other than IPv4/IPv6.
Endpoint fromSockaddr(const sockaddr_storage& storage);

// The address of an IPv4 or IPv6 record (as getaddrinfo lists them); nullopt for any other family.
std::optional<IpAddress> ipAddressOf(const sockaddr& address);

// The same, read as a record of `family` (AF_INET or AF_INET6) whatever its own family field says:
// a netmask from getifaddrs does not always fill that field in.
std::optional<IpAddress> ipAddressOf(const sockaddr& address, int family);
