#pragma once

#include <memory>
#include <vector>

#include "config/pv_cronjob.h"
#include "core/pv_customproperty.h"

namespace halvorn {

class pv_section_source;

// The Cron section: the switch "CronEnable" and the scheduled jobs, one per line. Every line
// is kept in the property list for saving; the parsed jobs stand beside it.
class pv_cronoptions : public pv_customproperty {
 public:
  static constexpr int maxCronJobs = 256;  // jobs read from a file

  pv_cronoptions();
  pv_cronoptions(const pv_cronoptions& other);
  pv_cronoptions& operator=(const pv_cronoptions& other);
  ~pv_cronoptions() override;

  void copyFrom(const pv_cronoptions* other);
  // Empty list (default delimiter " "), both flags false, no jobs.
  virtual void defaultValues();

  bool isSectionAvailable() const;
  void setSectionAvailable(bool available);
  bool isCronEnabled() const;
  // Also sets to 1 or 0 the line the reader takes for the switch: the last that begins with
  // "CronEnable" in any letter case (a new "CronEnable" line when there is none).
  void setCronEnabled(bool enabled);

  int getNumberOfCronJobs() const;
  // The job at 0 .. count - 1, owned by the section; null outside.
  const pv_cronjob* getCronJob(int index) const;
  // Appends a copy and the job's line text as a line of the section.
  // False, nothing changed, for a job a read of the section would not give back.
  bool appendCronJob(const pv_cronjob* job);
  // Deletes every job and line, then sets the line "CronEnable" to the current switch.
  void clearCronJobs();

  // Reads the section's lines (pv_section_source.h): 1556 to 1560 for faulty fields, 1545
  // for jobs beyond the 256th (their lines stay in the section's text).
  void readSection(pv_section_source& in);

 private:
  bool available_ = false;
  bool enabled_ = false;
  std::vector<std::unique_ptr<pv_cronjob>> jobs_;
};

}  // namespace halvorn
