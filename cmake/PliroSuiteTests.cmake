# Read by CTest when it starts (a test include file, see pliro_test): one CTest
# test per GoogleTest suite of an executable, named "<executable>:<suite>", which
# runs the suite's cases in one process. A case that leans on what an earlier one
# left is a fault of that case. The caller sets PLIRO_SUITE_EXECUTABLE,
# PLIRO_SUITE_PREFIX, PLIRO_SUITE_DIRECTORY and PLIRO_SUITE_TIMEOUT.

# Listing starts Qt as every run does, so it needs the off-screen platform too.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PLIRO_SUITE_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${PLIRO_SUITE_DIRECTORY}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_result
  TIMEOUT 120)
if(NOT listing_result EQUAL 0)
  # A test that fails with the reason, rather than none at all.
  add_test(${PLIRO_SUITE_PREFIX}:listing ${CMAKE_COMMAND} -E echo
           "listing the tests of ${PLIRO_SUITE_EXECUTABLE} failed (${listing_result}): ${listing_errors}")
  set_tests_properties(${PLIRO_SUITE_PREFIX}:listing PROPERTIES WILL_FAIL TRUE)
  return()
endif()

# Suite lines stand at the line start and end in a dot, maybe followed by a
# comment (typed suites); case lines are indented.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    continue()
  endif()
  set(suite ${CMAKE_MATCH_1})
  if(suite MATCHES "^DISABLED_|/DISABLED_")
    continue()
  endif()
  set(name ${PLIRO_SUITE_PREFIX}:${suite})
  add_test(${name} ${PLIRO_SUITE_EXECUTABLE} --gtest_filter=${suite}.*)
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${PLIRO_SUITE_DIRECTORY}
                       ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${PLIRO_SUITE_TIMEOUT})
endforeach()
