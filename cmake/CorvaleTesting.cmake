# Helpers that register test executables with CTest.
#
#   corvale_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...])  GoogleTest, no windows
#   corvale_qtest(<name> SOURCES ... [LIBS ...] [LABELS ...])  QtTest, offscreen windows
#
# Each test runs with QT_QPA_PLATFORM=offscreen, a private XDG_RUNTIME_DIR and
# CORVALE_FIXTURES pointing at the public sample data: the folder given with
# -DCORVALE_FIXTURES, else the CORVALE_FIXTURES environment variable at
# configure time, else ../shared/fixtures beside the checkout when it is there.
# Tests that need the sample skip without it, and fail when the CI environment
# variable is set (tests/support/fixtures.h).

set(CORVALE_FIXTURES "" CACHE PATH "Folder with the shared sample data for tests")
if(NOT CORVALE_FIXTURES AND NOT "$ENV{CORVALE_FIXTURES}" STREQUAL "")
  get_filename_component(CORVALE_FIXTURES "$ENV{CORVALE_FIXTURES}" ABSOLUTE)
endif()
if(NOT CORVALE_FIXTURES AND EXISTS "${CMAKE_SOURCE_DIR}/../shared/fixtures")
  get_filename_component(CORVALE_FIXTURES "${CMAKE_SOURCE_DIR}/../shared/fixtures" ABSOLUTE)
endif()

set(CORVALE_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/test-runtime")
file(MAKE_DIRECTORY "${CORVALE_TEST_RUNTIME_DIR}")
file(CHMOD "${CORVALE_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(CORVALE_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "XDG_RUNTIME_DIR=${CORVALE_TEST_RUNTIME_DIR}"
  "CORVALE_FIXTURES=${CORVALE_FIXTURES}"
  "CORVALE_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
  "CORVALE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
if(CORVALE_SANITIZE)
  # Leaks are reported too (the programs' defaults, cmake/sanitize, which
  # ASAN_OPTIONS from outside refines); the suppressions name leaks inside
  # system libraries only, each with its reason.
  list(APPEND CORVALE_TEST_ENV
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# The precompiled headers the tests share: GoogleTest's for the tests without
# windows (no Qt: some include the recognizer runtime, which Qt's keyword
# macros would change), the widgets' for the window tests.
if(CORVALE_PCH)
  add_executable(corvale_pch_gtest "${CMAKE_SOURCE_DIR}/cmake/pch/main.cpp")
  target_link_libraries(corvale_pch_gtest PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(corvale_pch_gtest PRIVATE ${CORVALE_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_options(corvale_pch_gtest PRIVATE ${CORVALE_PCH_EXECUTABLE_OPTIONS})
  add_executable(corvale_pch_qtest "${CMAKE_SOURCE_DIR}/cmake/pch/main.cpp")
  # Without QtTest: its QT_TESTCASE_BUILDDIR differs between the test folders.
  target_link_libraries(corvale_pch_qtest PRIVATE Qt6::Widgets)
  target_precompile_headers(corvale_pch_qtest PRIVATE ${CORVALE_PCH_WIDGETS})
  target_compile_options(corvale_pch_qtest PRIVATE ${CORVALE_PCH_EXECUTABLE_OPTIONS})
  set_target_properties(corvale_pch_gtest corvale_pch_qtest PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    "${CMAKE_BINARY_DIR}/pch")
endif()

function(corvale_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  corvale_reuse_precompiled(${name} corvale_pch_gtest)
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvale_testfixtures GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_LIST ${name}_TESTS
    PROPERTIES LABELS "${T_LABELS}")
  # gtest_discover_tests flattens a list-valued property (only the first
  # variable would arrive), so the discovered tests get their environment from
  # a script that CTest runs after the discovery.
  set(env_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${CORVALE_TEST_ENV}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_script}")
endfunction()

function(corvale_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  corvale_reuse_precompiled(${name} corvale_pch_qtest)
  # A test's classes are moc'ed into the .moc file its source includes, which
  # leaves AUTOMOC's own file empty: loading the precompiled header for it
  # would cost more than compiling it.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvale_testfixtures Qt6::Test Qt6::Widgets)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${CORVALE_TEST_ENV}" LABELS "${T_LABELS}")
endfunction()

# A test that runs long starts first: ctest runs the costliest tests first,
# and without timings of its own (a fresh clone) it takes these.
#   corvale_test_cost(<test executable> <test name> <seconds>)
function(corvale_test_cost target test seconds)
  if(TEST ${test})
    set_tests_properties(${test} PROPERTIES COST ${seconds})
  else()
    # A GoogleTest case, known only once ctest has discovered it.
    file(APPEND "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake"
      "list(FIND ${target}_TESTS \"${test}\" index)\n"
      "if(NOT index EQUAL -1)\n"
      "  set_tests_properties(\"${test}\" PROPERTIES COST ${seconds})\n"
      "endif()\n")
  endif()
endfunction()
