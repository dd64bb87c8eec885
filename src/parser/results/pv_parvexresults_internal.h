#pragma once

#include <string>

namespace halvorn {

// What the source files of pv_parvexresults share and nothing else may use.
namespace pv_parvexresults_internal {

// The number of protein scores the histogram keeps.
constexpr int kHistogramSize = 50;

// `format` with its one "%d" filled with `n`: a numbered key of the results file.
std::string numbered(const char* format, int n);

}  // namespace pv_parvexresults_internal
}  // namespace halvorn
