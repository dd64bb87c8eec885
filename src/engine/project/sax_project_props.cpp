/*
 * Reads the "properties" element of a project from parser events and stores its controller id in
 * the Project it was given. m_state admits one sequence only: properties, raxoVersion,
 * controllerId, each once and in that order. A known tag in the wrong state, or an unknown tag,
 * ends the read with an AssertFailure. The closing properties tag goes on to the parent handler,
 * after which this handler is popped.
 */
#include "eng/sax_project_props.h"

#include <locale>

#include "eng/project.h"
#include "pal/assert_failure.h"
#include "pal/number_parse.h"

namespace raxoeng {

namespace {

const char* const kSource = "sax_project_props";

[[noreturn]] void fail(const std::wstring& text, int line)
{
  throw PAL::AssertFailure(text, line, kSource);
}

}  // namespace

SaxProjectPropsHandler::SaxProjectPropsHandler(Project& project, const PAL::SmartPtr<PAL::EventSocket>& log)
    : XmlParserHandler(log), m_project(project)
{
}

// A leaf may start only in an odd state (1 or 3) and moves it to the even one above, so a leaf
// nested in another leaf is refused.
void SaxProjectPropsHandler::startElement(const xmlu::SaxString&, const xmlu::SaxString& localName,
                                          const xmlu::SaxString&, const xmlu::SaxAttributes&)
{
  const std::wstring& name = localName.text();
  if (name == L"properties") {
    if (m_state != 0) fail(L"Unexpected properties tag", __LINE__);
    m_state = 1;
  } else if (name == L"raxoVersion") {
    if (m_state != 1) fail(L"Unexpected raxoVersion tag", __LINE__);
    startChars();
    m_state = 2;
  } else if (name == L"controllerId") {
    if (m_state != 3) fail(L"Unexpected controllerId tag", __LINE__);
    startChars();
    m_state = 4;
  } else {
    fail(L"Unexpected or unknown startElement event", __LINE__);
  }
}

void SaxProjectPropsHandler::endElement(const xmlu::SaxString& uri, const xmlu::SaxString& localName,
                                        const xmlu::SaxString& qualifiedName)
{
  const std::wstring& name = localName.text();
  if (name == L"raxoVersion") {
    if (m_state != 2) fail(L"Unexpected closing raxoVersion tag", __LINE__);
    // The version text is collected but neither stored nor compared; the element only has to be
    // there.
    endChars();
    m_state = 3;
  } else if (name == L"controllerId") {
    if (m_state != 4) fail(L"Unexpected closing controllerId tag", __LINE__);
    endChars();
    // The classic locale keeps digit grouping of the user's locale out of the parse.
    m_project.m_controllerId = PAL::toInt(chars().text(), 10, std::locale::classic());
    m_state = 5;
  } else if (name == L"properties") {
    if (m_state != 5) fail(L"Unexpected closing properties tag", __LINE__);
    m_state = 6;
    parent()->endElement(uri, localName, qualifiedName);
    popHandler();
  } else {
    fail(L"Unexpected or unknown endElement event", __LINE__);
  }
}

}  // namespace raxoeng
