#pragma once

// The two rules that every BAF READ adaptor follows: a failure inside an operation is logged
// at level 256 and rethrown (HandleCurrentException), and a filled container or text is
// delivered (2) when it holds something afterwards, else absent (0).

#include "aida/aida_log.h"
#include "aida/read_interfaces.h"

namespace ZDAL::AIDA::BAF {

template <typename Action>
auto ReadGuarded(Action&& action) -> decltype(action())
{
  try {
    return action();
  } catch (...) {
    HandleCurrentException();
  }
}

template <typename Container>
int StatusOf(const Container& container)
{
  return container.empty() ? READ::kReadAbsent : READ::kReadDelivered;
}

inline int StatusOf(bool delivered)
{
  return delivered ? READ::kReadDelivered : READ::kReadAbsent;
}

}  // namespace ZDAL::AIDA::BAF
