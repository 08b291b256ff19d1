# Compiles format_checked.cpp as it stands, which must pass, and once with
# each call given a wrong argument, which must fail with a format
# diagnostic: the packing of the messages keeps g++'s check of each call.
#   cmake -DCOMPILER=<c++> -DSOURCE_DIR=<top of the checkout> -P format_checked.cmake
set(compile ${COMPILER} -std=c++17 -fsyntax-only -Wall -Wextra -Werror -fno-exceptions -fno-rtti
            -I${SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR}/format_checked.cpp)
execute_process(COMMAND ${compile} RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the right calls do not compile:\n${output}")
endif()
foreach(k RANGE 1 8)
  execute_process(COMMAND ${compile} -DWRONG=${k} RESULT_VARIABLE status ERROR_VARIABLE output)
  if(status EQUAL 0)
    message(FATAL_ERROR "call ${k} with a wrong argument compiles")
  endif()
  if(NOT output MATCHES "format")
    message(FATAL_ERROR "call ${k} with a wrong argument fails, but not on its format:\n${output}")
  endif()
endforeach()
message(STATUS "every wrong argument fails the build on its format")
