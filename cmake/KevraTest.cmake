# kevra_add_test(NAME SOURCES ... LIBS ... [ENVIRONMENT ...])
# One GoogleTest executable registered as one CTest test. Every test program
# sets up what it needs itself (tests/support/testenv.h: offscreen Qt,
# Brazilian locale, the source and build folders), so it runs the same by
# hand from the build folder as under ctest; ENVIRONMENT adds to that.
function(kevra_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT TARGET kevra_test_env)
    add_library(kevra_test_env OBJECT
      ${PROJECT_SOURCE_DIR}/tests/support/testenv.h
      ${PROJECT_SOURCE_DIR}/tests/support/testenv.cpp)
    target_compile_definitions(kevra_test_env PRIVATE
      KEVRA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KEVRA_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_include_directories(kevra_test_env PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(kevra_test_env PUBLIC Qt6::Core)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kevra_test_env ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()
