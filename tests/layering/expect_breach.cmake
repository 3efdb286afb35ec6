# Runs the layering check on ROOT; passes only when the check fails and its
# message holds EXPECTED.
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the layering check passed a tree with a planted breach:\n${out}${err}")
endif()
string(FIND "${out}${err}" "${EXPECTED}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the layering check failed without naming the breach \"${EXPECTED}\":\n${out}${err}")
endif()
message(STATUS "the layering check refused the planted breach")
