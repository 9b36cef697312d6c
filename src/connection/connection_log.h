// The append-only connection log (baglanti.log in the data folder): one line per event, local time first.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// "YYYY-MM-DD HH:MM:SS " + text + "\n" for the given local time.
std::string formatLogLine(const std::tm& localTime, std::string_view text);

// Creates the folder (0700) and appends one line stamped with the current local time, in one write.
// Errors are ignored: an unwritable log loses the line.
void appendLog(const std::string& dataFolder, const std::string& text);
