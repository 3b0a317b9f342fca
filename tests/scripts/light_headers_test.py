#!/usr/bin/python3
"""Headers kept light on purpose stay light: following every project
include they reach, none of them pulls in a standard header it has no
need of (the release build parses each one again in every unit).

    light_headers_test.py REPOSITORY_ROOT
"""

import os
import re
import sys
import unittest

ROOT = None

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)

# Each light header and the standard headers it must not reach.
LIGHT_HEADERS = [
    ('game/battle/mode/battle_lists.h', ['cmath']),
    ('game/battle/sim/sim_constants.h', ['cmath']),
    ('game/battle/mode/battle_none_values.h', ['cmath']),
    ('engine/core/math/scalar_math.h', ['cmath', 'algorithm']),
    ('game/data/state/realm_calendar_block.h', ['cmath']),
]


def reached_standard_headers(header):
    """The standard headers `header` reaches, each with the project header
    that includes it."""
    seen = set()
    found = {}
    pending = [header]
    while pending:
        path = pending.pop()
        if path in seen:
            continue
        seen.add(path)
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            text = f.read()
        for kind, name in INCLUDE.findall(text):
            if kind == '<':
                found.setdefault(name, path)
            elif os.path.exists(os.path.join(ROOT, name)):
                pending.append(name)
    return found


class LightHeadersTest(unittest.TestCase):

    def test_light_headers_reach_none_of_their_heavy_standard_headers(self):
        for header, forbidden in LIGHT_HEADERS:
            reached = reached_standard_headers(header)
            for name in forbidden:
                with self.subTest(header=header, standard=name):
                    self.assertNotIn(name, reached,
                                     '%s reaches <%s> through %s' % (header, name, reached.get(name)))


if __name__ == '__main__':
    ROOT = sys.argv.pop(1)
    unittest.main()
