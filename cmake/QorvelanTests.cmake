# qv_add_unit_test(name SOURCES ... LIBS ... [RESOURCE_LOCK lock]): one GoogleTest executable, run natively
# or under Wine. Tests of executables that name the same lock never run at the same time (they change
# state the whole user shares, such as the registry of a Wine prefix). Called only where tests are built.
function(qv_add_unit_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  # First among the properties: the discovered tests get them as one flat list of names and values.
  set(_lock "")
  if(ARG_RESOURCE_LOCK)
    set(_lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  qv_wine_test_program(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main qv_warnings)
  target_compile_definitions(${name} PRIVATE
    QV_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/host/tests/data"
    QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(CMAKE_CROSSCOMPILING)
    target_link_options(${name} PRIVATE -static)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      TEST_PREFIX "wine." PROPERTIES ${_lock} LABELS "unit;wine")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${_lock} LABELS unit)
  endif()
endfunction()

# qv_wine_test_program(target): a test executable built for Windows marks its start for scripts/wine-run.sh
# (which starts it once more only when Wine never started it) and ends with a failure status when it
# crashes. Every executable started through the wrapper's --start-marked (the Wine test runner set in the
# top CMakeLists.txt included) needs this.
function(qv_wine_test_program target)
  if(CMAKE_CROSSCOMPILING)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/host/tests/support/wine_test_program.cpp")
  endif()
endfunction()
