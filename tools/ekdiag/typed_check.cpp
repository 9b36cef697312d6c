// A typed address's check: the probe and the limit the program's button uses.
#include "typed_check.h"

#include "connection/time_limits.h"

ProbeOutcome checkTypedAddress(const std::string& address, int port) {
  return probeRegister(withTimeout(backgroundContext(), kManualCheckTimeout), address, port);
}
