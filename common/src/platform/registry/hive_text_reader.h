#pragma once
// Private to plat_registry: reads the hive text format (described in hive_text_writer.h).
//
// The reader is strict: anything it does not recognise makes it fail with a message naming the
// line and the fault, and it never sizes anything from the text beyond what the text holds.

#include "platform/registry/key_node.h"

#include <string>
#include <string_view>

namespace registry::detail {

// Fills `root` (which should be empty) from `text`, a whole hive file. An empty text is a file cut
// short (a hive that does not exist has no text to read). Returns
// false with a message such as "line 7: unknown value type 'foo'" when the text is malformed;
// `root` is then partly filled and should be discarded.
bool readHiveText(std::string_view text, KeyNode& root, std::string& error);

}  // namespace registry::detail
