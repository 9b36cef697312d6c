// The Windows interface list's reading of the IP Helper's duplicate-detection states, and what the
// search makes of each: Wine reports every address as Preferred, so only this table holds the rest.
#ifdef _WIN32
#include "os/interfaces_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/scan_targets.h"
#include "interface_records.h"

namespace {

// Windows uses an address only once it is Preferred: a fresh one is Tentative while it is checked
// for duplicates, one another device holds stays Duplicate, a Deprecated one is on its way out
// (https://learn.microsoft.com/windows/win32/api/nldef/ne-nldef-nl_dad_state).
TEST(AddressStateOf, OnlyAPreferredAddressIsSearchedFrom) {
  const struct {
    const char* Name;
    IP_DAD_STATE Dad;
    AddressState State;
  } cases[] = {
      {"preferred", IpDadStatePreferred, AddressState::Preferred},
      {"tentative", IpDadStateTentative, AddressState::Tentative},
      {"duplicate", IpDadStateDuplicate, AddressState::Duplicate},
      {"deprecated", IpDadStateDeprecated, AddressState::Deprecated},
      {"invalid", IpDadStateInvalid, AddressState::Other},
      {"a value of a later Windows", static_cast<IP_DAD_STATE>(IpDadStatePreferred + 1), AddressState::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(addressStateOf(c.Dad), c.State);
    const ScanTargets targets =
        networkIPsFrom({up({inState(addressStateOf(c.Dad), net("192.168.1.50/24"))})});
    EXPECT_EQ(targets.hosts.empty(), c.Dad != IpDadStatePreferred) << targets.hosts.size() << " hosts";
  }
}

}  // namespace
#endif
