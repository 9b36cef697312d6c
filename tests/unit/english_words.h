// The English-word check over our Turkish texts: the doctor's sentences and report, and every line
// ekdiag writes by default.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

// Words of ours that a Turkish text must never hold, found as whole words in any case (as `grep -iw`
// finds them): the English of the sentences and of the report, the probe's reasons and classes.
// Technical names (TCP, DHCP, Wi-Fi, VPN, proxy ARP, ipconfig) are the same in both languages. The
// lab scenarios look for the same words in the saved report (DOCTOR_ENGLISH_WORDS, tests/lib/doctor.sh).
inline const char* const kEnglishWords[] = {
    "the",        "and",        "or",        "is",        "are",        "of",        "register",  "registers",
    "refused",    "connection", "answer",    "answers",   "answered",   "status",    "timed out", "server",
    "firewall",   "network",    "sweep",     "swept",     "skipped",    "address",   "addresses", "response",
    "page",       "found",      "missing",   "damaged",   "cancelled",  "probe",     "probes",    "probed",
    "seconds",    "gateway",    "nothing",   "none",      "evidence",   "reachable", "stale",     "failed",
    "incomplete", "unresolved", "lingering", "confirmed", "wrong-page", "no-answer", "selected",  "paired",
    "needs",      "unknown",    "usage",     "takes",     "main"};

// A byte that continues a word: an ASCII letter, digit or underscore, or any byte of a non-ASCII
// letter (ğ, ı, ş ...), so that an English word inside a Turkish one is not taken for it.
inline bool continuesWord(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || std::isalnum(byte) != 0 || c == '_';
}

// Whether `word` stands in `text` as a whole word, its letters in any case.
inline bool holdsWord(const std::string& text, const std::string& word) {
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  for (auto at = text.begin();; ++at) {
    at = std::search(at, text.end(), word.begin(), word.end(), sameLetter);
    if (at == text.end()) return false;
    const auto after = at + static_cast<std::ptrdiff_t>(word.size());
    const bool wordStarts = at == text.begin() || !continuesWord(*(at - 1));
    const bool wordEnds = after == text.end() || !continuesWord(*after);
    if (wordStarts && wordEnds) return true;
  }
}

inline void expectNoEnglish(const std::string& turkish, const std::string& label) {
  for (const char* word : kEnglishWords)
    EXPECT_FALSE(holdsWord(turkish, word)) << label << ": \"" << word << "\" in " << turkish;
}
