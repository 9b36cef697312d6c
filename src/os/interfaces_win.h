// The Windows interface list's reading of one IP Helper field, apart from the enumeration so that
// tests can hold it to the documented values (Wine reports every address as Preferred).
#pragma once

// Winsock's headers before the IP Helper's, which would otherwise pull in the old winsock.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include "os/interfaces.h"

// An address's duplicate-detection state (IP_ADAPTER_UNICAST_ADDRESS.DadState) as the search sees it:
// Tentative, Duplicate and Deprecated as such, Preferred alone in use, any other value Other.
AddressState addressStateOf(IP_DAD_STATE state);
