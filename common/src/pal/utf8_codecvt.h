#pragma once
// A character-conversion facet between wide characters (UTF-16 code units) and UTF-8 bytes,
// for wide streams that read or write UTF-8:
//     std::wofstream out; out.imbue(std::locale(std::locale::classic(), new PAL::Utf8Codecvt));
// It converts with the strict routines of pal/code_cvt.h: `in` maps bytes to units, `out`
// units to bytes; all input converted gives ok, input ending inside a character or a full
// output gives partial, illegal input gives error. It holds no data of its own, so one
// object may serve any number of streams and threads.

#include <cstddef>
#include <cwchar>
#include <locale>

namespace PAL {

class Utf8Codecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
 public:
  // `refs` as for std::locale::facet: 0 lets the locale that takes the facet delete it.
  explicit Utf8Codecvt(std::size_t refs = 0);
  ~Utf8Codecvt() override;

 protected:
  result do_out(state_type& state, const wchar_t* from, const wchar_t* fromEnd,
                const wchar_t*& fromNext, char* to, char* toEnd, char*& toNext) const override;
  result do_in(state_type& state, const char* from, const char* fromEnd, const char*& fromNext,
               wchar_t* to, wchar_t* toEnd, wchar_t*& toNext) const override;
  // Writes nothing and returns ok: UTF-8 has no shift states.
  result do_unshift(state_type& state, char* to, char* toEnd, char*& toNext) const override;
  // 0: variable width.
  int do_encoding() const noexcept override;
  bool do_always_noconv() const noexcept override;
  // Bytes taken by up to `max` complete, legal sequences from `from`; counting stops at the
  // first incomplete or illegal sequence.
  int do_length(state_type& state, const char* from, const char* fromEnd,
                std::size_t max) const override;
  // 6 bytes per character, the longest sequence a lead byte can announce.
  int do_max_length() const noexcept override;
};

}  // namespace PAL
