#pragma once
// Follows the markup of an XML document as its bytes arrive and tells when a quoted attribute
// value grows longer than a limit, so that a document is refused before the parser has built a
// start tag of any size (the parser holds a tag's values many times over while it builds it).
//
// The scanner knows just enough of the syntax to tell attribute values from the rest: start and
// end tags, comments, CDATA sections, processing instructions and declarations (the quoted
// literals of a declaration count as values). It counts the bytes of a value as written, entity
// references included. Documents in UTF-16 or UTF-32 (a byte-order mark or a NUL among the
// first bytes) are not followed: for them the check on the built tag remains.

#include <cstddef>
#include <cstdint>
#include <string>

namespace xmlu {

class AttributeValueScanner {
public:
  explicit AttributeValueScanner(std::size_t limitBytes) : m_limit(limitBytes) {}

  // Scans the next bytes of the document; false once a value is longer than the limit (and
  // from then on).
  bool scan(const uint8_t* bytes, std::size_t count);

private:
  enum class State { Start, Content, Open, Bang, Tag, Value, Comment, CData, Instruction, Off, TooLong };

  void step(uint8_t byte);
  void afterBang(uint8_t byte);

  std::size_t m_limit;
  State m_state = State::Start;
  State m_valueOwner = State::Tag;  // the state a value returns to: a tag or a declaration
  uint8_t m_quote = 0;
  std::size_t m_valueLength = 0;
  std::size_t m_run = 0;            // closing characters seen in a row ("--", "]]", "?")
  std::string m_bang;               // the characters after "<!", until the kind is known
  int m_subsetDepth = 0;            // '[' open in a declaration
};

}  // namespace xmlu
