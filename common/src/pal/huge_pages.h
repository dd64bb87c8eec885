#pragma once

#include <cstddef>

namespace PAL {

// Asks the kernel to back the whole 2 MB pages inside a large block with transparent huge
// pages. A first touch of memory faults in one 4 KB page at a time, and on some hosts each
// fault costs more than filling the page; a block of hundreds of megabytes then takes seconds
// before anything is written to it. Call it right after allocating the block and before
// writing to it (pages already touched keep their size). Blocks smaller than one huge page,
// and systems that refuse the advice, are left as they are; the block's contents and owner do
// not change.
void adviseHugePages(void* block, std::size_t bytes);

}  // namespace PAL
