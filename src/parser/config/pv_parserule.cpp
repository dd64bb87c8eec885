/*
 * Holds one rule's text, its availability flag and, on request, the POSIX regular expression
 * compiled from that text. Compiling is a separate step that needs the text set first, and it
 * succeeds only for an expression with exactly one group.
 */
#include "config/pv_parserule.h"

#include "core/pv_errs.h"

namespace halvorn {

// Only for a successfully compiled regex, because regfree needs what regcomp built.
void pv_parserule::RegexFree::operator()(regex_t* regex) const {
  if (regex == nullptr) return;
  regfree(regex);
  delete regex;
}

pv_parserule::pv_parserule() = default;

pv_parserule::pv_parserule(const pv_parserule& other) { copyFrom(&other); }

pv_parserule& pv_parserule::operator=(const pv_parserule& other) {
  copyFrom(&other);
  return *this;
}

pv_parserule::~pv_parserule() = default;

void pv_parserule::copyFrom(const pv_parserule* other) {
  if (other == nullptr || other == this) return;
  available_ = other->available_;
  rule_ = other->rule_;
  compiled_.reset();
  // A regex_t owns internal memory and cannot be copied by assignment, so the copy compiles its
  // own from the text. Errors are not reported here.
  if (other->compiled_) compileAccessionRegex(nullptr);
}

void pv_parserule::defaultValues() {
  available_ = false;
  rule_.clear();
  compiled_.reset();
}

bool pv_parserule::isAvailable() const { return available_; }

void pv_parserule::setAvailable(bool available) { available_ = available; }

std::string pv_parserule::getRuleStr() const { return rule_; }

// A rule is written on one line between double quotes: a line break would end it there.
bool pv_parserule::setRuleStr(const char* rule) {
  const std::string text = rule == nullptr ? std::string() : std::string(rule);
  if (text.find_first_of("\r\n") != std::string::npos) return false;
  rule_ = text;
  return true;
}

bool pv_parserule::isCompiled() const { return static_cast<bool>(compiled_); }

const regex_t* pv_parserule::getCompiledRegex() const { return compiled_.get(); }

bool pv_parserule::compileAccessionRegex(pv_errs* errs) {
  std::unique_ptr<regex_t, RegexFree> regex(new regex_t);
  // Without REG_EXTENDED this is basic syntax, where groups are written \( and \): ">\([^ ]*\)"
  // has one group, ">([^ ]*)" has none and ends in error 1540. Case is ignored.
  const int result = regcomp(regex.get(), rule_.c_str(), REG_ICASE);
  if (result != 0) {
    char message[128];
    regerror(result, regex.get(), message, sizeof message);
    // Released from the smart pointer first, since its deleter would call regfree.
    delete regex.release();  // regcomp failed: nothing to free inside
    // An expression compiled earlier no longer belongs to this text: never match with it.
    compiled_.reset();
    if (errs != nullptr) errs->setError(1539, rule_.c_str(), message);
    return false;
  }
  const int subExpressions = static_cast<int>(regex->re_nsub);
  if (subExpressions != 1) {
    compiled_.reset();
    if (errs != nullptr) errs->setError(1540, subExpressions, rule_.c_str());
    return false;
  }
  // Replaces the earlier compiled expression, which the deleter frees; pointers from
  // getCompiledRegex taken before this are then invalid.
  compiled_ = std::move(regex);
  return true;
}

}  // namespace halvorn
