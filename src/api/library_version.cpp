// The engine library's version, exported under a plain C name so that a program can read it
// from the library it has loaded without going through COM (the wizard's About page).
#include "library_version.h"

extern "C" __attribute__((visibility("default"))) const char* RaxoLibraryVersion() { return HALVORN_VERSION; }
