# Registers a GoogleTest executable with CTest as one test per test suite.
#
# Under the sanitizers a test process costs about a second of start-up
# (relocations, global registration, the leak scan at exit) whatever it
# runs, so one process per test case would spend most of the run starting
# processes. One per suite keeps that to a few hundred starts, still lets
# `ctest -j` spread the work, and a failure names its suite; the output
# that CTest shows for it names the failing cases.
#
# The suites are listed when CTest starts, from the executable itself
# (`--gtest_list_tests`), and listed again only when the executable is newer
# than the list: adding a test needs no CMake run.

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
    "      [==[${ARG_WORKING_DIRECTORY}]==] [==[${ARG_ENVIRONMENT}]==])\n"
    "  endif()\n"
    "  include(\"\${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# project_write_gtest_suites(exe list_file working_dir environment)
#   Runs at test time (inside CTest): lists the suites of `exe` and writes
#   the add_test calls for them into `list_file`.
function(project_write_gtest_suites exe list_file working_dir environment)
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
  set(enabled FALSE)
  # One pass; a suite is written when the next one starts (and at the end),
  # marked disabled when none of its cases would run.
  foreach(line IN LISTS lines ITEMS "END_OF_LISTING.")
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      if(NOT suite STREQUAL "")
        string(APPEND script
          "add_test([==[${suite}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${suite}]==] PROPERTIES\n"
          "  WORKING_DIRECTORY [==[${working_dir}]==]\n"
          "  ENVIRONMENT [==[${environment}]==])\n")
        if(NOT enabled)
          string(APPEND script
            "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
      endif()
      set(suite "${CMAKE_MATCH_1}")
      set(enabled FALSE)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        set(enabled TRUE)
      endif()
    endif()
  endforeach()
  file(WRITE "${list_file}" "${script}")
endfunction()
