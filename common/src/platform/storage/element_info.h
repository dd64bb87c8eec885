#pragma once
// What a storage tells about one of its elements when it lists them.

#include <cstdint>
#include <string>

namespace storage {

enum class ElementType { Storage, Stream };

struct ElementInfo {
  std::wstring name;   // UTF-16 code units, as stored in the file
  ElementType type;
  uint64_t size;       // byte size of a stream; 0 for a storage
};

}  // namespace storage
