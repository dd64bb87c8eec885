// BSTRs over the slab heap: lengths and terminators at every size on both sides of the slab
// limit, reallocation, reuse of freed blocks and slabs, and strings made and freed on several
// threads at once.

#include "platform/com/bstr.h"
#include "platform/com/bstr_heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// A text of `length` code units that tells strings and positions apart.
std::wstring sample(size_t length, unsigned seed) {
  std::wstring text(length, L'\0');
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<wchar_t>(L'!' + (i * 7 + seed) % 90);
  return text;
}

bool holds(BSTR text, const std::wstring& expected) {
  return SysStringLen(text) == expected.size() && std::wmemcmp(text, expected.data(), expected.size()) == 0 &&
         text[expected.size()] == 0;
}

const size_t kSlabLimitChars = (com::BstrHeap::kMaxSlabBlock - 9) / sizeof(OLECHAR);

TEST(BstrHeap, EveryLengthKeepsItsTextLengthAndTerminator) {
  std::vector<size_t> lengths = {0, 1, 2, 3, 4, 5, 17, 18, 19, 20, 100, 4096, 100000};
  for (size_t n = kSlabLimitChars - 3; n <= kSlabLimitChars + 3; ++n) lengths.push_back(n);
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::wstring text = sample(length, static_cast<unsigned>(length));
    BSTR made = SysAllocStringLen(text.data(), static_cast<UINT>(length));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(holds(made, text));
    EXPECT_EQ(SysStringByteLen(made), length * sizeof(OLECHAR));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(made) % 4, 0u);
    BSTR zeroed = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(holds(zeroed, std::wstring(length, L'\0')));
    SysFreeString(made);
    SysFreeString(zeroed);
  }
}

TEST(BstrHeap, OddByteLengthsKeepTheirLastByte) {
  for (UINT bytes : {1u, 3u, 5u, 7u, 247u, 1001u}) {
    SCOPED_TRACE(bytes);
    std::string data(bytes, '\0');
    for (UINT i = 0; i < bytes; ++i) data[i] = static_cast<char>('a' + i % 26);
    BSTR made = SysAllocStringByteLen(data.data(), bytes);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(SysStringByteLen(made), bytes);
    EXPECT_EQ(SysStringLen(made), bytes / sizeof(OLECHAR));
    EXPECT_EQ(std::memcmp(made, data.data(), bytes), 0);
    const char* end = reinterpret_cast<const char*>(made) + bytes;
    for (size_t i = 0; i < sizeof(OLECHAR); ++i) EXPECT_EQ(end[i], 0);
    SysFreeString(made);
  }
}

