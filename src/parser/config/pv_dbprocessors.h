#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

// The processors on which one database's search threads run, in thread order.
class pv_dbprocessors {
 public:
  pv_dbprocessors();
  pv_dbprocessors(const pv_dbprocessors& other);
  pv_dbprocessors& operator=(const pv_dbprocessors& other);
  virtual ~pv_dbprocessors();

  void copyFrom(const pv_dbprocessors* other);
  void defaultValues();

  std::string getName() const;
  void setName(const char* name);
  int getNumberOfThreads() const;
  // The processor of thread 0 .. count - 1; -1 outside.
  int getThreadProcessorID(int thread) const;
  void appendThreadProcessorID(int processor);
  void clearThreads();
  // The processor ids in decimal joined by ",".
  std::string getStringValue() const;

 private:
  std::string name_;
  std::vector<int32_t> processors_;
};

}  // namespace halvorn
