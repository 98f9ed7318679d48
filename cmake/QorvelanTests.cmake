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
