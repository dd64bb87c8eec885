/*
 * Sorts the exception in flight by type and throws its AIDA counterpart. Both functions rethrow
 * with a bare throw inside their own try block, so they must be called while a handler is active;
 * otherwise the program terminates. An exception that matches no clause leaves the function as it
 * came.
 */
#include "yep/yep_exception_translation.h"

#include "aida/aida_content_exception.h"
#include "aida/aida_zfl_exception.h"
#include "ntds-core/datastorageservice/structs/dss_exception.h"
#include "ntds-core/datastorageservice/yellop/yellop_format.h"
#include "yep/instrument_information_exception.h"
#include "zfl/zfl_supp_exception.h"

namespace ZDAL::AIDA::YEP {

using ZFL::GENERIC::CDSSException;
using ZFL::GENERIC::CZflException;
using ZFL::GENERIC::CZflSuppException;
using ZFL::GENERIC::ZFLBaseException;

namespace {

constexpr const char* kHandlerSource = "YepHandler";
constexpr const char* kConstructorSource = "YepReadAnalysis";
constexpr const char* kConstructorPrefix = "CYepAnalysis::CYepAnalysis ";
constexpr uint32_t kMagicMismatch = 25;

// The message of a ZFL exception: a coded one's own message, else its text.
std::string zflText(const ZFLBaseException& error)
{
  // The argument arrives as the base type, so the cast finds out at run time whether there is a
  // coded message to prefer.
  const auto* coded = dynamic_cast<const CZflException*>(&error);
  return coded != nullptr ? coded->m_message : std::string(error.what());
}

}  // namespace

void TranslateYepException()
{
  try {
    throw;
  } catch (const CZflSuppException& error) {
    if (error.m_zflErrorCode == kMagicMismatch) throw CAIDAContentException(7, kHandlerSource, 43, zflText(error));
    throw CAIDAZflException(6, kHandlerSource, 46, zflText(error));
  } catch (const CDSSException& error) {
    if (error.Code() == Yellop::kErrorFileHeader) throw CAIDAContentException(133, kHandlerSource, 54, zflText(error));
    throw CAIDAZflException(6, kHandlerSource, 57, zflText(error));
  } catch (const CInstrumentInformationException& error) {
    throw CAIDAContentException(304, kHandlerSource, 63, error.Text());
  } catch (const ZFLBaseException& error) {
    // This clause must follow the two ZFL clauses above. Both of those types convert to the base,
    // so placed earlier it would catch code 25 and give 6 instead of 7.
    throw CAIDAZflException(6, kHandlerSource, 68, zflText(error));
  }
}

void TranslateConstructorException()
{
  try {
    throw;
  } catch (const CZflSuppException& error) {
    const std::string message = kConstructorPrefix + zflText(error);
    if (error.m_zflErrorCode == kMagicMismatch) throw CAIDAContentException(7, kConstructorSource, 115, message);
    throw CAIDAZflException(6, kConstructorSource, 117, message);
  } catch (const CZflException& error) {
    // The clause names CZflException and not the base type, so instrument-information exceptions,
    // among others, pass through untranslated here.
    throw CAIDAZflException(6, kConstructorSource, 123, kConstructorPrefix + zflText(error));
  }
}

}  // namespace ZDAL::AIDA::YEP
