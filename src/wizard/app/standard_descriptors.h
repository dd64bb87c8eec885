#pragma once
// The standard descriptors of a program of the wizard's.

namespace wizard {

// Opens descriptors 0 to 2 that the start left closed (`2>&-`) on /dev/null, before the program
// opens anything: else the next file opened (the instance lock, a profile being saved) would take
// one of them, and what the program writes to standard error (its log's copy, the toolkit's
// warnings, a tool's messages) would be written into that file. Open ones are left alone.
void openClosedStandardDescriptors();

}  // namespace wizard
