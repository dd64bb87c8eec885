#pragma once
// Result codes of the wizard's server requests: 0 for success, otherwise one of the codes
// below (the top bit set).

#include <cstdint>

namespace wizard {

using RequestResult = int32_t;

constexpr RequestResult kRequestOk = 0;
constexpr RequestResult WIZ_E_NOT_PARVEX_SERVER = static_cast<RequestResult>(0x80001001u);
constexpr RequestResult WIZ_E_CANNOT_CONNECT = static_cast<RequestResult>(0x80001002u);
constexpr RequestResult WIZ_E_OPEN_REQUEST = static_cast<RequestResult>(0x80001003u);
constexpr RequestResult WIZ_E_HTTP_TIMEOUT = static_cast<RequestResult>(0x80001005u);
constexpr RequestResult WIZ_E_WRONG_PARAMETERS = static_cast<RequestResult>(0x80001006u);
constexpr RequestResult WIZ_E_SEARCH_ERROR = static_cast<RequestResult>(0x80001007u);
constexpr RequestResult WIZ_E_SERVICE_NOT_STARTED = static_cast<RequestResult>(0x80001008u);
constexpr RequestResult WIZ_E_SERVER_BUSY = static_cast<RequestResult>(0x80001009u);
constexpr RequestResult WIZ_E_SEND_REQUEST = static_cast<RequestResult>(0x8000100Au);
constexpr RequestResult WIZ_E_NO_RESULTS = static_cast<RequestResult>(0x8000100Bu);
// A request that failed in a way none of the codes above names (shown as an unknown error).
constexpr RequestResult kRequestUnexpected = static_cast<RequestResult>(0x8000FFFFu);

inline bool isRequestError(RequestResult result) { return result < 0; }

}  // namespace wizard
