// Which msedge.exe the program would start: the first of its candidates that is a file.
#pragma once

#include <string>
#include <vector>

// Empty when none of the candidates exists.
std::string existingEdge(const std::vector<std::string>& candidates);
