// Throughput of the UTF-8 <-> UTF-16 conversions on ASCII text, Latin text with accents,
// CJK text and text with surrogate pairs.

#include <benchmark/benchmark.h>

#include <string>

#include "pal/code_cvt.h"

namespace {

std::wstring sample(int kind, std::size_t units) {
  std::wstring text;
  while (text.size() < units) {
    switch (kind) {
      case 0:
        text += L"Scan 1234 m/z 445.12 intensity 98765.4; ";
        break;
      case 1:
        text += L"Probe d\u00e9finie \u00e0 \u00b5g/ml, r\u00e9sultat ";
        break;
      case 2:
        text += L"\u8cea\u91cf\u5206\u6790\u30c7\u30fc\u30bf";
        break;
      default:
        text.push_back(static_cast<wchar_t>(0xD83D));
        text.push_back(static_cast<wchar_t>(0xDE00));
        text.push_back(L'x');
        break;
    }
  }
  text.resize(units);
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = L'x';
  return text;
}

void toUtf8(benchmark::State& state) {
  const std::wstring text = sample(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(PAL::toUtf8(text));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void fromUtf8(benchmark::State& state) {
  const std::string text = PAL::toUtf8(sample(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(PAL::fromUtf8(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Arguments: text kind (0 ASCII, 1 Latin, 2 CJK, 3 surrogate pairs), length in UTF-16 units.
BENCHMARK(toUtf8)->ArgsProduct({{0, 1, 2, 3}, {16, 4096, 1 << 20}});
BENCHMARK(fromUtf8)->ArgsProduct({{0, 1, 2, 3}, {16, 4096, 1 << 20}});

}  // namespace
