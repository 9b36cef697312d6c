// The per-user data folder and the names of the files the program keeps in it.
#pragma once

#include <string>

inline constexpr const char* kPairingFileName = "AnaKasa.json";
inline constexpr const char* kLegacyPairingFileName = "AnaKasa.txt";
inline constexpr const char* kConnectionLogName = "baglanti.log";

// LOCALAPPDATA (or the temporary directory when it is unset or empty) joined with VELMOR and
// EkKullanici, cleaned. Computes the path only; the caller creates the folder.
std::string appFolder();

// dataFolder joined with the pairing record's name (AnaKasa.json).
std::string pairingFilePath(const std::string& dataFolder);

// dataFolder joined with the legacy two-line record's name (AnaKasa.txt), read but never written.
std::string legacyPairingFilePath(const std::string& dataFolder);

// dataFolder joined with the connection log's name (baglanti.log).
std::string connectionLogPath(const std::string& dataFolder);
