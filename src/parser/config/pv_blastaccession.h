#pragma once

#include <cstdint>

namespace halvorn {

// How an accession is delimited in a title line when sequences are fetched (the value of the
// Options key GetSeqBlastAccession): a start string, a stop string and a minimum length, or
// regular-expression mode. The start and stop strings are filled by the Options reader
// through setStartAndStop and by copying; each holds at most 254 characters.
class pv_blastaccession {
 public:
  static constexpr int bufferSize = 255;

  pv_blastaccession();
  pv_blastaccession(const pv_blastaccession& other);
  pv_blastaccession& operator=(const pv_blastaccession& other);
  virtual ~pv_blastaccession();

  void copyFrom(const pv_blastaccession* other);
  // Regular-expression mode off, minimum length 3, start " ", stop "| ".
  void defaultValues();

  bool isUseRegex() const;
  void setUseRegex(bool useRegex);
  int32_t getMinLength() const;
  void setMinLength(int32_t minLength);
  const char* getStart() const;
  const char* getStop() const;
  // For the Options reader: stores both strings, each cut to 254 characters.
  void setStartAndStop(const char* start, const char* stop);

 private:
  bool useRegex_ = false;
  int32_t minLength_ = 3;
  char start_[bufferSize];
  char stop_[bufferSize];
};

}  // namespace halvorn
