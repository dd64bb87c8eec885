#pragma once

#include <cstdint>

namespace halvorn {

// One row of the library's error table: every message the library records comes from it.
struct pv_error_row {
  int32_t severity;    // a pv_errs::msg_sev value, 1 (error) to 6 (trace)
  int32_t code;        // unique; the family is code / 256
  const char* format;  // printf format filled with the recorder's arguments
};

// The whole table, ended by a row whose code is -1.
const pv_error_row* pv_errorTable();

// The row of `code`, or null when the table has no such code.
const pv_error_row* pv_lookUpErrorRow(int code);

}  // namespace halvorn
