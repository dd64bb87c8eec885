// A plate of 96 XMASS TOF spectra of 100,000 points each, opened one spectrum directory at a
// time through the engine's plug-in manager and the Zirido plug-in, each spectrum read whole.
// The plate is written to ZIRIDO_BENCH_DIR (kept, so that a peer can read the same files), or
// to a temporary folder removed at the end. bench/xmass_plate_vs_openms.sh runs OpenMS
// FileConverter beside it.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/ds_zirido_zodi/zirido/xmass_fixture.h"
#include "ds/datasource_intf_factory.h"
#include "eng/dsi_factory_mgr.h"
#include "pal/code_cvt.h"
#include "pal/recording_event_handler.h"

namespace {

const int kSpectra = 96;
const int kPoints = 100000;

struct Plate {
  std::string root;
  bool temporary = false;
  std::vector<std::string> spectra;

  Plate()
  {
    const char* given = std::getenv("ZIRIDO_BENCH_DIR");
    if (given != nullptr && *given != '\0') {
      root = given;
    } else {
      char pattern[] = "/tmp/xmass_plate.XXXXXX";
      root = ::mkdtemp(pattern);
      temporary = true;
    }
    std::vector<int32_t> values(kPoints);
    for (int i = 0; i < kPoints; ++i) values[i] = 100 + (i * 7919) % 50000;
    const char rows[] = "ABCDEFGH";
    for (int s = 0; s < kSpectra; ++s) {
      const std::string well = std::string(1, rows[s / 12]) + std::to_string(s % 12 + 1);
      const std::string directory = root + "/0_" + well + "/1/1SLin";
      zirido_test::WriteXmassSpectrum(directory, zirido_test::TofSpectrum(values));
      spectra.push_back(directory);
    }
  }
  ~Plate()
  {
    if (temporary) std::system(("rm -rf '" + root + "'").c_str());
  }
};

const Plate& plate()
{
  static Plate written;
  return written;
}

// Opening alone: the scan table of every spectrum.
void openPlate(benchmark::State& state)
{
  raxoeng::DataSourceIntfFactory* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(5, raxoeng::EventSocketPtr());
  plate();  // written before the clock starts
  for (auto _ : state) {
    for (const std::string& directory : plate().spectra) {
      std::unique_ptr<raxoeng::DataSourceIntf> intf(factory->createIntf());
      PAL::RecordingEventHandler handler;
      benchmark::DoNotOptimize(
          intf->callOpen(PAL::fromUtf8(directory), 1, raxoeng::OpenParams(), handler.socket(), raxoeng::ProgressPtr()));
    }
  }
  state.SetItemsProcessed(state.iterations() * kSpectra);
}

void openAndReadPlate(benchmark::State& state)
{
  raxoeng::DataSourceIntfFactory* factory = raxoeng::DsiFactoryMgr::instance()->getFactory(5, raxoeng::EventSocketPtr());
  size_t points = 0;
  plate();  // written before the clock starts
  for (auto _ : state) {
    points = 0;
    for (const std::string& directory : plate().spectra) {
      std::unique_ptr<raxoeng::DataSourceIntf> intf(factory->createIntf());
      PAL::RecordingEventHandler handler;
      intf->callOpen(PAL::fromUtf8(directory), 1, raxoeng::OpenParams(), handler.socket(), raxoeng::ProgressPtr());
      points += intf->callGetRawSpectrum(1, handler.socket())->points->size();
    }
    benchmark::DoNotOptimize(points);
  }
  if (points != size_t(kSpectra) * kPoints) state.SkipWithError("a spectrum was not read whole");
  state.SetItemsProcessed(state.iterations() * kSpectra);
}

}  // namespace

BENCHMARK(openPlate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(openAndReadPlate)->Unit(benchmark::kMillisecond)->UseRealTime();
