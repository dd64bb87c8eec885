#pragma once
// The engine library's version: the project's version, set at build time. Programs that load
// the library find it with dlsym under the name "RaxoLibraryVersion".

extern "C" const char* RaxoLibraryVersion();
