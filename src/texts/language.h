// The technician tools' two languages: Turkish for the restaurant's technician, English for support.
#pragma once

#include <string>

enum class Language { Turkish, English };

// The same sentence in both languages, side by side where it is written, so that both always say the same.
struct Say {
  Language Lang;
  std::string operator()(const std::string& turkish, const std::string& english) const {
    return Lang == Language::Turkish ? turkish : english;
  }
};
