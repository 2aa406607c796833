# Run after a test program links: lists its tests and writes, for CTest, one test per test
# suite, which runs the suite's tests in one process. A process per test case spent most of
# the run starting the program (loading the sanitized libraries, the application object, the
# theme) rather than testing.
#
# Expects PROGRAM, NAME, TIMEOUT, ENVIRONMENT, LOCK (possibly empty) and OUTPUT.

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  # Shown as a failing test, never as a program with no tests.
  file(WRITE "${OUTPUT}" "add_test([==[${NAME}/LISTING_FAILED]==] [==[${PROGRAM}]==] --gtest_list_tests)\n")
  return()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # A suite is a line that does not start with a blank: "Suite." or "Prefix/Suite.  # TypeParam…"
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(script "")
foreach(suite IN LISTS suites)
  set(test "${NAME}/${suite}")
  string(APPEND script
    "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    # A suite where a test had to skip (a service that cannot start) says so instead of
    # passing silently; the skipped test's reason is in its output.
    "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT}"
    " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  if(LOCK)
    string(APPEND script " RESOURCE_LOCK ${LOCK}")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
