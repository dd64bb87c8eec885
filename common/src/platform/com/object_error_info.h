#pragma once
// com::ObjectErrorInfo: the per-object context through which every COM method of a server
// turns what it caught into an HRESULT with error information for the calling thread.
//
// run(iid, body) runs a method's body inside the one handler chain, in this order:
//   PAL::AppError          its HRESULT; its catalogue message formatted in the server's catalogue
//   PAL::WindowsError c    c > 0: 0x80070000 | (c & 0xFFFF), else c; the HRESULT's standard text
//   other PAL::Exception   0x80040400; message 0xC8010000 with "<text> [<file>:<line>]"
//   _com_error             its HRESULT; its error information's description, else standard text
//   std::bad_alloc         E_OUTOFMEMORY, standard text
//   anything else          E_UNEXPECTED, standard text
// The error information names `iid` and, when the object's class has a ProgID in the registry,
// that ProgID as its source. Recording is best effort. An HRESULT of 0 is returned as
// DISP_E_EXCEPTION.

#include "platform/com/com_error.h"
#include "platform/com/error_source.h"
#include "pal/exceptions.h"

#include <new>
#include <string>

namespace com {

class ObjectErrorInfo {
 public:
  static constexpr HRESULT kGenericHresult = static_cast<HRESULT>(0x80040400u);
  static constexpr uint32_t kGenericMessage = 0xC8010000u;

  ObjectErrorInfo(REFCLSID clsid, const ErrorSource& source) : m_clsid(clsid), m_source(&source) {}

  HRESULT setError(REFIID iid, HRESULT hr) const;
  // `hr` with `description` in place of its standard text.
  HRESULT setError(REFIID iid, HRESULT hr, const std::wstring& description) const;
  HRESULT setComError(REFIID iid, const _com_error& error) const;
  HRESULT setAppError(REFIID iid, const PAL::AppError& error) const;
  HRESULT setException(REFIID iid, const PAL::Exception& error, HRESULT hr, uint32_t messageId) const;

  // The HRESULT of a Win32 code as rule 2 gives it.
  static HRESULT win32Hresult(uint32_t code);

  template <class Body>
  HRESULT run(REFIID iid, Body&& body) const {
    try {
      return body();
    } catch (const PAL::AppError& e) {
      return setAppError(iid, e);
    } catch (const PAL::WindowsError& e) {
      return setError(iid, win32Hresult(e.code()));
    } catch (const PAL::Exception& e) {
      return setException(iid, e, kGenericHresult, kGenericMessage);
    } catch (const _com_error& e) {
      return setComError(iid, e);
    } catch (const std::bad_alloc&) {
      return setError(iid, E_OUTOFMEMORY);
    } catch (...) {  // the last rule of the chain: every other failure is E_UNEXPECTED
      return setError(iid, E_UNEXPECTED);
    }
  }

  const CLSID& clsid() const { return m_clsid; }
  const ErrorSource& source() const { return *m_source; }

 private:
  HRESULT record(REFIID iid, HRESULT hr, const std::wstring& description) const;

  CLSID m_clsid;
  const ErrorSource* m_source;
};

}  // namespace com
