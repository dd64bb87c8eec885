#pragma once

// Every exception class of the common library.
#include "pal/app_error.h"
#include "pal/assert_failure.h"
#include "pal/error_holder.h"
#include "pal/exception.h"
#include "pal/str_code_cvt_error.h"
#include "pal/str_cvt_error.h"
#include "pal/str_decode_error.h"
#include "pal/system_error.h"
#include "pal/use_count_is_zero.h"
#include "pal/windows_error.h"