TEST(BstrHeap, ReallocationReplacesTheTextAcrossTheSlabLimit) {
  BSTR text = SysAllocString(L"short");
  const std::wstring longer = sample(kSlabLimitChars + 40, 3);
  ASSERT_EQ(SysReAllocStringLen(&text, longer.data(), static_cast<UINT>(longer.size())), 1);
  EXPECT_TRUE(holds(text, longer));
  // From its own text: the copy is made before the old block is freed.
  ASSERT_EQ(SysReAllocStringLen(&text, text + 2, 5), 1);
  EXPECT_TRUE(holds(text, longer.substr(2, 5)));
  ASSERT_EQ(SysReAllocString(&text, L"again"), 1);
  EXPECT_TRUE(holds(text, L"again"));
  ASSERT_EQ(SysReAllocString(&text, nullptr), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(SysReAllocString(nullptr, L"x"), 0);
}

TEST(BstrHeap, FreedBlocksAndSlabsAreUsedAgain) {
  BSTR probe = SysAllocString(L"probe");
  if (!com::BstrHeap::inSlab(reinterpret_cast<char*>(probe) - 4)) {
    SysFreeString(probe);
    GTEST_SKIP() << "strings come from malloc in this build (sanitizer) or the address range is not reserved";
  }
  SysFreeString(probe);
  // Enough 20-character strings to fill several slabs of their size class.
  constexpr size_t kCount = 150000;
  const std::wstring text = sample(20, 1);
  auto makeAll = [&] {
    std::vector<BSTR> made(kCount);
    for (BSTR& b : made) b = SysAllocStringLen(text.data(), 20);
    return made;
  };
  std::vector<BSTR> first = makeAll();
  std::set<std::uintptr_t> slabs;
  for (BSTR b : first) slabs.insert(reinterpret_cast<std::uintptr_t>(b) & ~((std::uintptr_t(2) << 20) - 1));
  ASSERT_GT(slabs.size(), 3u);
  BSTR freedOne = first[kCount / 2];
  SysFreeString(freedOne);
  first[kCount / 2] = SysAllocStringLen(text.data(), 20);
  EXPECT_EQ(first[kCount / 2], freedOne);
  for (BSTR b : first) SysFreeString(b);
  std::vector<BSTR> second = makeAll();
  size_t inOldSlabs = 0;
  for (BSTR b : second) {
    EXPECT_TRUE(holds(b, text));
    inOldSlabs += slabs.count(reinterpret_cast<std::uintptr_t>(b) & ~((std::uintptr_t(2) << 20) - 1));
  }
  EXPECT_EQ(inOldSlabs, kCount);
  for (BSTR b : second) SysFreeString(b);
}

// Each thread makes strings of mixed sizes, frees half of its own at once and hands the rest
// to the next thread, which checks and frees them while making its own.
TEST(BstrHeap, ThreadsMakeAndFreeEachOthersStrings) {
  constexpr int kThreads = 6;
  constexpr size_t kPerThread = 40000;
  std::vector<std::vector<BSTR>> kept(kThreads);
  std::vector<std::vector<std::wstring>> expected(kThreads);
  std::vector<int> failures(kThreads, 0);
  auto work = [&](int t) {
    std::vector<BSTR> own;
    for (size_t i = 0; i < kPerThread; ++i) {
      const size_t length = (i * 13 + t) % (kSlabLimitChars + 20);
      const std::wstring text = sample(length, static_cast<unsigned>(i + t));
      BSTR made = SysAllocStringLen(text.data(), static_cast<UINT>(length));
      if (made == nullptr || !holds(made, text)) ++failures[t];
      if (i % 2 == 0) {
        SysFreeString(made);
        continue;
      }
      own.push_back(made);
      expected[t].push_back(text);
    }
    kept[t] = std::move(own);
  };
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t) makers.emplace_back(work, t);
  for (std::thread& m : makers) m.join();
  std::vector<std::thread> freers;
  for (int t = 0; t < kThreads; ++t)
    freers.emplace_back([&, t] {
      const int from = (t + 1) % kThreads;
      for (size_t i = 0; i < kept[from].size(); ++i) {
        if (!holds(kept[from][i], expected[from][i])) ++failures[t];
        SysFreeString(kept[from][i]);
        BSTR scratch = SysAllocStringLen(expected[from][i].data(), static_cast<UINT>(expected[from][i].size()));
        if (!holds(scratch, expected[from][i])) ++failures[t];
        SysFreeString(scratch);
      }
    });
  for (std::thread& f : freers) f.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// Memory prepared on one thread while another makes and frees strings serves those strings;
// what is left over is given back, and a stopped preparation ends at once.
TEST(BstrHeap, PreparedMemoryServesStringsMadeMeanwhile) {
  std::atomic<bool> stop{true};
  com::BstrHeap::prepare(size_t(1) << 30, stop);  // stopped before it starts
  stop = false;
  std::thread helper([&] { com::BstrHeap::prepare(size_t(24) << 20, stop); });
  std::vector<BSTR> made;
  std::vector<std::wstring> expected;
  for (size_t i = 0; i < 200000; ++i) {
    expected.push_back(sample(i % 50, static_cast<unsigned>(i)));
    made.push_back(SysAllocStringLen(expected.back().data(), static_cast<UINT>(expected.back().size())));
    if (i % 3 == 0) {
      SysFreeString(made.back());
      made.pop_back();
      expected.pop_back();
    }
  }
  helper.join();
  com::BstrHeap::dropPrepared();
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_TRUE(holds(made[i], expected[i])) << i;
    SysFreeString(made[i]);
  }
  BSTR after = SysAllocString(L"after");
  EXPECT_TRUE(holds(after, L"after"));
  SysFreeString(after);
}

}  // namespace
