#pragma once

// The whole AIDA exception family, for code that handles or throws several of its classes.

#include "aida/aida_base_exception.h"
#include "aida/aida_calibration_exception.h"
#include "aida/aida_compression_exception.h"
#include "aida/aida_content_exception.h"
#include "aida/aida_factory_exception.h"
#include "aida/aida_file_exception.h"
#include "aida/aida_invalid_index_exception.h"
#include "aida/aida_version_exception.h"
#include "aida/aida_xml_exception.h"
#include "aida/aida_zfl_exception.h"
