#pragma once

#include <cstddef>
#include <string>

namespace halvorn {

// A growable text in anonymous memory mapped for it, offered to the kernel for huge pages:
// a results file's text runs to tens of megabytes, and filling it page by page would cost
// one page fault per 4 KiB. Bytes are only appended; growth may move the text, so users keep
// offsets, not pointers, while it grows. Throws std::bad_alloc when memory cannot be had.
class pv_mapped_text {
 public:
  pv_mapped_text() = default;
  ~pv_mapped_text();
  pv_mapped_text(const pv_mapped_text&) = delete;
  pv_mapped_text& operator=(const pv_mapped_text&) = delete;

  void reserve(std::size_t capacity);
  void append(const char* bytes, std::size_t count);
  void append(const std::string& text) { append(text.data(), text.size()); }
  void clear();

  const char* data() const { return data_ == nullptr ? "" : data_; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t at) const { return data_[at]; }
  std::string substr(std::size_t at, std::size_t count) const;

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace halvorn
