#pragma once

#include <regex.h>

#include <memory>
#include <string>

namespace halvorn {

class pv_errs;

// One parse rule of the PARSE section: a regular expression that picks the accession (or the
// description, or the reference accession) out of a sequence title line. It is compiled as a
// POSIX basic expression ignoring letter case, and is usable only with exactly one
// parenthesised sub-expression. The library compiles rules to check them; it never matches.
class pv_parserule {
 public:
  pv_parserule();
  // Copies the flag and the expression; compiles the copy again (recording nothing) when the
  // source held a compiled expression.
  pv_parserule(const pv_parserule& other);
  pv_parserule& operator=(const pv_parserule& other);
  virtual ~pv_parserule();

  void copyFrom(const pv_parserule* other);
  // Not available, empty expression, compiled expression freed.
  void defaultValues();

  bool isAvailable() const;
  void setAvailable(bool available);
  std::string getRuleStr() const;
  // Stores the expression; does not compile it.
  // False, nothing changed, for an expression with a line break.
  bool setRuleStr(const char* rule);

  // True when a compiled expression is held.
  bool isCompiled() const;
  // The compiled expression, or null.
  const regex_t* getCompiledRegex() const;

  // Compiles the expression (basic syntax, letter case ignored). A failure records 1539 with
  // the expression and the compiler's message (at most 127 characters) and leaves the rule
  // uncompiled (an expression compiled earlier is dropped); an expression with other than one
  // sub-expression records 1540 with their number and the expression and leaves the rule
  // uncompiled. Nothing is recorded when `errs` is null.
  bool compileAccessionRegex(pv_errs* errs);

 private:
  struct RegexFree {
    void operator()(regex_t* regex) const;
  };

  bool available_ = false;
  std::string rule_;
  std::unique_ptr<regex_t, RegexFree> compiled_;
};

}  // namespace halvorn
