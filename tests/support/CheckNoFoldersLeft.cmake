# Runs a test program with a temporary folder of its own and fails when the program leaves anything in it: a death
# test's children included, which run the program's main again and end before any clean-up.
#   -DPROGRAM=... -DFILTER=<gtest filter> -DWORK_DIR=...
cmake_minimum_required(VERSION 3.25)
foreach(variable PROGRAM FILTER WORK_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${WORK_DIR}" "${PROGRAM}" "--gtest_filter=${FILTER}"
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_filter=${FILTER} failed (${status}):\n${output}")
endif()
file(GLOB left RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
if(left)
  list(JOIN left "\n  " text)
  message(FATAL_ERROR "${PROGRAM} --gtest_filter=${FILTER} left in the temporary folder:\n  ${text}")
endif()
message(STATUS "nothing left in the temporary folder")
