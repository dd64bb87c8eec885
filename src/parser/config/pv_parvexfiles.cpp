/*
 * Holds four companion file names as plain strings, which start as paths relative to a config
 * directory and change only by copying, resetting or through the setters. Nothing here opens the
 * files or checks that they exist.
 */
#include "config/pv_parvexfiles.h"

namespace halvorn {
namespace {

// A null name becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace

pv_parvexfiles::pv_parvexfiles() { defaultValues(); }

// The base is default-constructed rather than copied, so its content reaches the new object only
// through copyFrom below.
pv_parvexfiles::pv_parvexfiles(const pv_parvexfiles& other) : pv_customproperty() {
  defaultValues();
  copyFrom(&other);
}

pv_parvexfiles& pv_parvexfiles::operator=(const pv_parvexfiles& other) {
  copyFrom(&other);
  return *this;
}

pv_parvexfiles::~pv_parvexfiles() = default;

// A null source, or the object itself, leaves everything as it is.
void pv_parvexfiles::copyFrom(const pv_parvexfiles* other) {
  if (other == nullptr || other == this) return;
  pv_customproperty::copyFrom(other);
  modifications_ = other->modifications_;
  enzymes_ = other->enzymes_;
  frequencies_ = other->frequencies_;
  nodeListFile_ = other->nodeListFile_;
}

void pv_parvexfiles::defaultValues() {
  pv_customproperty::defaultValues();
  modifications_ = "../config/mod_file";
  enzymes_ = "../config/enzymes";
  frequencies_ = "../config/freqs.dat";
  nodeListFile_ = "../config/nodelist.txt";
}

std::string pv_parvexfiles::getModifications() const { return modifications_; }
void pv_parvexfiles::setModifications(const char* name) { modifications_ = textOf(name); }
std::string pv_parvexfiles::getEnzymes() const { return enzymes_; }
void pv_parvexfiles::setEnzymes(const char* name) { enzymes_ = textOf(name); }
std::string pv_parvexfiles::getFrequencies() const { return frequencies_; }
void pv_parvexfiles::setFrequencies(const char* name) { frequencies_ = textOf(name); }
std::string pv_parvexfiles::getNodeListFile() const { return nodeListFile_; }
void pv_parvexfiles::setNodeListFile(const char* name) { nodeListFile_ = textOf(name); }

}  // namespace halvorn
