#pragma once
// Element names compared as the compound-file format compares them: code unit by code unit after
// upper-casing. The mapping is the simple Unicode upper-case mapping of the Basic Multilingual
// Plane letters that have one in Latin (Basic, Latin-1, Extended-A), Greek, Cyrillic, Armenian
// and fullwidth Latin; every other code unit (surrogates included) maps to itself. It does not
// depend on the C library's locale.

#include <string>

namespace storage {

char16_t upcaseNameUnit(char16_t unit);

// True when both names have the same length and the same code units after upper-casing.
bool namesEqualIgnoringCase(const std::wstring& a, const std::wstring& b);

// A name for messages: ASCII printable code units as they are, every other unit as \uXXXX.
std::string nameForMessage(const std::wstring& name);

}  // namespace storage
