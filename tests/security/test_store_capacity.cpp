// Every security store the library's own save writes is read back whole: a store of 40,000
// users with short records (a tree that cost more than six bytes a byte of the file, refused,
// so that nobody could log in) is read, and reading a store costs no more than in proportion
// to it, told by the work counted (the heap allocations the read makes), never by a time.
#include <gtest/gtest.h>

#include <string>

#include "cost_growth.h"  // linearGrowthBound
#include "counted_allocations.h"
#include "security/pv_group.h"
#include "security/pv_security.h"
#include "security/pv_user.h"
#include "security_sandbox.h"

using halvorn::pv_security;
using security_test::Sandbox;

namespace {

// Fills the store directly and saves it with the library's own save.
class FilledStore : public pv_security {
 public:
  bool fill(int users) {
    halvorn::pv_group readers(1001, "readers");
    for (int id = 1001; id < 1001 + users; ++id) {
      users_[id] = halvorn::pv_user(id, "u" + std::to_string(id), "", 0, "", "", halvorn::pv_user::USER_NORMAL, true);
      readers.addUser(id);
    }
    groups_[readers.getID()] = readers;
    return saveToFile();
  }
};

// A store of `users` users in `sandbox`, as the save writes it.
void writeStore(int users) {
  FilledStore store;
  ASSERT_TRUE(store.fill(users)) << store.getLastErrorString();
}

}  // namespace

TEST(SecurityStoreCapacity, AStoreOfFortyThousandUsersTheSaveWroteIsRead) {
  Sandbox sandbox;
  security_test::writeTaskCatalogue(sandbox);
  writeStore(40000);
  pv_security store;
  ASSERT_TRUE(store.isValid()) << store.getLastErrorString();
  EXPECT_EQ(store.getAllUserIDs().size(), 40000u);
  EXPECT_EQ(store.getUser("u21000").getID(), 21000);
}

TEST(SecurityStoreCapacity, ReadingAStoreCostsInProportionToIt) {
  Sandbox small;
  security_test::writeTaskCatalogue(small);
  writeStore(4000);
  const std::string smallFolder = small.path("cgi");
  Sandbox large;
  security_test::writeTaskCatalogue(large);
  writeStore(20000);
  const std::string largeFolder = large.path("cgi");
  const double growth = counted_allocations::allocationGrowth(4000, 20000, [&](std::size_t users) {
    ASSERT_EQ(::chdir((users == 4000 ? smallFolder : largeFolder).c_str()), 0);
    pv_security store;
    EXPECT_EQ(store.getAllUserIDs().size(), users);
  });
  EXPECT_LT(growth, linearGrowthBound(4000, 20000));
}
