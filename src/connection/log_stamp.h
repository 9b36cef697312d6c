// The local time that opens every log line, "YYYY-MM-DD HH:MM:SS ", built without the heap: the
// connection log and the lines a crashed process writes for itself share it.
#pragma once

#include <ctime>

#include "os/fixed_text.h"

using LogStamp = FixedText<20>;

LogStamp logStamp(const std::tm& localTime);
