include(GoogleTest)

# kevra_add_test(NAME SOURCES ... LIBS ... LABELS ... [ENVIRONMENT ...] [TIMEOUT s])
# One GoogleTest executable whose cases CTest finds one by one (named
# NAME.Suite.Case, so that `ctest -R NAME` runs the executable's cases and
# `ctest -R NAME.Suite.Case` one of them). LABELS: unit (quick, no window),
# ui (forms on the offscreen platform), end-to-end (the module, the host
# program or the printed report on a host database), fault (failures on
# purpose). Every test program sets up what it needs itself
# (tests/support/testenv.h: offscreen Qt, Brazilian locale, the source and
# build folders), so it runs the same by hand from the build folder as under
# ctest; ENVIRONMENT adds to that.
function(kevra_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  if(NOT TARGET kevra_test_env)
    add_library(kevra_test_env OBJECT
      ${PROJECT_SOURCE_DIR}/tests/support/testenv.h
      ${PROJECT_SOURCE_DIR}/tests/support/testenv.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/hostprogram.h
      ${PROJECT_SOURCE_DIR}/tests/support/hostprogram.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/pgscratch.h
      ${PROJECT_SOURCE_DIR}/tests/support/pgscratch.cpp)
    target_compile_definitions(kevra_test_env PRIVATE
      KEVRA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KEVRA_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_include_directories(kevra_test_env PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(kevra_test_env PUBLIC Qt6::Core GTest::gtest PkgConfig::LIBPQ)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kevra_test_env ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_LABELS)
    message(FATAL_ERROR "kevra_add_test(${name}): give LABELS (unit, ui, end-to-end, fault)")
  endif()

  # The cases are listed when CTest runs, from the built executable. A
  # parameterized case keeps the name its suite's name generator gave it
  # (tests/support/casename.h), never the printed bytes of its parameter.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)

  # Properties whose values are lists (environment, labels) cannot pass
  # through gtest_discover_tests; a CTest script read after the discovered
  # cases sets them on each case.
  # Cases parameterized to run on the PostgreSQL server (named .../PostgreSQL
  # or .../PostgreSql) talk to a real server: they are end-to-end, not unit.
  set(server_labels ${ARG_LABELS})
  list(TRANSFORM server_labels REPLACE "^unit$" "end-to-end")
  list(REMOVE_DUPLICATES server_labels)
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties_file}
    "foreach(kevra_case IN LISTS ${name}_TESTS)\n"
    "  set(kevra_labels [==[${ARG_LABELS}]==])\n"
    "  if(kevra_case MATCHES \"/PostgreS(QL|ql)( |$)\")\n"
    "    set(kevra_labels [==[${server_labels}]==])\n"
    "  endif()\n"
    "  set_tests_properties(\"\${kevra_case}\" PROPERTIES\n"
    "    TIMEOUT ${ARG_TIMEOUT}\n"
    "    LABELS \"\${kevra_labels}\"\n"
    "    ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()
