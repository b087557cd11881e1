# Run by CTest before the tests (see quarnel_add_test): lists the suites of a
# GoogleTest program and writes one CTest case per suite, "<suite>.*", that
# runs the suite's cases in one process.
#
# quarnel_write_suite_tests(<program> <tests file> <environment> <costs>)
# <costs> is a list of <suite>=<seconds>: the suites that take longest, so a
# machine without CTest's cost data from an earlier run starts them first.
function(quarnel_write_suite_tests program tests_file environment costs)
  execute_process(COMMAND "${program}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Cannot list the tests of ${program} (${result}):\n${listing}${errors}")
  endif()
  # A suite line starts in the first column and ends its name with a dot
  # (a typed suite adds "  # TypeParam = ..."); a case line is indented.
  string(REGEX MATCHALL "(^|\n)[A-Za-z0-9_/]+\\." suites "${listing}")
  set(content "")
  foreach(suite IN LISTS suites)
    string(STRIP "${suite}" suite)
    string(REGEX REPLACE "\\.$" "" suite "${suite}")
    set(cost 0)
    foreach(entry IN LISTS costs)
      if(entry MATCHES "^${suite}=([0-9.]+)$")
        set(cost ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(APPEND content
      "add_test([==[${suite}.*]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}.*]==] PROPERTIES ENVIRONMENT [==[${environment}]==]\n"
      "  FAIL_REGULAR_EXPRESSION [==[Running 0 tests from]==] COST ${cost})\n")
  endforeach()
  file(WRITE "${tests_file}" "${content}")
endfunction()
