#pragma once

#include <string>

namespace halvorn {

// The parser library's one start-up of the XML library per process. initialize() is
// thread-safe and cheap after the first call; the library is never terminated by the
// parser library (another module of the process, such as the engine, may have started it
// too: the XML library counts the initialisations and keeps the first panic handler).
//
// The panic handler installed here throws pv_xml_panic, which the document helper turns
// into error 2049 of the operation that met it.
class pv_xml_platform {
 public:
  // True when the XML library is initialised; otherwise `failure` holds the reason.
  static bool initialize(std::string* failure);
};

// Thrown by the panic handler with the library's text for the panic reason.
struct pv_xml_panic {
  const char* reason;
};

}  // namespace halvorn
