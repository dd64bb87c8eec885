/*
 * Two families of codes meet here. Result codes are signed 32-bit values whose top bit means
 * failure, with a facility and a 16-bit code below it; Win32 codes are small non-negative numbers
 * where zero means success. HRESULT_FROM_WIN32 leads from the second family to the first, and the
 * HRESULT_ functions take a result code apart again. Since both are int32_t, the compiler does not
 * notice when one is used as the other.
 */
#pragma once
// The Windows scalar types, result codes and error codes the system speaks at its platform
// boundary. Sizes are those of Windows: LONG, ULONG and DWORD are 32-bit here although `long`
// is 64-bit on Linux. Nothing is a macro: the tests and helpers are inline functions and the
// codes are constexpr values, so they obey scope and never clash with other headers.

#include <cstdint>

using HRESULT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using SCODE = int32_t;

// ---- HRESULT helpers ------------------------------------------------------------------------

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
// Tests the sign only, so it suits result codes alone: a plain Win32 error such as
// ERROR_ACCESS_DENIED is positive and would count as success.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Facility numbers fill bits 16 to 28 of a result code, so they show in its upper half: 0x8002....
// is DISPATCH, 0x8003.... STORAGE and 0x8007.... WIN32.
constexpr uint32_t FACILITY_NULL = 0;
constexpr uint32_t FACILITY_RPC = 1;
constexpr uint32_t FACILITY_DISPATCH = 2;
constexpr uint32_t FACILITY_STORAGE = 3;
// Codes of this facility are defined by the interface that returns them, so the same number can
// mean different things from different calls.
constexpr uint32_t FACILITY_ITF = 4;
constexpr uint32_t FACILITY_WIN32 = 7;
constexpr uint32_t FACILITY_WINDOWS = 8;

// The value of bit 31, which becomes the sign of the HRESULT.
constexpr uint32_t SEVERITY_SUCCESS = 0;
constexpr uint32_t SEVERITY_ERROR = 1;

// Builds a result code from its severity (0 or 1), facility and 16-bit code.
constexpr HRESULT MAKE_HRESULT(uint32_t severity, uint32_t facility, uint32_t code) {
  // The masks keep an oversized facility or code from spilling into its neighbour. Severity 1,
  // facility 7 and code 5 give 0x80070005.
  return static_cast<HRESULT>((severity << 31) | ((facility & 0x1FFFu) << 16) | (code & 0xFFFFu));
}
// Gets back the Win32 code from a FACILITY_WIN32 result: 0x80070005 gives 5. For other facilities
// the number has its own meaning, so check HRESULT_FACILITY first.
constexpr uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xFFFFu; }
// The cast to unsigned comes before the shift so that no sign bits are drawn in; the 13-bit mask
// then drops the severity and the two bits below it.
constexpr uint32_t HRESULT_FACILITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 16) & 0x1FFFu; }
constexpr uint32_t HRESULT_SEVERITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 31) & 1u; }

// A Win32 error code as a result code: zero and values that already look like result codes
// (negative as HRESULT) pass unchanged; others become FACILITY_WIN32 failures.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error) {
  // ERROR_FILE_NOT_FOUND, 2, becomes 0x80070002. Converting that again changes nothing, as it is
  // already negative. Only the low 16 bits of a positive value are kept, so a larger code cannot
  // be recovered with HRESULT_CODE.
  return static_cast<HRESULT>(error) <= 0
             ? static_cast<HRESULT>(error)
             : static_cast<HRESULT>((error & 0xFFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u);
}

namespace win_detail {
// The literals below are unsigned and too large for int32_t; the cast keeps their bits and makes
// them negative, so 0x80004005 becomes -2147467259.
constexpr HRESULT hr(uint32_t bits) { return static_cast<HRESULT>(bits); }
}  // namespace win_detail

// ---- Standard result codes --------------------------------------------------------------------

constexpr HRESULT S_OK = 0;
// A success code despite its name: SUCCEEDED accepts it, so callers that care must compare with
// S_OK or S_FALSE directly.
constexpr HRESULT S_FALSE = 1;

