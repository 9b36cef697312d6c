// The record a typed pairing leaves: saved by the program's own code, then read back, since a
// technician pairing ten PCs must learn that this one kept nothing.
#pragma once

#include <string>

// Saves {no name, address} in the data folder; true only when the save succeeded and the record the
// program would load now holds exactly that (an old record with this address under a name is not it).
bool saveTypedPairing(const std::string& dataFolder, const std::string& address);
