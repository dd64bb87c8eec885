#pragma once

#include <array>
#include <string>

#include "core/pv_customproperty.h"
#include "core/pv_errs.h"

namespace halvorn {

// One instrument of the fragmentation rules file: its title, which of the series 1 to 25 the
// server considers (1 to 3 are charge rules, 4 to 25 ion series) and the mass window of
// internal fragments. The property list keeps the instrument's lines for saving (default
// delimiter a blank; the title line is "title:" and the title); the setters keep their lines
// in step. The static operations give the numbering, names and descriptions of the series.
class pv_fragmentationrules : public pv_customproperty {
 public:
  pv_fragmentationrules();
  pv_fragmentationrules(const pv_fragmentationrules& src);
  pv_fragmentationrules& operator=(const pv_fragmentationrules& src);
  virtual ~pv_fragmentationrules();

  void copyFrom(const pv_fragmentationrules* src);
  // Only the line "title:", no series, empty title, masses 0.0 and 700.0.
  virtual void defaultValues();

  std::string getTitle() const;
  void setTitle(const char* title);
  // For the reader: the title and its line as read (kept in its spelling).
  void takeTitleLine(const char* line, const std::string& title);

  // n from 1 to 25; other numbers are not used and are ignored by the setter. A series line is
  // every line that begins with the series' number (as the reader takes "8 # b series" or
  // "2x"). Setting a series keeps its line when it has one (with the operator's comment), or
  // adds n followed by "# " and the description; clearing it deletes its lines.
  bool isSeriesUsed(int n) const;
  void setSeriesUsed(int n, bool used);
  bool isSinglyCharged() const;
  void setSinglyCharged(bool used);
  bool isCharged2Plus() const;
  void setCharged2Plus(bool used);
  bool isCharged3Plus() const;
  void setCharged3Plus(bool used);
  // Clears series 4 to 25 and every line but comments, then writes back the lines of what
  // stays: the title, the charge rules in use and internal masses other than the defaults.
  void clearSeries();

  // The masses are written with one decimal and held as written (12.34 is held as 12.3).
  double getMinInternalMass() const;
  void setMinInternalMass(double mass);
  double getMaxInternalMass() const;
  void setMaxInternalMass(double mass);
  // For the reader: the mass its line states, the line kept as it was read.
  void takeInternalMassAsRead(bool minimum, double mass);

  bool isValid() const;
  // Records each finding as 512 in `errs` (may be null); with `fix`, repairs what can be
  // repaired. True when the rules hold (after the repairs).
  bool verifyRule(pv_errs* errs, bool fix);

  static std::string getSeriesName(int n);
  static std::string getSeriesDescription(int n);
  static int getFirstSeries();
  static int getLastSeries();
  static int getFirstSerie();
  static int getLastSerie();
  static int getTotalSeriesOutput();

 private:
  void setTitleLine();
  // The number a line of this name states as the reader takes it; 0 for none.
  static int seriesOfLine(const std::string& name);
  double setMassLine(const char* name, double mass);

  std::string title_;
  std::array<bool, 26> series_{};
  double minInternalMass_ = 0.0;
  double maxInternalMass_ = 700.0;
};

}  // namespace halvorn
