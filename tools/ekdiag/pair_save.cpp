// saveTypedPairing: the save's own answer and the record read back must both agree.
#include "pair_save.h"

#include "connection/pairing_record.h"

bool saveTypedPairing(const std::string& dataFolder, const std::string& address) {
  // A typed address carries no machine name: the record forgets any earlier one, so the program's
  // searches skip the name step until a search selects a register that announces its name.
  if (!savePair(dataFolder, Pair{"", address})) return false;
  const Pair saved = loadPair(dataFolder);
  return saved.IP == address && saved.Name.empty();
}
