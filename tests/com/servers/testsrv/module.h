#pragma once
#include "platform/com/server_module.h"

// The test server's module object.
com::ServerModule& testModule();
