# Runs a test program with TMPDIR on a fresh, empty folder and fails when
# anything is left in it afterwards: the unit tests clean up after themselves.
#   cmake -DPROGRAM=<test program> -DSCRATCH=<folder to use> -P leaves_nothing.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${SCRATCH} ASAN_OPTIONS=detect_leaks=0 ${PROGRAM}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status}):\n${output}")
endif()
file(GLOB left LIST_DIRECTORIES true "${SCRATCH}/*")
if(left)
  list(LENGTH left count)
  string(REPLACE ";" "\n  " left "${left}")
  message(FATAL_ERROR "${PROGRAM} left ${count} entries in its temp folder:\n  ${left}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
message(STATUS "${PROGRAM}: nothing left in ${SCRATCH}")
