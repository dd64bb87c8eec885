#pragma once

// The items of a parameter value record. A record starts with its total size (u32) and a
// 112-byte head; items follow, each with an 8-byte head {u16 length (head included), u16
// kind, u16 word, u16 format}. Spectrum records give their item range by two head words
// instead (start at offset 8, length at offset 32).
//
// Every length, count and range is checked against the bytes really there: a record whose
// sizes point outside its bytes is damaged and fails as a short ZFL read (CZflSuppException
// 21).

#include <cstddef>
#include <cstdint>
#include <map>

#include "aida/parameter_types.h"

namespace ZDAL::AIDA::YEP {

// The type of a defined parameter.
enum ParameterTypeEnum { kParameterDouble = 0, kParameterInt = 1 };
using ParameterTypeMap = std::map<int, ParameterTypeEnum>;

// One item: its bytes from the head on, as many as its length says.
struct ValueItem {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  uint16_t kind = 0;
  uint16_t format = 0;

  // The item's bytes after its head.
  const uint8_t* Body() const { return data + 8; }
  uint32_t BodyLength() const { return length - 8; }
};

// A record's bytes (after any version word); the bytes must outlive the view.
class ValueRecordView {
public:
  ValueRecordView(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  // The first item of `kind` in the record form (items from byte 112 to the total size).
  bool FindItem(uint16_t kind, ValueItem& out) const;
  // The first item of `kind` in the spectrum form (items located by the words at 8 and 32).
  bool FindSpectrumItem(uint16_t kind, ValueItem& out) const;

  // The (key, value) pairs of the first kind-8 item whose keys the type map defines, into
  // the lists (cleared first). Record form or spectrum form.
  void DecodeParameterValues(ParameterValues<double>& doubles, ParameterValues<int>& ints,
                             const ParameterTypeMap& types) const;
  void DecodeSpectrumParameterValues(ParameterValues<double>& doubles, ParameterValues<int>& ints,
                                     const ParameterTypeMap& types) const;

  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }

private:
  bool walk(size_t first, size_t end, uint16_t kind, ValueItem& out) const;
  void decode(const ValueItem& item, ParameterValues<double>& doubles, ParameterValues<int>& ints,
              const ParameterTypeMap& types) const;

  const uint8_t* m_data;
  size_t m_size;
};

// The little-endian u32 at `offset` of `size` bytes; past the end is a short read.
uint32_t LoadRecordWord(const uint8_t* data, size_t size, size_t offset);
// A short ZFL read (code 21) naming what did not fit.
[[noreturn]] void ThrowDamagedRecord(const char* what);

}  // namespace ZDAL::AIDA::YEP
