#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

class pv_parvexresfile;

// What the user submitted for one query of a search, as its query section of the results
// file holds it: title, charge, ranges, qualifiers, tolerance, instrument, rules, internal
// fragment range, modifications, scans and retention times, and the three ion series. The
// values are read on construction, the ion series on first use (the first comes from the file
// on disk). Series are numbered 1 to 3, qualifiers and peaks from 1; other numbers give ""
// or 0. The file must outlive this object.
class pv_inputquery {
 public:
  using peak_list = std::vector<std::pair<double, double>>;  // mass, intensity

  pv_inputquery(pv_parvexresfile& file, int query);
  pv_inputquery(const pv_inputquery& src);
  pv_inputquery& operator=(const pv_inputquery&) = delete;
  virtual ~pv_inputquery();

  // The percent-decoded text when `decoded` is true, the text as stored otherwise.
  std::string getStringTitle(bool decoded) const;
  std::string getCharge() const;
  std::string getSeq(int n) const;
  std::string getComp(int n) const;
  std::string getTag(int n) const;
  double getMassMin() const;
  double getMassMax() const;
  double getIntMin() const;
  double getIntMax() const;
  int getNumVals() const;
  int getNumUsed() const;
  double getPepTol() const;
  std::string getPepTolUnits() const;
  // "peptol(<tolerance>,<unit>)", the tolerance without trailing zero decimals; "" for 0.
  std::string getPepTolString() const;
  std::string getINSTRUMENT(bool decoded) const;
  std::string getIT_MODS(bool decoded) const;
  std::string getRULES() const;
  double getMinInternalMass() const;  // -1 when not given
  double getMaxInternalMass() const;  // -1 when not given
  std::string getScanNumbers() const;
  std::string getRetentionTimes() const;

  std::string getStringIons1();
  std::string getStringIons2();
  std::string getStringIons3();
  peak_list getPeakList(int series);
  int getNumberOfPeaks(int series);
  double getPeakMass(int series, int peak);
  double getPeakIntensity(int series, int peak);
  double getTotalIonsIntensity();

  // Every "%" followed by two characters becomes the byte they give in hexadecimal (other
  // characters count 0); a "%" with fewer than two characters after it stays.
  static std::string percentDecode(const std::string& text);

 private:
  static constexpr int kQualifiers = 20;

  void loadIons();
  const peak_list* series(int n);

  pv_parvexresfile& file_;
  int query_;
  std::string title_;
  std::string titleDecoded_;
  std::string charge_;
  std::array<std::string, kQualifiers> seq_;
  std::array<std::string, kQualifiers> comp_;
  std::array<std::string, kQualifiers> tag_;
  double massMin_ = 0.0;
  double massMax_ = 0.0;
  int numVals_ = 0;
  int numUsed_ = 0;
  bool ionsLoaded_ = false;
  std::array<std::string, 3> ionsText_;
  std::array<peak_list, 3> peaks_;
  double intMin_ = 0.0;
  double intMax_ = 0.0;
  double pepTol_ = 0.0;
  std::string pepTolUnits_;
  std::string instrument_;
  std::string instrumentDecoded_;
  std::string rules_;
  double minInternalMass_ = -1.0;
  double maxInternalMass_ = -1.0;
  std::string itMods_;
  std::string itModsDecoded_;
  std::string retentionTimes_;
  std::string scans_;
};

}  // namespace halvorn
