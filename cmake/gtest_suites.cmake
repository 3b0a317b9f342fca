# Registers a GoogleTest executable with CTest as a few tests, each a run
# of whole consecutive test suites.
#
# Under the sanitizers a test process costs about half a second whatever it
# runs (the sanitizer runtime's start-up, global registration, the leak scan
# at exit), so one process per test case would spend most of the run
# starting processes, and one per suite still spends a large share of it.
# Consecutive suites are run together until a run holds at least
# PROJECT_TEST_CASES_PER_RUN cases: few enough processes that start-up stays
# small, enough of them that `ctest -j` keeps every core busy. A run is
# named after its first and last suite (`FirstTest..LastTest`, or the one
# suite), and CTest's output for a failed run names the failing cases. To run
# one suite, call its executable with `--gtest_filter=Suite.*`.
#
# The suites are listed when CTest starts, from the executable itself
# (`--gtest_list_tests`), and listed again only when the executable is newer
# than the list: adding a test needs no CMake run.

# On two cores the suites of a clean build ran in 112-146 s one process per
# suite, 79-82 s at 20 cases a run, and 74-83 s at 50 or one process per
# executable; 20 keeps the runs small enough to spread over more cores.
set(PROJECT_TEST_CASES_PER_RUN 20 CACHE STRING
    "Least number of test cases CTest runs in one test process (1: one process per suite)")

# project_gtest_suites(target WORKING_DIRECTORY dir ENVIRONMENT env...)
#   Called at configure time from add_subsystem_test.
function(project_gtest_suites target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "ENVIRONMENT" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_include.cmake")
  set(list_file "${base}_suites.cmake")
  # The environment is a list: written as one bracket argument, it reaches
  # the test unsplit.
  string(CONCAT content
    "set(exe [==[$<TARGET_FILE:${target}>]==])\n"
    "set(list_file [==[${list_file}]==])\n"
    "if(EXISTS \"\${exe}\")\n"
    "  if(NOT EXISTS \"\${list_file}\" OR\n"
    "     NOT \"\${list_file}\" IS_NEWER_THAN \"\${exe}\" OR\n"
    "     NOT \"\${list_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake]==])\n"
    "    project_write_gtest_suites(\"\${exe}\" \"\${list_file}\"\n"
    "      [==[${ARG_WORKING_DIRECTORY}]==] [==[${ARG_ENVIRONMENT}]==]\n"
    "      ${PROJECT_TEST_CASES_PER_RUN})\n"
    "  endif()\n"
    "  include(\"\${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# project_write_gtest_suites(exe list_file working_dir environment cases_per_run)
#   Runs at test time (inside CTest): lists the suites of `exe` and writes
#   the add_test calls for its runs into `list_file`.
function(project_write_gtest_suites exe list_file working_dir environment cases_per_run)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR
      "Listing the tests of ${exe} failed (${result}):\n${listing}\n${errors}")
  endif()

  # Only names matter here; characters that CMake lists treat specially
  # (value printouts after '#') are neutralised before splitting in lines.
  string(REPLACE "\\" "/" listing "${listing}")
  string(REPLACE ";" "," listing "${listing}")
  string(REPLACE "[" "<" listing "${listing}")
  string(REPLACE "]" ">" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")

  set(script "")
  set(suite "")
  set(suite_cases 0)
  set(run_suites "")
  set(run_cases 0)
  # One pass. A suite joins the current run when the next suite starts (and
  # at the end); the run is written once it holds enough cases. Only cases
  # that would run are counted; a run with none is written disabled.
  foreach(line IN LISTS lines ITEMS "END_OF_LISTING.")
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      set(next "${CMAKE_MATCH_1}")
      if(NOT suite STREQUAL "")
        list(APPEND run_suites "${suite}")
        math(EXPR run_cases "${run_cases} + ${suite_cases}")
        if(run_cases GREATER_EQUAL cases_per_run OR next STREQUAL "END_OF_LISTING")
          project_gtest_run_script(run "${run_suites}" ${run_cases}
            "${exe}" "${working_dir}" "${environment}")
          string(APPEND script "${run}")
          set(run_suites "")
          set(run_cases 0)
        endif()
      endif()
      set(suite "${next}")
      set(suite_cases 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        math(EXPR suite_cases "${suite_cases} + 1")
      endif()
    endif()
  endforeach()
  file(WRITE "${list_file}" "${script}")
endfunction()

# The add_test call of one run of whole suites.
function(project_gtest_run_script out suites cases exe working_dir environment)
  list(GET suites 0 first)
  list(GET suites -1 last)
  if(first STREQUAL last)
    set(name "${first}")
  else()
    set(name "${first}..${last}")
  endif()
  list(JOIN suites ".*:" filter)
  string(CONCAT script
    "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${filter}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${working_dir}]==]\n"
    "  ENVIRONMENT [==[${environment}]==])\n")
  if(cases EQUAL 0)
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
  endif()
  set(${out} "${script}" PARENT_SCOPE)
endfunction()
