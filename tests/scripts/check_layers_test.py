#!/usr/bin/python3
"""Runs scripts/check_layers on tiny trees written for each case: a clean
tree passes, and each kind of wrong include fails naming its file and line.

    check_layers_test.py PATH_TO_CHECK_LAYERS
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK_LAYERS = None

# The project's target helper, cut down to what the check reads.
SUBSYSTEM_CMAKE = """\
function(add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
function(add_subsystem_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
endfunction()
"""

# Three layers (base <- mid <- top), a test of mid and a fuzz harness of mid
# sharing the test's fixture; every include is allowed, one of them only
# through mid's dependency on base.
CLEAN_TREE = {
    'CMakeLists.txt': """\
include(cmake/subsystem.cmake)
add_subdirectory(base)
add_subdirectory(mid)
add_subdirectory(top)
add_subdirectory(tests)
add_subdirectory(fuzz)
""",
    'cmake/subsystem.cmake': SUBSYSTEM_CMAKE,
    'base/CMakeLists.txt': """\
# base: the bottom layer, with a public include folder.
add_subsystem(base
  PUBLIC_INCLUDE ${CMAKE_CURRENT_SOURCE_DIR}/include
  SOURCES os/clock.cpp)
""",
    'base/include/b/os.h': '#pragma once\n',
    'base/os/clock.cpp': '#include "b/os.h"\n',
    'mid/CMakeLists.txt': 'add_subsystem(mid SOURCES rules.cpp DEPS base)\n',
    'mid/rules.h': '#pragma once\n#include "b/os.h"\n',
    'mid/rules.cpp': '#include "mid/rules.h"\n',
    'top/CMakeLists.txt': """\
add_subsystem(top SOURCES screen.cpp)
target_link_libraries(top PUBLIC mid)
add_executable(program main.cpp)
target_link_libraries(program PRIVATE top)
""",
    'top/screen.h': '#pragma once\n',
    'top/screen.cpp': '#include "top/screen.h"\n#include "mid/rules.h"\n#include "b/os.h"\n',
    'top/main.cpp': '#include <cstdio>\n#include "top/screen.h"\n#include "not/in/tree.h"\n',
    'tests/CMakeLists.txt': 'add_subdirectory(mid)\n',
    'tests/mid/CMakeLists.txt': 'add_subsystem_test(mid_test SOURCES rules_test.cpp DEPS mid)\n',
    'tests/mid/fixture.h': '#pragma once\n#include "mid/rules.h"\n',
    'tests/mid/rules_test.cpp': '#include "tests/mid/fixture.h"\n#include "b/os.h"\n',
    'fuzz/CMakeLists.txt': 'add_executable(fuzz_rules rules_fuzz.cpp)\ntarget_link_libraries(fuzz_rules PRIVATE mid)\n',
    'fuzz/rules_fuzz.cpp': '#include "tests/mid/fixture.h"\n',
}


def run_check(files, *options):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        result = subprocess.run([CHECK_LAYERS, *options, root], capture_output=True, text=True,
                                timeout=60)
        return result.returncode, result.stdout


def with_changes(changes):
    files = dict(CLEAN_TREE)
    files.update(changes)
    return files


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, out = run_check(CLEAN_TREE)
        self.assertEqual((status, out), (0, ''))

    def test_each_wrong_include_fails_naming_file_and_line(self):
        cases = [
            ('an upward include from a source',
             {'base/os/clock.cpp': '#include "b/os.h"\n#include "mid/rules.h"\n'},
             'base/os/clock.cpp:2: includes "mid/rules.h" of mid, but base does not depend on mid'),
            ('an upward include from a header',
             {'mid/rules.h': '#pragma once\n#include "top/screen.h"\n'},
             'mid/rules.h:2: includes "top/screen.h" of top, but mid does not depend on top'),
            ('a header of a public include folder',
             {'base/CMakeLists.txt': CLEAN_TREE['base/CMakeLists.txt'] +
              'add_subsystem(util SOURCES util/text.cpp)\n',
              'base/util/text.cpp': '#include "b/os.h"\n'},
             'base/util/text.cpp:1: includes "b/os.h" of base, but util does not depend on base'),
            ('a fuzz harness including a library it does not link',
             {'fuzz/rules_fuzz.cpp': '#include "tests/mid/fixture.h"\n#include "top/screen.h"\n'},
             'fuzz/rules_fuzz.cpp:2: includes "top/screen.h" of top, but fuzz_rules does not depend on top'),
            ('a test including a library it does not link',
             {'tests/mid/rules_test.cpp': '#include "top/screen.h"\n'},
             'tests/mid/rules_test.cpp:1: includes "top/screen.h" of top, but mid_test does not depend on top'),
            ('product code including tests/',
             {'top/screen.cpp': '#include "top/screen.h"\n\n#include "tests/mid/fixture.h"\n'},
             'top/screen.cpp:3: includes "tests/mid/fixture.h": product code never includes tests/'),
            ('a product target compiling a file of tests/',
             {'top/CMakeLists.txt': CLEAN_TREE['top/CMakeLists.txt'] +
              'target_sources(program PRIVATE ${PROJECT_SOURCE_DIR}/tests/mid/rules_test.cpp)\n'},
             'top/CMakeLists.txt:3: product target program compiles tests/mid/rules_test.cpp'),
            ('two libraries in one folder',
             {'mid/CMakeLists.txt': CLEAN_TREE['mid/CMakeLists.txt'] +
              '# A second library here hides a layer.\nadd_subsystem(mid_extra SOURCES extra.cpp DEPS mid)\n',
              'mid/extra.cpp': '#include "mid/rules.h"\n'},
             'mid/CMakeLists.txt:3: folder mid/ holds the sources of mid, mid_extra'),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                status, out = run_check(with_changes(changes))
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(len(out.splitlines()), 1, out)

    def test_report_mode_prints_but_passes(self):
        files = with_changes({'base/os/clock.cpp': '#include "top/screen.h"\n'})
        status, out = run_check(files, '--report')
        self.assertEqual(status, 0)
        self.assertIn('base/os/clock.cpp:1: includes "top/screen.h" of top', out)


if __name__ == '__main__':
    CHECK_LAYERS = os.path.abspath(sys.argv.pop(1))
    unittest.main()
