# Linking the test executables is a large share of a clean build and of
# every rebuild after a one-line change: use mold, else lld, where the
# compiler can drive them, and the default linker otherwise.
# PROJECT_LINKER=default keeps the system linker.
include(CheckLinkerFlag)

set(PROJECT_LINKER "auto" CACHE STRING "Linker: auto (mold, else lld, else default), mold, lld or default")
set(candidates)
if(PROJECT_LINKER STREQUAL "auto")
  set(candidates mold lld)
elseif(NOT PROJECT_LINKER STREQUAL "default")
  set(candidates ${PROJECT_LINKER})
endif()
foreach(linker IN LISTS candidates)
  check_linker_flag(CXX "-fuse-ld=${linker}" PROJECT_LINKER_${linker}_WORKS)
  if(PROJECT_LINKER_${linker}_WORKS)
    add_link_options("-fuse-ld=${linker}")
    message(STATUS "Linking with ${linker}")
    break()
  endif()
endforeach()

# Under the sanitizers a test process spends a noticeable part of its
# start-up relocating a position-independent executable; tests gain nothing
# from address randomisation, so they link as fixed-address executables.
set(PROJECT_TEST_LINK_OPTIONS)
if(PROJECT_SANITIZE)
  check_linker_flag(CXX "-no-pie" PROJECT_LINKER_NO_PIE_WORKS)
  if(PROJECT_LINKER_NO_PIE_WORKS)
    set(PROJECT_TEST_LINK_OPTIONS -no-pie)
  endif()
endif()
