#pragma once

// Reading an analysis as the engine reads it, for the Zirido benchmarks: the plug-in's data
// source opens the analysis (its scan table asks each spectrum for its total intensity), then
// hands out each scan's points. The freed memory of one spectrum is kept for the next, as the
// engine's peak detection has it kept.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ds/datasource_intf.h"
#include "ds/datasource_intf_factory.h"
#include "pal/code_cvt.h"
#include "pal/malloc_reuse.h"

namespace zirido_bench {

// Every scan of the analysis at `path` through the data sources of `factory`, once per
// iteration; counted as four bytes for each intensity delivered, as the stored values of the
// BAF reading are counted.
inline void ReadThroughThePlugin(benchmark::State& state, raxoeng::DataSourceIntfFactory* factory,
                                 const std::string& path)
{
  PAL::keepFreedMemoryForReuse();
  const std::wstring widePath = PAL::fromUtf8(path);
  size_t points = 0;
  for (auto _ : state) {
    std::unique_ptr<raxoeng::DataSourceIntf> source(factory->createIntf());
    const raxoeng::ScanTable scans =
        source->open(widePath, 1, raxoeng::OpenParams(), raxoeng::EventSocketPtr(), raxoeng::ProgressPtr());
    for (const raxoeng::ScanHeader& scan : *scans)
      points += source->getRawSpectrum(scan.id, raxoeng::EventSocketPtr())->points->size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(points * 4));
}

}  // namespace zirido_bench
