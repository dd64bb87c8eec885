/*
 * Keeps the accession delimiters in two fixed buffers inside the object, which copyText fills and
 * terminates whether the text comes from the defaults or from setStartAndStop.
 */
#include "config/pv_blastaccession.h"

#include <cstring>

namespace halvorn {
namespace {

void copyText(char* target, const char* text) {
  if (text == nullptr) text = "";
  std::strncpy(target, text, pv_blastaccession::bufferSize - 1);
  // strncpy writes no terminator when the text has 254 characters or more, so the last byte, index
  // 254, is set by hand.
  target[pv_blastaccession::bufferSize - 1] = '\0';
}

}  // namespace

pv_blastaccession::pv_blastaccession() { defaultValues(); }

pv_blastaccession::pv_blastaccession(const pv_blastaccession& other) {
  defaultValues();
  copyFrom(&other);
}

pv_blastaccession& pv_blastaccession::operator=(const pv_blastaccession& other) {
  copyFrom(&other);
  return *this;
}

pv_blastaccession::~pv_blastaccession() = default;

void pv_blastaccession::copyFrom(const pv_blastaccession* other) {
  if (other == nullptr || other == this) return;
  useRegex_ = other->useRegex_;
  minLength_ = other->minLength_;
  // Whole buffers can be copied because strncpy pads short texts with zeros, leaving no byte
  // unset.
  std::memcpy(start_, other->start_, sizeof start_);
  std::memcpy(stop_, other->stop_, sizeof stop_);
}

void pv_blastaccession::defaultValues() {
  useRegex_ = false;
  minLength_ = 3;
  copyText(start_, " ");
  copyText(stop_, "| ");
}

bool pv_blastaccession::isUseRegex() const { return useRegex_; }

void pv_blastaccession::setUseRegex(bool useRegex) { useRegex_ = useRegex; }

int32_t pv_blastaccession::getMinLength() const { return minLength_; }

void pv_blastaccession::setMinLength(int32_t minLength) { minLength_ = minLength; }

// The pointer leads into this object: it dies with the object, and a later set or copy changes the
// text behind it.
const char* pv_blastaccession::getStart() const { return start_; }

const char* pv_blastaccession::getStop() const { return stop_; }

void pv_blastaccession::setStartAndStop(const char* start, const char* stop) {
  copyText(start_, start);
  copyText(stop_, stop);
}

}  // namespace halvorn