// The general failures, from here to E_UNEXPECTED, have facility 0 and wrap no Win32 code.
constexpr HRESULT E_NOTIMPL = win_detail::hr(0x80004001u);
constexpr HRESULT E_NOINTERFACE = win_detail::hr(0x80004002u);
constexpr HRESULT E_POINTER = win_detail::hr(0x80004003u);
constexpr HRESULT E_ABORT = win_detail::hr(0x80004004u);
constexpr HRESULT E_FAIL = win_detail::hr(0x80004005u);
constexpr HRESULT E_PENDING = win_detail::hr(0x8000000Au);
constexpr HRESULT E_BOUNDS = win_detail::hr(0x8000000Bu);
constexpr HRESULT E_UNEXPECTED = win_detail::hr(0x8000FFFFu);
// The next four are Win32 errors in result form: this one equals
// HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED).
constexpr HRESULT E_ACCESSDENIED = win_detail::hr(0x80070005u);
constexpr HRESULT E_HANDLE = win_detail::hr(0x80070006u);
// Carries 14, ERROR_OUTOFMEMORY. ERROR_NOT_ENOUGH_MEMORY is 8 and converts to 0x80070008, so a
// comparison with E_OUTOFMEMORY does not match it.
constexpr HRESULT E_OUTOFMEMORY = win_detail::hr(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = win_detail::hr(0x80070057u);

// What COM reports when a thread already initialised for one threading model asks for another.
constexpr HRESULT RPC_E_CHANGED_MODE = win_detail::hr(0x80010106u);
constexpr HRESULT RPC_E_WRONG_THREAD = win_detail::hr(0x8001010Eu);

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = win_detail::hr(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = win_detail::hr(0x80020003u);
// By COM convention this also marks an omitted optional argument, passed as an error-typed
// VARIANT, so it is not always a failure.
constexpr HRESULT DISP_E_PARAMNOTFOUND = win_detail::hr(0x80020004u);
constexpr HRESULT DISP_E_TYPEMISMATCH = win_detail::hr(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = win_detail::hr(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = win_detail::hr(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = win_detail::hr(0x80020008u);
// Says only that the called member raised an error; in IDispatch::Invoke the details come in the
// EXCEPINFO.
constexpr HRESULT DISP_E_EXCEPTION = win_detail::hr(0x80020009u);
constexpr HRESULT DISP_E_OVERFLOW = win_detail::hr(0x8002000Au);
constexpr HRESULT DISP_E_BADINDEX = win_detail::hr(0x8002000Bu);
constexpr HRESULT DISP_E_UNKNOWNLCID = win_detail::hr(0x8002000Cu);
constexpr HRESULT DISP_E_ARRAYISLOCKED = win_detail::hr(0x8002000Du);
constexpr HRESULT DISP_E_BADPARAMCOUNT = win_detail::hr(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = win_detail::hr(0x8002000Fu);
constexpr HRESULT DISP_E_BADCALLEE = win_detail::hr(0x80020010u);
constexpr HRESULT DISP_E_NOTACOLLECTION = win_detail::hr(0x80020011u);
constexpr HRESULT DISP_E_DIVBYZERO = win_detail::hr(0x80020012u);

// Type library errors share facility 2 with the DISP_E_ codes and are told apart by their larger
// code part, 0x801D against 0x0001 for instance.
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = win_detail::hr(0x8002801Du);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = win_detail::hr(0x8002802Bu);

// Many of the lower storage codes repeat the Win32 number, as 0x20 is 32, a sharing violation. The
// facility differs, though, so they never equal the result of HRESULT_FROM_WIN32.
constexpr HRESULT STG_E_INVALIDFUNCTION = win_detail::hr(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = win_detail::hr(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = win_detail::hr(0x80030003u);
constexpr HRESULT STG_E_TOOMANYOPENFILES = win_detail::hr(0x80030004u);
// Not the same value as E_ACCESSDENIED, although both have code 5; a test for denied access that
// covers storage calls needs both.
constexpr HRESULT STG_E_ACCESSDENIED = win_detail::hr(0x80030005u);
constexpr HRESULT STG_E_INVALIDHANDLE = win_detail::hr(0x80030006u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = win_detail::hr(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = win_detail::hr(0x80030009u);
constexpr HRESULT STG_E_NOMOREFILES = win_detail::hr(0x80030012u);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = win_detail::hr(0x80030013u);
constexpr HRESULT STG_E_SEEKERROR = win_detail::hr(0x80030019u);
constexpr HRESULT STG_E_WRITEFAULT = win_detail::hr(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = win_detail::hr(0x8003001Eu);
constexpr HRESULT STG_E_SHAREVIOLATION = win_detail::hr(0x80030020u);
constexpr HRESULT STG_E_LOCKVIOLATION = win_detail::hr(0x80030021u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = win_detail::hr(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = win_detail::hr(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = win_detail::hr(0x80030070u);
constexpr HRESULT STG_E_INVALIDHEADER = win_detail::hr(0x800300FBu);
constexpr HRESULT STG_E_INVALIDNAME = win_detail::hr(0x800300FCu);
constexpr HRESULT STG_E_UNKNOWN = win_detail::hr(0x800300FDu);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = win_detail::hr(0x800300FEu);
constexpr HRESULT STG_E_INVALIDFLAG = win_detail::hr(0x800300FFu);
constexpr HRESULT STG_E_INUSE = win_detail::hr(0x80030100u);
constexpr HRESULT STG_E_NOTCURRENT = win_detail::hr(0x80030101u);
constexpr HRESULT STG_E_REVERTED = win_detail::hr(0x80030102u);
constexpr HRESULT STG_E_CANTSAVE = win_detail::hr(0x80030103u);
constexpr HRESULT STG_E_OLDFORMAT = win_detail::hr(0x80030104u);
constexpr HRESULT STG_E_OLDDLL = win_detail::hr(0x80030105u);
constexpr HRESULT STG_E_SHAREREQUIRED = win_detail::hr(0x80030106u);
constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = win_detail::hr(0x80030107u);
constexpr HRESULT STG_E_EXTANTMARSHALLINGS = win_detail::hr(0x80030108u);
constexpr HRESULT STG_E_DOCFILECORRUPT = win_detail::hr(0x80030109u);
constexpr HRESULT STG_E_BADBASEADDRESS = win_detail::hr(0x80030110u);
constexpr HRESULT STG_E_INCOMPLETE = win_detail::hr(0x80030201u);
constexpr HRESULT STG_E_TERMINATED = win_detail::hr(0x80030202u);

// From here to CO_E_OBJNOTCONNECTED the codes belong to FACILITY_ITF.
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = win_detail::hr(0x80040003u);
constexpr HRESULT OLE_E_NOCONNECTION = win_detail::hr(0x80040004u);
constexpr HRESULT CLASS_E_NOAGGREGATION = win_detail::hr(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = win_detail::hr(0x80040111u);
constexpr HRESULT REGDB_E_READREGDB = win_detail::hr(0x80040150u);
constexpr HRESULT REGDB_E_WRITEREGDB = win_detail::hr(0x80040151u);
constexpr HRESULT REGDB_E_KEYMISSING = win_detail::hr(0x80040152u);
constexpr HRESULT REGDB_E_INVALIDVALUE = win_detail::hr(0x80040153u);
constexpr HRESULT REGDB_E_CLASSNOTREG = win_detail::hr(0x80040154u);
constexpr HRESULT REGDB_E_IIDNOTREG = win_detail::hr(0x80040155u);
// Same value as CONNECT_E_NOCONNECTION, just as SELFREG_E_CLASS equals CONNECT_E_ADVISELIMIT. Only
// the call that failed tells them apart, and one switch cannot have cases for both.
constexpr HRESULT SELFREG_E_TYPELIB = win_detail::hr(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = win_detail::hr(0x80040201u);
constexpr HRESULT CONNECT_E_NOCONNECTION = win_detail::hr(0x80040200u);
constexpr HRESULT CONNECT_E_ADVISELIMIT = win_detail::hr(0x80040201u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = win_detail::hr(0x80040202u);
constexpr HRESULT CONNECT_E_OVERRIDDEN = win_detail::hr(0x80040203u);
constexpr HRESULT CO_E_NOTINITIALIZED = win_detail::hr(0x800401F0u);
constexpr HRESULT CO_E_ALREADYINITIALIZED = win_detail::hr(0x800401F1u);
constexpr HRESULT CO_E_CLASSSTRING = win_detail::hr(0x800401F3u);
constexpr HRESULT CO_E_IIDSTRING = win_detail::hr(0x800401F4u);
constexpr HRESULT CO_E_DLLNOTFOUND = win_detail::hr(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = win_detail::hr(0x800401F9u);
constexpr HRESULT CO_E_OBJNOTCONNECTED = win_detail::hr(0x800401FDu);
// Unlike the CO_E_ codes above, this one has facility 0.
constexpr HRESULT CO_E_NOT_SUPPORTED = win_detail::hr(0x80004021u);

// ---- Win32 error codes (as the Reg* functions and GetLastError report them) --------------------

constexpr LONG ERROR_SUCCESS = 0;
// Another name for ERROR_SUCCESS, so either can be compared with.
constexpr LONG NO_ERROR = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
// Distinct from ERROR_OUTOFMEMORY, 14, so code that looks for memory shortage has to test both.
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_BAD_FORMAT = 11;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_WRITE_PROTECT = 19;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_LOCK_VIOLATION = 33;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
// Reports a buffer too small for the data, which a caller usually answers by retrying with a
// larger one.
constexpr LONG ERROR_MORE_DATA = 234;
// The normal end of a registry enumeration, not a fault.
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_NOT_OWNER = 288;
// 1009 to 1013 have no row in the message table of system_messages.cpp, nor do some others here
// such as 1020 and 1223; systemMessageText returns false for them.
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_KEY_HAS_CHILDREN = 1020;
constexpr LONG ERROR_CANCELLED = 1223;
constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;
// Stands after 1630, so the list is not strictly in numeric order.
constexpr LONG ERROR_TIMEOUT = 1460;
