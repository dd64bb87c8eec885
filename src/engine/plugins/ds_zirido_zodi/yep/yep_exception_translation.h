#pragma once

namespace ZDAL::AIDA::YEP {

// Called inside a catch-all handler: throws the AIDA counterpart of the storage-layer
// exception in flight (source "YepHandler", the caught text as message), or rethrows it
// unchanged (AIDA and standard-library exceptions, everything else). Never returns.
//   CZflSuppException 25     -> CAIDAContentException 7    (line 43)
//   other CZflSuppException  -> CAIDAZflException 6         (line 46)
//   CDSSException 0xC4000040 -> CAIDAContentException 133  (line 54)
//   other CDSSException      -> CAIDAZflException 6         (line 57)
//   CInstrumentInformationException -> CAIDAContentException 304 (line 63)
//   other ZFL exceptions     -> CAIDAZflException 6         (line 68)
[[noreturn]] void TranslateYepException();

// The narrower translation of the analysis constructor's reads (source "YepReadAnalysis",
// message "CYepAnalysis::CYepAnalysis " + the caught text):
//   CZflSuppException 25 -> CAIDAContentException 7 (line 115); other CZflSuppException ->
//   CAIDAZflException 6 (117); any other CZflException -> CAIDAZflException 6 (123).
// Everything else is rethrown unchanged. Never returns.
[[noreturn]] void TranslateConstructorException();

// Runs `operation`, translating its failures with TranslateYepException.
template <typename Operation>
auto WithYepTranslation(Operation&& operation) -> decltype(operation())
{
  try {
    return operation();
  } catch (...) {
    TranslateYepException();
  }
}

}  // namespace ZDAL::AIDA::YEP
