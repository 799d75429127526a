# Run at build time, after a test program is linked: lists the program's
# suites that pass FILTER and writes one ctest test per suite to OUT, each
# running its whole suite in one process. Read by the include file that
# tarvox_discover_suites (tests/CMakeLists.txt) gives ctest.
#
#   cmake -D EXE=... -D ARGS_FILE=... -D OUT=... -P AddSuites.cmake
#
# ARGS_FILE sets FILTER (a gtest filter, "POSITIVE[-NEGATIVE]"), PREFIX (the
# folder's name and a dot, put before each suite's name), WORKDIR, and
# PROPERTIES (set_tests_properties' arguments after PROPERTIES).
include("${ARGS_FILE}")

execute_process(COMMAND "${EXE}" --gtest_list_tests "--gtest_filter=${FILTER}"
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE _list ERROR_VARIABLE _err RESULT_VARIABLE _rc
                TIMEOUT 120)
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_rc}):\n${_list}\n${_err}")
endif()

# The negative part of the filter goes with every suite's own filter, so
# that a suite runs exactly the tests the whole filter gives it.
set(_negative "")
string(FIND "${FILTER}" "-" _dash)
if(_dash GREATER_EQUAL 0)
  string(SUBSTRING "${FILTER}" ${_dash} -1 _negative)
endif()

string(REPLACE ";" "\\;" _list "${_list}")
string(REPLACE "\n" ";" _lines "${_list}")
set(_script "")
foreach(_line IN LISTS _lines)
  # A suite's line starts in the first column and ends its name with a dot
  # ("Suite." or "Prefix/Suite.", perhaps followed by "  # TypeParam = ...");
  # its tests' lines are indented.
  if(_line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(_suite "${CMAKE_MATCH_1}")
    set(_name "${PREFIX}${_suite}")
    string(APPEND _script
      "add_test([==[${_name}]==] [==[${EXE}]==] [==[--gtest_filter=${_suite}.*${_negative}]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] ${PROPERTIES})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${_script}")
