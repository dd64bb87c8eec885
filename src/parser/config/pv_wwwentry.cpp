/*
 * Holds one database's web lookup settings and renders them as the two halves of a configuration
 * line, its name and its value. The setters store what they are given unchecked, and the line is
 * built afresh from the current fields on each request.
 */
#include "config/pv_wwwentry.h"

namespace halvorn {
namespace {

// A std::string must not be built from a null pointer, so null text becomes empty here for the
// setters.
std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

pv_wwwentry::pv_wwwentry() { defaultValues(); }
pv_wwwentry::pv_wwwentry(const pv_wwwentry& other) = default;
pv_wwwentry& pv_wwwentry::operator=(const pv_wwwentry& other) = default;
pv_wwwentry::~pv_wwwentry() = default;

void pv_wwwentry::copyFrom(const pv_wwwentry* other) {
  if (other == nullptr || other == this) return;
  *this = *other;
}

void pv_wwwentry::defaultValues() {
  name_.clear();
  type_ = WWW_SEQ;
  parseRule_ = -1;
  hostName_ = "localhost";
  port_ = 80;
  path_.clear();
}

std::string pv_wwwentry::getName() const { return name_; }
void pv_wwwentry::setName(const char* name) { name_ = textOf(name); }
WWW_TYPE pv_wwwentry::getType() const { return type_; }
void pv_wwwentry::setType(WWW_TYPE type) { type_ = type; }
int pv_wwwentry::getParseRule() const { return parseRule_; }
void pv_wwwentry::setParseRule(int rule) { parseRule_ = rule; }
std::string pv_wwwentry::getHostName() const { return hostName_; }
void pv_wwwentry::setHostName(const char* hostName) { hostName_ = textOf(hostName); }
int pv_wwwentry::getPortNumber() const { return port_; }
void pv_wwwentry::setPortNumber(int port) { port_ = port; }
std::string pv_wwwentry::getPath() const { return path_; }
void pv_wwwentry::setPath(const char* path) { path_ = textOf(path); }

std::string pv_wwwentry::getLineName() const {
  if (type_ == WWW_SEQ) return name_ + "_SEQ";
  if (type_ == WWW_REP) return name_ + "_REP";
  // Reached when the type is neither enumerator, which setType does not prevent.
  return name_ + "_";
}

std::string pv_wwwentry::getLineValue() const {
  // A default entry gives "-1", "localhost", "80" and "" with tabs between, so an empty path still
  // keeps its place as a fourth field.
  return quoted(std::to_string(parseRule_)) + "\t" + quoted(hostName_) + "\t" + quoted(std::to_string(port_)) + "\t" +
         quoted(path_);
}

}  // namespace halvorn
