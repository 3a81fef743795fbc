# Runs PROGRAM in the current directory with the test's environment and
# checks its exit code and standard error:
#   EXIT               the exit code wanted, or "nonzero"
#   STDERR_MATCH_<n>   regular expressions that must occur (n = 1, 2, ...)
#   STDERR_NO_MATCH    a regular expression that must not
#   STDERR_LINES       the greatest number of lines
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
message(STATUS "exit code ${rc}; standard error:\n${err}")

if(EXIT STREQUAL "nonzero")
  if(rc EQUAL 0)
    message(FATAL_ERROR "exited with 0, expected a failure")
  endif()
elseif(NOT rc EQUAL EXIT)
  message(FATAL_ERROR "exited with ${rc}, expected ${EXIT}")
endif()

foreach(n RANGE 1 9)
  if(DEFINED STDERR_MATCH_${n} AND NOT err MATCHES "${STDERR_MATCH_${n}}")
    message(FATAL_ERROR "standard error lacks: ${STDERR_MATCH_${n}}")
  endif()
endforeach()
if(DEFINED STDERR_NO_MATCH AND err MATCHES "${STDERR_NO_MATCH}")
  message(FATAL_ERROR "standard error holds: ${CMAKE_MATCH_0}")
endif()
if(DEFINED STDERR_LINES)
  string(REGEX MATCHALL "\n" newlines "${err}")
  list(LENGTH newlines lines)
  if(lines GREATER STDERR_LINES)
    message(FATAL_ERROR "${lines} lines on standard error, expected at most ${STDERR_LINES}")
  endif()
endif()
