#pragma once
// Private helper of plat_registry: the case folding under which key and value names compare.
//
// Names compare as Windows compares them, by upper-casing each UTF-16 code unit on its own.
// The mapping covers ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic; every other
// code unit compares as itself. Sorting by the folded form gives the enumeration order.

#include <string>

namespace registry::detail {

std::wstring foldName(const std::wstring& name);

}  // namespace registry::detail
