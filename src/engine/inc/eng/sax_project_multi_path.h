#pragma once
// Reads the "path" element of a project's data source into a MultiPath: exactly the
// children "relativeWin" and then "fullWin" (attribute "alt", the network form, empty when
// absent). It records the three forms and does not resolve; its parent does that once the
// element has ended. Structural errors are PAL::AssertFailure (source
// "sax_project_multi_path"): "Unexpected X tag", "Unexpected closing X tag", "Unexpected or
// unknown startElement event", "Unexpected or unknown endElement event".
//
// The texts are taken as given, never trimmed; a "\" of the relative path separates only when
// the full path was recorded on Windows (eng/multi_path.h).
//
// The instruction of a path's bytes (eng/multi_path.h), in either form (the second opens with
// `version="2"`), is taken once, after "fullWin"; each
// form it names replaces the form read from the text only when its bytes decode, hold no NUL
// and, written as the XML writer writes them, give exactly the text that was read: so it can
// only restore what XML itself changes (U+FFFD for what it cannot hold, LF for CR) or name the
// text's own bytes. Otherwise the read fails with
// "Unexpected fileNameBytes instruction" (elsewhere, or twice), "Malformed fileNameBytes
// instruction" (a name not listed or out of order, a value that is not quoted, empty or not a
// percent-escaped text, a NUL) or "fileNameBytes instruction does not match the path".
// The real-folder instruction (eng/multi_path.h) marks the relative path as made from the
// project's real folder; it comes after "fullWin", once ("Unexpected relativeToRealFolder
// instruction" otherwise). Without it the path counts as recorded by an earlier build.
// Other processing instructions are ignored.

#include <cstdint>
#include <string>

#include "eng/multi_path.h"
#include "eng/xml_parser_handler.h"

namespace raxoeng {

class SaxProjectMultiPathHandler : public XmlParserHandler {
public:
  // `elementName` is the element this handler answers to ("path" in a project).
  SaxProjectMultiPathHandler(const std::wstring& elementName, MultiPath& target,
                             const PAL::SmartPtr<PAL::EventSocket>& log);

  void startElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                    const xmlu::SaxString& qualifiedName,
                    const xmlu::SaxAttributes& attributes) override;
  void endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                  const xmlu::SaxString& qualifiedName) override;
  void processingInstruction(const xmlu::SaxString& target, const xmlu::SaxString& data) override;

private:
  void takeFileNameBytes(const std::wstring& data);

  std::wstring m_elementName;
  MultiPath& m_target;
  int32_t m_state = 0;
  // The texts as read, which the bytes of the instruction must give again.
  std::wstring m_relativeText;
  std::wstring m_fullText;
  std::wstring m_networkText;
  bool m_bytesTaken = false;
};

}  // namespace raxoeng
