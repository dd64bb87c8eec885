// The fit-grid copy of a profile sampled finer than the fit needs: the noise level of the points
// as sampled takes a preparation of all of them, whose full-size arrays are let go before the
// copy is made and fitted. The bytes held at once are counted through the global operator new
// of this test program; the progress of the detection moves before the copy's fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "eng/cancel_flag.h"
#include "eng/feature_flags.h"
#include "eng/peak_picker.h"
#include "eng/proc_opts.h"
#include "eng/spectrum.h"
#include "pal/event.h"
#include "pal/log_event.h"
#include "pal/progress.h"
#include "pal/progress_event.h"
#include "pal/recording_event_handler.h"
#include "synthetic_profile.h"

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

// Each block carries its size in front of it.
const std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size)
{
  char* block = static_cast<char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const long long live = g_live += static_cast<long long>(size);
  long long peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void release(void* p) noexcept
{
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  g_live -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
// The forms that do not throw (a sort's temporary buffer takes one) carry the header too; a
// sanitizer's runtime would otherwise serve them without it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

// The most bytes held at once by `work`, above what was held before it.
template <typename Work>
long long peakBytesOf(const Work& work)
{
  const long long before = g_live.load();
  g_peak = before;
  work();
  return g_peak.load() - before;
}

// 1,000,000 points 1e-5 apart (1,000 points per expected width of 0.01) with one peak: a text XY
// profile fitted on its fit-grid copy.
PAL::SmartPtr<raxoeng::Spectrum> denseProfile(const raxoeng::ProcOpts& options)
{
  PAL::SmartPtr<raxoeng::DsSpectrum> record(new raxoeng::DsSpectrum());
  record->formatCode = 3;
  record->profileState = 0;
  *record->points = peaks_test::syntheticProfile(800.0, 809.99999, 100000.0, {{805.0, 1, 5e6, 0.02}}, 50.0, 5.0, 3);
  PAL::SmartPtr<raxoeng::Spectrum> spectrum(new raxoeng::Spectrum(
      record, raxoeng::ScanType(0, 1, 0), 0.0, raxoeng::kUnknownCharge, options, raxoeng::EventSocketPtr()));
  spectrum->prepare(raxoeng::EventSocketPtr());
  return spectrum;
}

raxoeng::ProcOpts denseOptions()
{
  raxoeng::ProcOpts options;
  options.setPeakWidthRange(0.002, 0.01, 0.1);
  return options;
}

}  // namespace

TEST(FitGridCopyMemory, TheFullSizeArraysAreFreedBeforeTheCopyIsFitted)
{
  // The whole detection holds no more than the preparation of the points as sampled holds alone
  // (the picker kept those arrays while the copy was made and fitted: 1.1 times as much here, the
  // copy of the points added to them). Bytes are counted, so the figures do not vary.
  const raxoeng::ProcOpts options = denseOptions();
  const PAL::SmartPtr<raxoeng::Spectrum> spectrum = denseProfile(options);
  ASSERT_TRUE(raxoeng::PeakPicker::denserThanFit(*spectrum, options));
  raxoeng::CancelFlag cancel;
  const long long preparation = peakBytesOf([&] {
    raxoeng::Signal signal{raxoeng::RefineParams()};
    std::vector<raxoeng::TargetMzEntry> none;
    signal.prepare(*spectrum, options, 0.0, none, raxoeng::EventSocketPtr(), &cancel);
  });
  std::size_t found = 0;
  const long long detection = peakBytesOf([&] {
    raxoeng::PeakPicker picker{raxoeng::RefineParams()};
    found = picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel, raxoeng::EventSocketPtr(),
                               raxoeng::ProgressPtr())->size();
  });
  EXPECT_GE(found, 1u);
  ASSERT_GT(preparation, 16000000);
  EXPECT_LT(static_cast<double>(detection), 1.04 * static_cast<double>(preparation))
      << detection << " bytes against " << preparation;
}

TEST(FitGridCopyMemory, ProgressMovesBeforeTheCopysFit)
{
  // The preparation of the points as sampled and the copy are the first of two steps: the
  // detection's progress passes 0 before the copy's preparation is logged, and ends at 100.
  const raxoeng::ProcOpts options = denseOptions();
  const PAL::SmartPtr<raxoeng::Spectrum> spectrum = denseProfile(options);
  PAL::RecordingEventHandler events;
  raxoeng::CancelFlag cancel;
  {
    const PAL::SmartPtr<PAL::Progress> root(new PAL::Progress(0, PAL::Message(0x4C030005), events.socket(), 1, 1));
    raxoeng::PeakPicker picker{raxoeng::RefineParams()};
    picker.detectPeaks(*spectrum, raxoeng::FeatureFlags(false), cancel, events.socket(), root);
  }
  // The axis fit is logged once for the points as sampled and once for the copy.
  std::vector<int> order;  // 1: a progress above 0, 2: an axis fit logged
  int last = -1;
  for (const PAL::SmartPtr<PAL::Event>& event : events.events()) {
    if (event->kind() == PAL::Event::kProgress) {
      last = static_cast<const PAL::ProgressEvent&>(*event).percent();
      if (last > 0) order.push_back(1);
    } else if (event->kind() == PAL::Event::kLog &&
               static_cast<const PAL::LogEvent&>(*event).message().id() == 0x4C030022u) {
      order.push_back(2);
    }
  }
  const auto firstAxis = std::find(order.begin(), order.end(), 2);
  ASSERT_NE(firstAxis, order.end());
  const auto secondAxis = std::find(firstAxis + 1, order.end(), 2);
  ASSERT_NE(secondAxis, order.end());
  EXPECT_NE(std::find(firstAxis, secondAxis, 1), secondAxis);
  EXPECT_EQ(last, 100);
}
