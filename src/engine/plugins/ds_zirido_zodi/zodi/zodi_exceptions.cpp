/*
 * Turns AIDA failures into ZODI exceptions and ZODI codes into user texts. Guarded calls
 * TranslateAIDAException from its catch-all handler; there the class of the exception in flight
 * picks the ZODI class, its code picks the ZODI code, and its message becomes the cause.
 * ZodiErrorText looks at the code alone, so the cause is not part of its text.
 */
#include "zodi/zodi_exceptions.h"

#include "aida/aida_exceptions.h"

namespace ZODI {

namespace {

struct CodeText {
  int code;
  const wchar_t* text;
};

constexpr CodeText kTexts[] = {
    {1, L"Initialization error"},
    {2, L"Unexpected"},
    {17, L"Content corrupt analysis"},
    {18, L"Unexpected spectrum data"},
    {19, L"Missing variable definition"},
    {20, L"Inconsistent variable index"},
    {21, L"Version mismatch"},
    {257, L"Directory does not exist"},
    {258, L"File does not exist"},
    {259, L"Access violation"},
};

// Codes without a mapping become 2; 304, for example, becomes 21, whose text is "Version
// mismatch".
int contentCode(int aidaCode)
{
  if (aidaCode == 7 || aidaCode == 133) return 17;
  if (aidaCode == 8 || aidaCode == 304) return 21;
  if (aidaCode == 131) return 22;
  return 2;
}

int fileCode(int aidaCode)
{
  if (aidaCode == 98) return 258;
  if (aidaCode == 120) return 257;
  if (aidaCode == 128 || aidaCode == 129) return 259;
  return 2;
}

// The specific cause of an AIDA failure: its message, and the file it names when the message
// does not.
std::string causeOf(const ZDAL::AIDA::CAIDABaseException& error)
{
  std::string cause = error.GetMessage();
  const auto* file = dynamic_cast<const ZDAL::AIDA::CAIDAFileException*>(&error);
  // A message "read failed" with file "a.d" gives "read failed (a.d)"; an empty message gives
  // "(a.d)" without a leading space.
  if (file != nullptr && !file->GetFileName().empty() && cause.find(file->GetFileName()) == std::string::npos)
    cause += (cause.empty() ? "" : " ") + std::string("(") + file->GetFileName() + ")";
  return cause;
}

}  // namespace

std::wstring ZodiErrorText(const ZODIBaseException& error)
{
  for (const CodeText& entry : kTexts) {
    if (entry.code == error.GetCode()) return entry.text;
  }
  return L"Unknown error " + std::to_wstring(error.GetCode());
}

void TranslateAIDAException()
{
  try {
    // The bare rethrow needs an exception in flight, else the program terminates. The base class
    // handler must stay last, or it would also take content and file exceptions.
    throw;
  } catch (const ZDAL::AIDA::CAIDAContentException& error) {
    throw ZODIContentsException(contentCode(error.GetCode()), causeOf(error));
  } catch (const ZDAL::AIDA::CAIDAFileException& error) {
    throw ZODIFileException(fileCode(error.GetCode()), causeOf(error));
  } catch (const ZDAL::AIDA::CAIDABaseException& error) {
    throw ZODIBaseException(2, causeOf(error));
  }
}

}  // namespace ZODI
