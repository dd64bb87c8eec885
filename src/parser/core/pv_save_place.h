#pragma once

#include <string>

#include "platform/file/save_place.h"

namespace halvorn {

// Where a server file named by a path is saved, worked out once for its guard, its compare and
// its save (pv_save_guard.h, openConfigFile): the one place of the files the system writes
// (platform/file/save_place.h). A name is taken as the bytes given: a '\' is an ordinary byte.
class pv_save_place : public plat::file::SavePlace {
 public:
  using plat::file::SavePlace::SavePlace;
};

}  // namespace halvorn
