#pragma once
// The one XML text writer of the engine, and the value formatters shared by its formats.
//
// XmlWriter is a push writer: the caller opens elements, adds attributes and text and
// closes elements in document order. Output is fully determined by the call sequence:
//  - construction writes the declaration `<?xml version="1.0" encoding="UTF-8"?>` and LF;
//  - each start tag begins on its own line, indented by one TAB per enclosing element;
//  - text directly after a start tag stays on its line and the end tag follows it;
//  - an element without text and children is written as `<name/>`;
//  - every end tag is followed by LF (never CR).
// Escaping: `&`, `<`, `>` everywhere; `"` in attribute values only. Characters that XML 1.0
// forbids (C0 controls other than TAB, LF and CR; U+FFFE, U+FFFF; unpaired surrogates)
// are written as U+FFFD, so that every document the writer produces can be read back.
// Names are written unchanged. Output is gathered in a UTF-16 buffer and converted to
// UTF-8 and written in blocks of a little over 2048 characters; everything has reached
// the stream once the root element is closed. The writer does not test the stream.
//
// Broken call order throws PAL::AssertFailure (source "writer") before anything is
// written: "Invalid xml state/transition", "tag_name is NULL", "attr_nm is NULL",
// "pi_name is NULL", "Invalid xml state push", "Saved state is empty".
// Not copyable; one thread at a time.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace xmlu {

class XmlWriter {
public:
  explicit XmlWriter(std::ostream& out);
  XmlWriter(const XmlWriter&) = delete;
  XmlWriter& operator=(const XmlWriter&) = delete;
  // Flushes what is left; never throws. Open elements are not closed.
  ~XmlWriter();

  XmlWriter& startElement(const wchar_t* name);
  XmlWriter& attribute(const wchar_t* name, const std::wstring& value);
  XmlWriter& characters(const std::wstring& text);
  XmlWriter& endElement();
  // startElement, characters, endElement: an empty text gives `<name/>`.
  XmlWriter& textElement(const wchar_t* name, const std::wstring& text);
  XmlWriter& processingInstruction(const wchar_t* name);
  XmlWriter& endProcessingInstruction();

  // Threshold of an unforced flush: the buffer is written once it holds more than this.
  static constexpr std::size_t kFlushThreshold = 2048;

private:
  enum State {
    kDocStart = 0,
    kDocEnd = 1,
    kStartTag = 2,
    kAttrValue = 3,
    kContent = 4,
    kPi = 5,
    kPiText = 6
  };

  void requireState(bool allowed) const;
  void closeStartTag();
  void newlineIndent();
  void pushState(int newState);
  void popState();
  void flush(bool force);
  void appendEscaped(const std::wstring& text, bool quotes);
  void appendChecked(const std::wstring& text);

  std::ostream& m_out;
  std::wstring m_buffer;
  bool m_atLineStart = true;
  bool m_justOpened = false;
  int m_state = kDocStart;
  std::vector<std::wstring> m_openElements;
  std::vector<int> m_savedStates;
};

// `text` as the writer puts it into a document (before escaping): every unit that XML 1.0
// cannot hold (an unpaired surrogate, a forbidden control, U+FFFE, U+FFFF) becomes U+FFFD.
std::wstring storableText(const std::wstring& text);

// "true"/"false" when words is set, else "1"/"0".
std::wstring boolToText(bool value, bool words = true);
// Decimal digits, "-" for negatives; no grouping.
std::wstring intToText(int value);
std::wstring unsignedToText(unsigned int value);
// "NaN", "-INF", "INF"; else general format with `precision` significant digits (6 when
// negative), trailing zeros dropped, "." as decimal point.
std::wstring doubleToText(double value, int precision);
// The 8 bytes of the double in the byte order (1 little, 2 big, 3 native) as base64:
// always 12 characters.
std::wstring doubleToBase64(double value, int byteOrder);

}  // namespace xmlu
