/*
 * Merges and orders acquisition conditions that may hold wildcards. Combine reconciles two keys
 * field by field, and IsValid on the result tells whether they were compatible. The ordering puts
 * more specific keys ahead of general ones.
 */
#include "aida/condition_key.h"

#include <tuple>

namespace ZDAL::AIDA::READ {

namespace {

int combineField(int a, int b, int any, int invalid)
{
  // With any = 254 and invalid = 255, 254 and 1 give 1, while 0 and 1 give 255. An invalid value
  // paired with a wildcard stays invalid.
  if (a == b) return a;
  if (a == any) return b;
  if (b == any) return a;
  return invalid;
}

}  // namespace

bool ConditionKey::IsValid() const
{
  return polarity != kInvalidCode && acquisitionMode != kInvalidCode && modeCode != kInvalidCode &&
         msLevel != kInvalidLevel;
}

int ConditionKey::AnyValueCount() const
{
  return (polarity == kAnyCode) + (acquisitionMode == kAnyCode) + (modeCode == kAnyCode) + (msLevel == kAnyLevel);
}

ConditionKey ConditionKey::Combine(const ConditionKey& entry, const ConditionKey& query)
{
  return ConditionKey(combineField(entry.polarity, query.polarity, kAnyCode, kInvalidCode),
                      combineField(entry.acquisitionMode, query.acquisitionMode, kAnyCode, kInvalidCode),
                      combineField(entry.modeCode, query.modeCode, kAnyCode, kInvalidCode),
                      combineField(entry.msLevel, query.msLevel, kAnyLevel, kInvalidLevel));
}

bool ConditionKey::operator==(const ConditionKey& other) const
{
  return std::tie(polarity, acquisitionMode, modeCode, msLevel) ==
         std::tie(other.polarity, other.acquisitionMode, other.modeCode, other.msLevel);
}

bool ConditionKey::operator<(const ConditionKey& other) const
{
  // Key (1, 0, 254, 0) has two wildcards and sorts before (0, 254, 254, 0) with three, although
  // its polarity is larger.
  const int mine = AnyValueCount();
  const int theirs = other.AnyValueCount();
  if (mine != theirs) return mine < theirs;
  return std::tie(polarity, acquisitionMode, modeCode, msLevel) <
         std::tie(other.polarity, other.acquisitionMode, other.modeCode, other.msLevel);
}

}  // namespace ZDAL::AIDA::READ
