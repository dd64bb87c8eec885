#pragma once

#include <string>

#include "core/pv_errs.h"

namespace halvorn {

// Base of the library's file-level classes: holds one error list, which the derived class
// fills, and forwards the usual questions to it. Copying copies the list unless the derived
// class says otherwise.
class pv_errors {
 public:
  pv_errors();
  pv_errors(const pv_errors& other);
  pv_errors& operator=(const pv_errors& other);
  virtual ~pv_errors();

  bool isValid() const;
  int getLastError() const;
  std::string getLastErrorString() const;
  void clearAllErrors();
  // Appends the other holder's entries.
  void appendErrors(const pv_errors& other);
  // The held list, for reading every entry.
  const pv_errs* getErrorHandler() const;

 protected:
  pv_errs errs_;
};

}  // namespace halvorn
