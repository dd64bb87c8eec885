/*
 * Maps the text of one environment variable to a controller id, reading the variable again on each
 * call and keeping no copy.
 */
#include "host_controller.h"

#include "eng/project.h"

#include <cstdlib>
#include <cstring>

namespace raxoapi {

const char* const kHostControllerVariable = "HALVORN_RAXO_CONTROLLER";

int32_t hostControllerId() {
  const char* value = std::getenv(kHostControllerVariable);
  if (value == nullptr) return raxoeng::kControllerNone;
  // The match is exact and case-sensitive: "sentrel" or "01" ends in kControllerNone.
  if (std::strcmp(value, "Sentrel") == 0 || std::strcmp(value, "1") == 0) return raxoeng::kControllerSentrel;
  if (std::strcmp(value, "Drevo") == 0 || std::strcmp(value, "2") == 0) return raxoeng::kControllerDrevo;
  return raxoeng::kControllerNone;
}

}  // namespace raxoapi
