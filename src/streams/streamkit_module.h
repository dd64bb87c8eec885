#pragma once
// The streamkit server module: its module object and its error-information record
// (domain "streamkit_msg").

#include "platform/com/error_source.h"
#include "platform/com/server_module.h"

namespace streamkit {

com::ServerModule& module();
const com::ErrorSource& errorSource();

// Failures of the server (HRESULT and catalogue message id).
constexpr int32_t kAlreadyOpen = static_cast<int32_t>(0x80040433u);
constexpr uint32_t kAlreadyOpenMsg = 0xC8010033u;
constexpr int32_t kNotOpen = static_cast<int32_t>(0x80040434u);
constexpr uint32_t kNotOpenMsg = 0xC8010034u;
constexpr int32_t kOperationActive = static_cast<int32_t>(0x80040435u);
constexpr uint32_t kOperationActiveMsg = 0xC8010035u;

}  // namespace streamkit
