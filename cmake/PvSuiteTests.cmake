# Run by CTest before it runs anything (the folder's TEST_INCLUDE_FILES): lists the suites of one test
# executable and adds one CTest test per suite, so that a suite's cases share one process and with it
# the per-process template databases, peers and windows. A suite named in the executable's
# "isolated" list keeps one process per case. The list is made again only when the executable changed.
#
# Expects: PV_EXE, PV_LABEL, PV_LIST (the generated file), PV_ISOLATED (suites, ;-separated), PV_TIMEOUT,
# PV_ENV (;-separated NAME=value), PV_FIXTURE (fixture every test requires; may be empty).

if(NOT EXISTS "${PV_EXE}")
  add_test("${PV_LABEL}.NOT_BUILT" "${PV_EXE}")
  return()
endif()

if(NOT EXISTS "${PV_LIST}" OR "${PV_EXE}" IS_NEWER_THAN "${PV_LIST}")
  foreach(pair IN LISTS PV_ENV)
    string(REGEX MATCH "^([^=]+)=(.*)$" unused "${pair}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
  execute_process(
    COMMAND "${PV_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE rc
    TIMEOUT 120)
  if(NOT rc EQUAL 0)
    add_test("${PV_LABEL}.LIST_FAILED" "${PV_EXE}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(out "")
  set(suite "")
  set(isolated -1)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      list(FIND PV_ISOLATED "${suite}" isolated)
      if(isolated EQUAL -1)
        string(APPEND out "pv_case(\"${PV_LABEL}.${suite}\" \"${suite}.*\")\n")
      endif()
    elseif(line MATCHES "^  ([^ #]+)" AND NOT suite STREQUAL "")
      if(NOT isolated EQUAL -1)
        string(APPEND out "pv_case(\"${PV_LABEL}.${suite}.${CMAKE_MATCH_1}\" \"${suite}.${CMAKE_MATCH_1}\")\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${PV_LIST}" "${out}")
endif()

macro(pv_case name filter)
  add_test("${name}" "${PV_EXE}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES LABELS "${PV_LABEL}" ENVIRONMENT "${PV_ENV}" TIMEOUT ${PV_TIMEOUT})
  if(PV_FIXTURE)
    set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED "${PV_FIXTURE}")
  endif()
endmacro()
include("${PV_LIST}")
