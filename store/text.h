// Text utilities on 8-bit byte strings. Their exact rules decide what the
// worksheet and the object files accept.
#pragma once

#include <string>
#include <vector>

// Copy of text without trailing space, TAB, LF, VT and FF (CR is kept).
std::string TrimRight(const std::string& text);
// True when TrimRight(text) is empty.
bool IsBlank(const std::string& text);
// Copy with a-z upper-cased; every other byte unchanged.
std::string ToUpper(const std::string& text);
// Copy with every occurrence of from (never empty) replaced by to, left to
// right without overlap; replaced text is not searched again.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);
// Case-sensitive match against a pattern with stars: the pattern's text
// without stars (its core) must begin, end or occur in the text according to
// where the core sits in the pattern. A star inside the core is not a wildcard.
bool WildcardMatch(const std::string& text, const std::string& pattern);
// Whole text a decimal integer within 32 bits (leading white space allowed).
// On failure out is left unchanged.
bool ParseInt(const std::string& text, int& out);
// Whole text a decimal floating-point number (leading white space allowed;
// no infinities, NaN or hexadecimal forms; an overflowing value fails).
bool ParseDouble(const std::string& text, double& out);
std::string IntToString(int value);
// x in fixed notation with exactly digits digits after the decimal point.
std::string FormatFixed(double x, int digits);
// Pieces between occurrences of delimiter; the empty text gives no pieces, a
// delimiter at the end adds a final empty piece.
std::vector<std::string> Split(const std::string& text, char delimiter);
