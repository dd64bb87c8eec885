/*
 * Each question about errors goes straight to the held list, so this layer adds no rule of its
 * own.
 */
#include "core/pv_errors.h"

namespace halvorn {

pv_errors::pv_errors() = default;
// The logging set-up is copied with the entries, so the copy writes to the same log.
pv_errors::pv_errors(const pv_errors& other) = default;
pv_errors& pv_errors::operator=(const pv_errors& other) = default;
pv_errors::~pv_errors() = default;

bool pv_errors::isValid() const { return errs_.isValid(); }
int pv_errors::getLastError() const { return errs_.getLastError(); }
std::string pv_errors::getLastErrorString() const { return errs_.getLastErrorString(); }
void pv_errors::clearAllErrors() { errs_.clearAllErrors(); }
void pv_errors::appendErrors(const pv_errors& other) { errs_.appendErrors(other.errs_); }
const pv_errs* pv_errors::getErrorHandler() const { return &errs_; }

}  // namespace halvorn
