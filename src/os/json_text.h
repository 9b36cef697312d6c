// Writing text as a JSON string, for the pairing record and every tool that prints JSON by hand.
#pragma once

#include <string>
#include <string_view>

// Appends the text as a quoted JSON string. HTML-safe, as the pairing record has always been
// written: <, > and & as \u003c, \u003e, \u0026; U+2028 and U+2029 escaped (line breaks to
// JavaScript); other control characters as \b, \f, \n, \r, \t or \u00XX; each byte that is not
// part of valid UTF-8 as \ufffd, so the output is always valid UTF-8.
void appendJsonString(std::string& out, std::string_view text);
