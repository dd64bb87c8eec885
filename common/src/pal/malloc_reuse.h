#pragma once

namespace PAL {

// Asks the C library to keep the memory of freed large blocks (up to 16 MiB each) for reuse
// inside the process, in place of handing it back to the system at once. Spectrum processing
// frees buffers of a few hundred KiB to a few MiB per spectrum and needs the same sizes again for
// the next one; given back, every reuse faults fresh zeroed pages in, and every give-back
// flushes the address translations of every core the process runs on. Process-wide, cheap
// after the first call; does nothing under AddressSanitizer, whose allocator must see every
// block.
void keepFreedMemoryForReuse();

}  // namespace PAL
