#pragma once
// Result codes of a wizard job (opening and processing a data file), beside the server-request
// codes of server/request_result.h.

#include "server/request_result.h"

namespace wizard {

constexpr RequestResult WIZ_E_UNKNOWN_FORMAT = static_cast<RequestResult>(0x80002001u);
constexpr RequestResult WIZ_E_CANNOT_OPEN = static_cast<RequestResult>(0x80002002u);
constexpr RequestResult WIZ_E_NO_SCANS = static_cast<RequestResult>(0x80002003u);
constexpr RequestResult WIZ_E_ACQUISITION_RUNNING = static_cast<RequestResult>(0x80002004u);
constexpr RequestResult WIZ_E_MSMS_DATA = static_cast<RequestResult>(0x80002005u);
constexpr RequestResult WIZ_E_PROCESSING_OPTIONS = static_cast<RequestResult>(0x80002007u);
constexpr RequestResult WIZ_E_NO_SAMPLES = static_cast<RequestResult>(0x80002008u);
constexpr RequestResult WIZ_E_FILE_NOT_FOUND = static_cast<RequestResult>(0x80002009u);
constexpr RequestResult WIZ_E_MISSING_GZIP = static_cast<RequestResult>(0x8000200Bu);
// Codes of the job driver itself.
constexpr RequestResult WIZ_E_PEAK_PICKING = static_cast<RequestResult>(0x80002006u);
constexpr RequestResult WIZ_E_RECONNECT = static_cast<RequestResult>(0x8000200Cu);

}  // namespace wizard
