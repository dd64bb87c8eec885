/*
 * Formats the flag and the type as plain decimal numbers.
 */
#include "fake_data_source_params.h"

namespace fake_engine {

std::string FakeDataSourceParams::describe() const {
  return "IsCentroided=" + std::to_string(isCentroided_) + ",ScanType=" + std::to_string(scanType_);
}

}  // namespace fake_engine
