# Runs a small project's tests the way scripts/test.sh does (`ctest --repeat until-pass:2`, in parallel) and checks
# that scripts/ctest-results.sh names the case that passed only on its second run and those that failed twice,
# and nothing else (a case that skips itself is no failure). Needs SOURCE_DIR and WORK_DIR.
cmake_minimum_required(VERSION 3.25)
set(project "${WORK_DIR}/project")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${project}")
# The flaky case fails on its first run only: it leaves a mark that its second run finds. Names as gtest's
# discovery makes them: a parameterised case carries its parameter, with dots and spaces.
file(WRITE "${project}/CMakeLists.txt" [=[
cmake_minimum_required(VERSION 3.25)
project(retries NONE)
enable_testing()
add_test(NAME Steady.Passes COMMAND true)
add_test(NAME Steady.Fails COMMAND false)
add_test(NAME Steady.Skips COMMAND sh -c "exit 77")
set_tests_properties(Steady.Skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME "Values/Flaky.FailsOnce/2  # GetParam() = 2.5"
  COMMAND sh -c "test -e ran-once || { touch ran-once; exit 1; }")
add_test(NAME Slow.RunsOutOfTime COMMAND sleep 5)
set_tests_properties(Slow.RunsOutOfTime PROPERTIES TIMEOUT 1)
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -S "${project}" -B "${build}" OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture project does not configure")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} -j 4 --output-on-failure --repeat until-pass:2
  WORKING_DIRECTORY "${build}" OUTPUT_FILE "${WORK_DIR}/ctest.log" ERROR_FILE "${WORK_DIR}/ctest.log")
execute_process(COMMAND bash "${SOURCE_DIR}/scripts/ctest-results.sh" "${WORK_DIR}/ctest.log"
  OUTPUT_VARIABLE named RESULT_VARIABLE read)
set(expected "failed Steady.Fails\nretried Values/Flaky.FailsOnce/2  # GetParam() = 2.5\nfailed Slow.RunsOutOfTime\n")
if(NOT read EQUAL 0 OR NOT named STREQUAL expected)
  file(READ "${WORK_DIR}/ctest.log" log)
  message(FATAL_ERROR "ctest-results.sh named:\n${named}\ninstead of:\n${expected}\nfrom:\n${log}")
endif()
message(STATUS "named the retried case and the failed ones")
