# Helpers shared by every component's CMakeLists.txt.

# Adds each listed folder that has a CMakeLists.txt of its own.
function(halvorn_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory("${dir}")
    endif()
  endforeach()
endfunction()

# Adds every immediate sub-folder (sorted by name) that has a CMakeLists.txt.
function(halvorn_add_all_subdirs)
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}"
       AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# halvorn_add_gtest(NAME name LABELS l1 [l2...] SOURCES s1 [s2...] LIBS lib1 [lib2...])
# Builds one GoogleTest executable and registers each of its tests with CTest under the
# given labels. Tests run with LANG=C.UTF-8 and TZ=UTC, and with the registry stand-in
# pointed at a folder of the build tree unless a test chooses its own.
function(halvorn_add_gtest)
  cmake_parse_arguments(T "" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_include_directories(${T_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  # The tests' own code is compiled at -O1 in an optimised build: the code under test lives in the
  # libraries, built at the build type's level, and a test file compiles in about two thirds of
  # the time it takes at -O3 (the suite's files are most of the build).
  target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:Release>:-O1>)
  target_compile_definitions(${T_NAME} PRIVATE
    HALVORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    HALVORN_BIN_DIR="${HALVORN_BIN_DIR}"
    HALVORN_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp"
    HALVORN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
  # The discovered tests get their properties from a script run after the discovery: list
  # values (several labels, the environment) given to gtest_discover_tests would reach them
  # cut into separate values.
  # A sanitizer build runs several times slower; its larger runs get more time.
  set(timeout 300)
  if(HALVORN_SANITIZE)
    set(timeout 900)
  endif()
  set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake")
  file(WRITE "${properties_file}"
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES\n"
    "    LABELS \"${T_LABELS}\"\n"
    "    FIXTURES_REQUIRED halvorn_test_tmp\n"
    "    TIMEOUT ${timeout}\n"
    "    ENVIRONMENT \"LANG=C.UTF-8;TZ=UTC;HALVORN_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-tmp/registry\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
endfunction()

# halvorn_add_gtest_folder(PREFIX p LABELS l1 [l2...] LIBS lib1 [lib2...] [EXTRA_SOURCES s...])
# One test executable per test_*.cpp file of the current folder, named <prefix>_<file>,
# so that a folder's suites build and fail independently of each other.
function(halvorn_add_gtest_folder)
  cmake_parse_arguments(F "" "PREFIX" "LABELS;LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
  list(SORT test_sources)
  foreach(src IN LISTS test_sources)
    get_filename_component(stem "${src}" NAME_WE)
    string(REGEX REPLACE "^test_" "" stem "${stem}")
    halvorn_add_gtest(NAME "${F_PREFIX}_${stem}" LABELS ${F_LABELS}
                      SOURCES "${src}" ${F_EXTRA_SOURCES} LIBS ${F_LIBS})
  endforeach()
endfunction()

# halvorn_add_shared_library(name [LIBS ...]): a shared library of every .cpp in the
# current folder, with common/src as its public include root.
function(halvorn_add_shared_library name)
  cmake_parse_arguments(L "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(SORT sources)
  add_library(${name} SHARED ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/common/src")
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# halvorn_add_fake_component(target source...): a test stand-in for an instrument maker's
# component, a MODULE library built into the test tree's own folder (build/tests/fakes),
# never into build/bin beside the real plug-ins. Tests name it by $<TARGET_FILE:target>.
function(halvorn_add_fake_component target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/fakes")
  # A build tree made before the stand-ins had their own folder still holds them in bin.
  file(REMOVE "${HALVORN_BIN_DIR}/${CMAKE_SHARED_MODULE_PREFIX}${target}${CMAKE_SHARED_MODULE_SUFFIX}")
endfunction()
