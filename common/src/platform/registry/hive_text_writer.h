#pragma once
// Private to plat_registry: writes a hive, or a subtree of it, in the hive text format.
//
// The hive text format, one item per line:
//   halvorn-registry 2                      first line of a hive file
//   key "Software\\Maker\\Product"          a key, by its path from the hive root ("" = root)
//     value "Name" <type> <data>            a value of the key last named
//   end                                     last line: the hive is whole
// Keys come depth first, subkeys and values each sorted by case-folded name, so equal hives give
// equal text. Every key is listed, so empty keys survive; the root is listed when it has values.
// Blank lines and lines starting with "#" (after any blanks) are ignored by the reader, after the
// end line too. The default value is named "". The file ends with the line "end" (blanks around
// it allowed) and its newline, so a file cut short anywhere is seen as damaged rather than read as
// a smaller hive. The writer gives numbers all their digits; the reader also takes fewer ("dword
// 0x2A", as written by hand). Files of the first version ("halvorn-registry 1") have no end line
// and are read as they stand, with or without a final newline. Value forms:
//   none                         type None without data
//   sz "text"                    String: the text before its final NUL terminator
//   expand_sz "text"             ExpandString, likewise
//   multi_sz "a" "b" ...         MultiString in its regular form (each string, NUL, final NUL)
//   dword 0x0000002a             Dword of exactly 4 bytes, as a number (1 to 8 hex digits)
//   qword 0x00000000000000ff     Qword of exactly 8 bytes, as a number (1 to 16 hex digits)
//   binary 00ff10                Binary: the bytes in hexadecimal (nothing after "binary" if none)
//   hex(N) 610000                any type number N with its raw bytes, for data not in one of
//                                the regular forms above (an odd size, a missing terminator, ...)
// Quoted text is UTF-8; inside it \\ \" \n \r \t \0 stand for themselves and \uXXXX for any
// UTF-16 code unit; the writer uses \uXXXX for other control characters and unpaired
// surrogates, so every code unit sequence round-trips.

#include "platform/registry/key_node.h"

#include <string>

namespace registry::detail {

constexpr char kHiveTextHeader[] = "halvorn-registry 2";
constexpr char kFirstVersionHiveTextHeader[] = "halvorn-registry 1";
constexpr char kHiveTextEnd[] = "end";

// The whole hive text, header line included.
std::string writeHiveText(const KeyNode& root);

// Appends the lines of `node` and every key below it; `path` is the node's path from the root.
void writeKeyTree(const KeyNode& node, const std::wstring& path, std::string& out);

}  // namespace registry::detail
