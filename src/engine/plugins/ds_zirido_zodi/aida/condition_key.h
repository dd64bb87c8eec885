#pragma once

namespace ZDAL::AIDA::READ {

// The acquisition condition of a spectrum: polarity, acquisition mode and mode codes (254 any
// value, 255 unknown) and the MS level (0 any value, -1 unknown). The default key matches
// anything.
struct ConditionKey {
  static constexpr int kAnyCode = 254;
  static constexpr int kInvalidCode = 255;
  static constexpr int kAnyLevel = 0;
  static constexpr int kInvalidLevel = -1;

  int polarity = kAnyCode;
  int acquisitionMode = kAnyCode;
  int modeCode = kAnyCode;
  int msLevel = kAnyLevel;

  ConditionKey() = default;
  ConditionKey(int polarityCode, int acquisitionModeCode, int mode, int level)
      : polarity(polarityCode), acquisitionMode(acquisitionModeCode), modeCode(mode), msLevel(level)
  {
  }

  // No code is 255 and the MS level is not -1.
  bool IsValid() const;
  // The number of fields that hold the any value.
  int AnyValueCount() const;
  // Field by field: equal values stay, an any value takes the other side's value, two
  // different concrete values become the unknown value.
  static ConditionKey Combine(const ConditionKey& entry, const ConditionKey& query);

  bool operator==(const ConditionKey& other) const;
  bool operator!=(const ConditionKey& other) const { return !(*this == other); }
  // Keys with fewer any-value fields first, then the four fields in order.
  bool operator<(const ConditionKey& other) const;
};

}  // namespace ZDAL::AIDA::READ
