// The Cron section: schedule fields, errors, the job limit and the rebuilt line text.
#include <gtest/gtest.h>

#include <string>

#include "parvex_dat_fixture.h"
#include "config/pv_cronoptions.h"

namespace {

using halvorn::pv_cronjob;
using halvorn_test::TempFolder;

// Gives the marked numbers from low to high, both included, each followed by a blank: minutes 0
// and 30 give "0 30 ". The member pointer lets one helper serve all five schedule fields.
std::string marks(const pv_cronjob& job, bool (pv_cronjob::*is)(int) const, int low, int high) {
  std::string text;
  for (int i = low; i <= high; ++i) {
    if ((job.*is)(i)) text += std::to_string(i) + " ";
  }
  return text;
}

TEST(CronSection, ReadsTheScheduleFields) {
  pv_cronjob job;
  ASSERT_EQ(job.readLine("0,30 8-17 * * 1-5 ../bin/run.pl  -x"), 0);
  EXPECT_EQ(marks(job, &pv_cronjob::isMinute, 0, 59), "0 30 ");
  EXPECT_EQ(marks(job, &pv_cronjob::isHour, 0, 23), "8 9 10 11 12 13 14 15 16 17 ");
  // A star in the day of month marks no day, while the star in the month field marks all twelve.
  // Code that asks isDayOfMonth must not take "no day marked" for "never runs".
  EXPECT_EQ(marks(job, &pv_cronjob::isDayOfMonth, 1, 31), "");
  EXPECT_EQ(marks(job, &pv_cronjob::isMonthOfYear, 1, 12), "1 2 3 4 5 6 7 8 9 10 11 12 ");
  EXPECT_EQ(marks(job, &pv_cronjob::isDayOfWeek, 0, 6), "1 2 3 4 5 ");
  // The command is the rest of the line, taken unsplit, so its two blanks survive.
  EXPECT_EQ(job.getCommandStr(), "../bin/run.pl  -x");
  EXPECT_EQ(job.getStringValue(), "0,30 8-17 * * 1-5 ../bin/run.pl  -x");
}

struct FieldCase {
  const char* name;
  const char* line;
  int result;
};

class CronFields : public testing::TestWithParam<FieldCase> {};

TEST_P(CronFields, GivesTheResult) {
  pv_cronjob job;
  EXPECT_EQ(job.readLine(GetParam().line), GetParam().result);
}

// A result of 0 means accepted, -1 that a field or the command is missing, and the others are
// error codes. A star is refused for the minute but allowed for the hour, where whatever follows
// it is passed over. A reversed range such as 5-3 is accepted.
INSTANTIATE_TEST_SUITE_P(Cases, CronFields,
                         testing::Values(FieldCase{"StarMinute", "* * * * * cmd", 1558},
                                         FieldCase{"HourOutOfRange", "0 25 * * * cmd", 1557},
                                         FieldCase{"DayOfMonthZero", "0 1 0 * * cmd", 1557},
                                         FieldCase{"InvalidCharacter", "0 1x * * * cmd", 1556},
                                         FieldCase{"CommaFirst", "0 ,1 * * * cmd", 1559},
                                         FieldCase{"MinusFirst", "0 -1 * * * cmd", 1560},
                                         FieldCase{"NoCommand", "0 1 * * *", -1},
                                         FieldCase{"MissingField", "0 1 * *", -1},
                                         FieldCase{"ReversedRangeIsNoError", "0 5-3 * * * cmd", 0},
                                         FieldCase{"HourStartingWithStar", "0 *junk * * * cmd", 0}),
                         [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(CronSection, SetterRebuildsTheLineWithRunsAndTabs) {
  pv_cronjob job;
  ASSERT_EQ(job.readLine("0,30 7,8 * * 1-5 cmd"), 0);
  EXPECT_EQ(job.getStringValue(), "0,30 7,8 * * 1-5 cmd");
  job.setHour(10, true);
  // The first change drops the text as read and rebuilds it with tabs: hours 7, 8 and 10 become
  // 7-8,10, while minutes 0 and 30 stay apart.
  EXPECT_EQ(job.getStringValue(), "0,30\t7-8,10\t*\t*\t1-5\tcmd");
  job.setHour(10, false);
  for (int h = 0; h < 24; ++h) job.setHour(h, true);
  job.setMinute(59, true);
  // All 24 hours together are written as a star.
  EXPECT_EQ(job.getStringValue(), "0,30,59\t*\t*\t*\t1-5\tcmd");
  for (int m = 0; m < 60; ++m) job.setMinute(m, true);
  // All sixty minutes are written as 0-59 and not as a star, which readLine would refuse with
  // 1558.
  EXPECT_EQ(job.getStringValue(), "0-59\t*\t*\t*\t1-5\tcmd");
  job.setCommandStr("");
  // Without a command there is no line at all, whatever the schedule.
  EXPECT_EQ(job.getStringValue(), "");
}

TEST(CronSection, ReadLinesAreSavedAsReadAndEnableIsRead) {
  TempFolder folder;
  const std::string text = "Cron\nCronEnable 1\n# jobs\n0,30 7,8 * * 1-5 cmd one\n* * * * * bad\nend\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1558 ");
  EXPECT_TRUE(file->getCronOptions()->isCronEnabled());
  // The refused line is no job, yet the save below still writes it in its place.
  ASSERT_EQ(file->getCronOptions()->getNumberOfCronJobs(), 1);
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);

  auto off = halvorn_test::readDatText(folder, "Cron\nCronEnable 2\nend\n");
  EXPECT_FALSE(off->getCronOptions()->isCronEnabled());
}

TEST(CronSection, The257thJobRecords1545AndStaysOnlyAsALine) {
  TempFolder folder;
  std::string text = "Cron\n";
  for (int i = 0; i < 257; ++i) text += "0 1 * * * job" + std::to_string(i) + "\n";
  text += "end\n";
  auto file = halvorn_test::readDatText(folder, text);
  EXPECT_EQ(halvorn_test::errorCodes(*file), "1545 ");
  EXPECT_EQ(file->getCronOptions()->getNumberOfCronJobs(), 256);
  // Jobs count from 0, so job255 is the 256th and last one held; job256 lives on only in the saved
  // text.
  EXPECT_EQ(file->getCronOptions()->getCronJob(255)->getCommandStr(), "job255");
  EXPECT_EQ(halvorn_test::savedText(folder, *file), text);
}

TEST(CronSection, AppendAndClearJobs) {
  halvorn::pv_cronoptions cron;
  cron.setCronEnabled(true);
  pv_cronjob job;
  ASSERT_EQ(job.readLine("5 1 * * * cmd"), 0);
  job.setDayOfWeek(0, true);
  cron.appendCronJob(&job);
  EXPECT_EQ(cron.getNumberOfProperties(), 2);
  // Property 0 is CronEnable and the job is property 1. Its line is split after the first field,
  // so the minute serves as the name and the rest as the value.
  EXPECT_EQ(cron.getPropertyName(1), "5");
  // Setting day 0 turned the star of the weekday field into "0", so the star as read had not
  // marked the seven days.
  EXPECT_EQ(cron.getPropValStringByNumber(1), "1\t*\t*\t0\tcmd");
  cron.clearCronJobs();
  EXPECT_EQ(cron.getNumberOfCronJobs(), 0);
  ASSERT_EQ(cron.getNumberOfProperties(), 1);
  EXPECT_EQ(cron.getPropValStringByName("CronEnable"), "1");
}

}  // namespace
