# add_subsystem(name SOURCES ... [DEPS ...] [PUBLIC_INCLUDE dir])
#   One static library per subsystem folder, all with the same flags.
# add_subsystem_test(name SOURCES ... DEPS ...)
#   One GoogleTest executable, registered with CTest test by test. Under
#   ThreadSanitizer only those of PROJECT_THREADED_TESTS are built, and each
#   runs as one test.

set(PROJECT_WARNING_FLAGS -Wall -Wextra -Werror -Waddress-of-packed-member)
set(PROJECT_CODEGEN_FLAGS -ffp-contract=off -fsigned-char -fwrapv -fno-strict-aliasing)

function(project_target_flags target)
  target_compile_options(${target} PRIVATE ${PROJECT_WARNING_FLAGS} ${PROJECT_CODEGEN_FLAGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

function(add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  project_target_flags(${name})
  # Includes are rooted at the repository root.
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_PUBLIC_INCLUDE})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# The test executables of the code that runs threads.
set(PROJECT_THREADED_TESTS pf_os_test pf_wnd_test engine_core_test engine_core_memory_test engine_core_threads_test
    engine_core_files_test game_data_archive_test game_data_tables_test game_data_state_test game_data_dlc_test
    game_data_save_test sound_managers_test game_app_test pf_input_test pf_gfx_stress_test pf_movie_player_test
    game_render_frame_test game_battle_mode_test game_modes_test engine_collision_test)

function(add_subsystem_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_target_flags(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(PROJECT_SANITIZE STREQUAL "thread")
    if(NOT name IN_LIST PROJECT_THREADED_TESTS)
      # Still a target for the calls that follow it, but neither built nor run.
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    # One run of the whole suite: a process under ThreadSanitizer takes half
    # a second to start, which one run per test would pay 1,700 times.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PROJECT_TEST_ENVIRONMENT}" TIMEOUT 1200)
    return()
  endif()
  # Discovery at test time keeps the build from running every test binary.
  # Listing a sanitized suite's tests takes seconds on a busy machine: the
  # default five-second limit would fail the run before a test ran.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "${PROJECT_TEST_ENVIRONMENT}")
endfunction()
