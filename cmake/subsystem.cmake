# add_subsystem(name SOURCES ... [DEPS ...] [PUBLIC_INCLUDE dir])
#   One static library per subsystem folder, all with the same flags.
# add_subsystem_test(name SOURCES ... DEPS ...)
#   One GoogleTest executable, registered with CTest as runs of whole suites
#   (cmake/gtest_suites.cmake). Under ThreadSanitizer only those of
#   PROJECT_THREADED_TESTS are built, and each runs as one test.

include(${PROJECT_SOURCE_DIR}/cmake/gtest_suites.cmake)

set(PROJECT_WARNING_FLAGS -Wall -Wextra -Werror -Waddress-of-packed-member)
set(PROJECT_CODEGEN_FLAGS -ffp-contract=off -fsigned-char -fwrapv -fno-strict-aliasing)

function(project_target_flags target)
  target_compile_options(${target} PRIVATE ${PROJECT_WARNING_FLAGS} ${PROJECT_CODEGEN_FLAGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# The product units of the sanitized builds spend most of their compile
# time parsing the standard headers: a median unit took 0.33 CPU-seconds
# alone and 0.15 with these precompiled, and the product units of a clean
# test build 27% less in all; under ThreadSanitizer a sample of 24 units
# took 12.1 CPU-seconds without and 6.3 with them. One header serves every
# library of the build folder (REUSE_FROM, so it is compiled once). The
# release and fuzz builds (`make run`, `make bench`, `make fuzz`) compile
# without it, so a unit that forgets a standard include it needs still
# fails there.
set(PROJECT_PRODUCT_PCH_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstring>
    <memory> <mutex> <new> <span> <string> <string_view> <utility> <vector>)
if(PROJECT_SANITIZE AND NOT PROJECT_SANITIZE STREQUAL "fuzz")
  option(PROJECT_PRODUCT_PCH "Precompile the standard headers of the product units" ON)
else()
  option(PROJECT_PRODUCT_PCH "Precompile the standard headers of the product units" OFF)
endif()

function(project_product_pch_target out)
  set(pch project_product_pch)
  if(NOT TARGET ${pch})
    set(source "${PROJECT_BINARY_DIR}/project_product_pch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiles the shared product header.\n")
    add_library(${pch} OBJECT "${source}")
    project_target_flags(${pch})
    target_precompile_headers(${pch} PRIVATE ${PROJECT_PRODUCT_PCH_HEADERS})
  endif()
  set(${out} ${pch} PARENT_SCOPE)
endfunction()

# The sanitized builds compile the product units in unity batches too, as
# the test executables are: each batch parses the project headers its
# sources share once. Recompiling the 302 units of the libraries that
# batched as they were took 183 CPU-seconds alone and 106 in batches of
# eight (-42%). A source whose file-local names collide with a neighbour's
# in a batch renames them (two helpers stay two helpers) or sets
# SKIP_UNITY_BUILD_INCLUSION in its CMakeLists.txt, as the test sources do.
# The release and fuzz builds compile each unit alone, so a unit that
# forgets an include it needs still fails there (`make run`, `make bench`,
# `make fuzz`).
if(PROJECT_SANITIZE AND NOT PROJECT_SANITIZE STREQUAL "fuzz")
  option(PROJECT_PRODUCT_UNITY "Compile the product units in unity batches" ON)
else()
  option(PROJECT_PRODUCT_UNITY "Compile the product units in unity batches" OFF)
endif()
set(PROJECT_PRODUCT_UNITY_BATCH 8 CACHE STRING "Product sources per unity batch")

function(add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  project_target_flags(${name})
  if(PROJECT_PRODUCT_PCH)
    project_product_pch_target(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
  if(PROJECT_PRODUCT_UNITY)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${PROJECT_PRODUCT_UNITY_BATCH})
  endif()
  # Includes are rooted at the repository root.
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${ARG_PUBLIC_INCLUDE})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# Every test executable is built the same cheap way: GoogleTest and the
# standard headers most tests use come from one precompiled header that all
# of them share, and the sources are compiled in unity batches, so
# each batch parses its project headers and instantiates GoogleTest's
# templates once. A source whose file-local names clash with another's in
# the same batch renames them (two helpers stay two helpers); one that
# cannot be batched sets SKIP_UNITY_BUILD_INCLUSION.
# Sixteen sources a batch: on two cores the test units of a clean build took
# 472 s alone, 240 s at 8, 210 s at 16 and the same within noise at 32 and
# 64, and a larger batch only makes an edit recompile more of its neighbours.
set(PROJECT_TEST_UNITY_BATCH 16 CACHE STRING
    "Test sources per unity batch (1 compiles each source alone)")
# No test uses GoogleMock, so the shared header leaves it out (the header
# shrinks from 115 to 91 MB, which every batch loads); a test that needs it
# includes <gmock/gmock.h> itself, and every executable still links it.
set(PROJECT_TEST_PCH_HEADERS
    <gtest/gtest.h>
    <algorithm> <atomic> <cstdint> <cstdlib> <cstring> <functional> <memory>
    <string> <thread> <vector>)

# GCC does not warn about a test fixture in an anonymous namespace used by
# tests outside it while the fixture sits in the main file; batched, every
# file but the batch's own is an included one, and the warning would fire.
function(project_test_flags target)
  project_target_flags(${target})
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  # Under ThreadSanitizer the product code runs at -O1, the test code at -O0:
  # a test batch compiles in a third less time (14.5 CPU-seconds against
  # 21.9 for the largest), and the time a run spends is in the code under
  # test. Every access is still instrumented.
  if(PROJECT_SANITIZE STREQUAL "thread")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  # In the sanitized build the test code leaves out the four checks that
  # UndefinedBehaviorSanitizer puts on every dereference and member call
  # (null, alignment, dynamic type, pointer overflow): on a test batch they
  # are nearly all of its cost (the largest batch: 34 CPU-seconds with
  # them, 21 without, the same as with none of its checks), since GoogleTest
  # assertions dereference at every step. The product code keeps every
  # check, the test code every other one and all of AddressSanitizer (a
  # null dereference still stops the test there). For the same reason the
  # test code leaves out AddressSanitizer's use-after-scope check, which
  # poisons and unpoisons the stack slot of every assertion's temporaries
  # (the largest batch: 49 CPU-seconds with it, 41 without); heap, global
  # and stack overflows and use after free are still caught there.
  if(PROJECT_SANITIZE STREQUAL "ON")
    target_compile_options(${target} PRIVATE -fno-sanitize=null,alignment,vptr,pointer-overflow
                                             -fno-sanitize-address-use-after-scope)
  endif()
  # The test code neither throws nor catches, so it is compiled without the
  # cleanup paths that every temporary with a destructor (each assertion's
  # result and message) otherwise carries: the costliest batch compiled in
  # 17.4 and 18.8 CPU-seconds without them against 22.6 and 23.5 with. The
  # product code keeps them. An exception the product or the standard
  # library still throws passes through the test's frames (the unwind tables
  # stay), and GoogleTest reports it as the test's failure; the test's own
  # locals are not destroyed on the way, so a scoped set it installed stays
  # installed after its storage is gone, and later cases may fail or crash
  # on it (the first failure reported is the one to read). Death tests
  # differ: their statement is no longer guarded, so one that throws ends
  # its child as a failed run (exit code 1), which EXPECT_DEATH with an
  # empty pattern would take for the death; a death test names the message
  # or the exit code it expects.
  target_compile_options(${target} PRIVATE -fno-exceptions)
endfunction()

# The target that compiles the shared header. Its flags are those of every
# test executable (GCC refuses a header built with other flags, and CMake
# asks for -Winvalid-pch, so a mismatch fails the build instead of slowing
# it down quietly).
function(project_test_pch_target out)
  set(pch project_test_pch)
  if(NOT TARGET ${pch})
    set(source "${PROJECT_BINARY_DIR}/project_test_pch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiles the shared test header.\n")
    add_library(${pch} OBJECT "${source}")
    project_test_flags(${pch})
    target_include_directories(${pch} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${pch} PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(${pch} PRIVATE ${PROJECT_TEST_PCH_HEADERS})
  endif()
  set(${out} ${pch} PARENT_SCOPE)
endfunction()

# The test executables of the code that runs threads.
set(PROJECT_THREADED_TESTS pf_os_test engine_core_test engine_core_memory_test engine_core_threads_test engine_effect_test
    engine_core_files_test game_data_archive_test game_data_tables_test game_data_state_test game_data_dlc_test
    game_data_save_test sound_managers_test sound_hxsl_test sound_front_end_test pf_audio_test game_app_test pf_input_test pf_gfx_stress_test pf_movie_player_test
    game_render_frame_test game_battle_mode_test game_battle_script_test game_modes_test engine_collision_test
    game_actor_core_test engine_physics_cloth_test game_actor_action_test engine_scene_nature_test
    game_actor_skeleton_test engine_physics_ik_test engine_physics_rigid_test
    game_actor_resource_test engine_gfx_threads_test game_actor_model_test
    game_render_posteffect_test game_ui_test game_render_manager_test
    game_battle_scene_test game_battle_sort_test game_event_demo_test game_stage_test game_effect_test game_realm_commands_test
    game_battle_behaviour_threads_test game_realm_residence_threads_test)
# Cases left out of a suite's ThreadSanitizer run: each start-up cut and each
# failing start of the program repeats a whole start-up that the in-process
# whole runs and the program's clean run already take through every thread;
# under the sanitizer each costs 10-20 s.
set(PROJECT_THREADED_FILTER_game_app_test
    "-Steps/StartupCutTest.*:Program.Without*:Program.WithADamaged*:Program.ASecondCopy*")
# Runs of more than a minute under ThreadSanitizer, split into this many
# processes (GoogleTest's sharding: each case runs once, in one of them).
set(PROJECT_THREADED_SHARDS_game_app_test 4)
# Runs of 45 to 75 s, split in two: on a new machine CTest has no times yet
# and starts tests in the order they were declared, so one of these left for
# last would run alone while the other processor idles.
set(PROJECT_THREADED_SHARDS_sound_managers_test 2)
set(PROJECT_THREADED_SHARDS_game_actor_resource_test 2)
set(PROJECT_THREADED_SHARDS_game_realm_commands_test 2)

# The physics tests' threaded cases only: the long settling runs repeat the
# same rounds thousands of times.
set(PROJECT_THREADED_FILTER_engine_physics_rigid_test
    "PhysJobThreadsTest.*:PhysStepThread.*:PhysBlockStackTest.*:PhysBlockSolver.Refused*:PhysBlockSolver.Landing*")

# The suites that start no thread, each checked alone by
# scripts/thread_census (cmake/threadless_suites.cmake), join what a suite's
# own filter leaves out: on one thread the sanitizer cannot report a race,
# and such suites were most of the run (the first-fit heap's million
# operations alone took 118 s). A suite added later runs until the census
# is taken again.
include(${PROJECT_SOURCE_DIR}/cmake/threadless_suites.cmake)
function(project_threaded_filter name out)
  set(filter "")
  if(DEFINED PROJECT_THREADED_FILTER_${name})
    set(filter "${PROJECT_THREADED_FILTER_${name}}")
  endif()
  if(DEFINED PROJECT_THREADLESS_SUITES_${name})
    list(TRANSFORM PROJECT_THREADLESS_SUITES_${name} APPEND ".*" OUTPUT_VARIABLE left_out)
    list(JOIN left_out ":" left_out)
    if(filter MATCHES "-")
      string(APPEND filter ":${left_out}")
    else()
      string(APPEND filter "-${left_out}")
    endif()
  endif()
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# Under ThreadSanitizer an executable is built without its test sources
# that hold only threadless suites. Called once the folder has added every
# source (target_sources may follow add_subsystem_test).
function(project_drop_threadless_sources name)
  get_target_property(sources ${name} SOURCES)
  get_target_property(folder ${name} SOURCE_DIR)
  set(kept "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" OUTPUT_VARIABLE absolute)
    cmake_path(RELATIVE_PATH absolute BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    if(NOT relative IN_LIST PROJECT_THREADLESS_SOURCES_${name})
      list(APPEND kept "${source}")
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY SOURCES "${kept}")
endfunction()

function(add_subsystem_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  project_test_flags(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # The ThreadSanitizer build compiles its executables the same way: the
  # same shared header, batches and linker.
  project_test_pch_target(pch)
  target_precompile_headers(${name} REUSE_FROM ${pch})
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${PROJECT_TEST_UNITY_BATCH})
  if(PROJECT_TEST_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${PROJECT_TEST_LINK_OPTIONS})
  endif()
  if(PROJECT_SANITIZE STREQUAL "thread")
    if(NOT name IN_LIST PROJECT_THREADED_TESTS)
      # Still a target for the calls that follow it, but neither built nor run.
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    # The tsan build preset builds this target only: the threaded suites and
    # what they link, not the other test executables nor a product library
    # no threaded suite needs. Since game_app_test runs the program, that
    # is nearly all of them: only a tool's library (one unit) drops out.
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${name})
    if(DEFINED PROJECT_THREADLESS_SOURCES_${name})
      cmake_language(EVAL CODE
        "cmake_language(DEFER CALL project_drop_threadless_sources [[${name}]])")
    endif()
    # One run of the whole suite: a process under ThreadSanitizer takes half
    # a second to start, which one run per test would pay 1,700 times.
    set(environment ${PROJECT_TEST_ENVIRONMENT})
    project_threaded_filter(${name} filter)
    if(filter)
      list(APPEND environment "GTEST_FILTER=${filter}")
    endif()
    if(DEFINED PROJECT_THREADED_SHARDS_${name})
      # A long suite runs as shards that start first, so that it is not the
      # one process still running when every other has finished.
      set(shards ${PROJECT_THREADED_SHARDS_${name}})
      math(EXPR last "${shards} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${name}.shard${shard} COMMAND ${name})
        set_tests_properties(${name}.shard${shard} PROPERTIES
          ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}"
          TIMEOUT 1200 COST 1000)
      endforeach()
      return()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1200)
    return()
  endif()
  # A CTest test per run of whole suites, listed when CTest starts (so the
  # build runs no test binary). Listing a sanitized suite's tests takes
  # seconds on a busy machine, so the listing may take up to 120 s
  # (gtest_suites.cmake) instead of CTest's usual five.
  project_gtest_suites(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT ${PROJECT_TEST_ENVIRONMENT})
endfunction()
