#!/usr/bin/env python3
"""The area include check, run over small trees made for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake",
                       "CheckAreaDependencies.py")

TABLE = """\
layer: Core Logging
Core: Logging
Logging: Core
Utilities: Core
Serialize: Core Utilities
Runtime/Serialize/Old.cpp: Graphics
Registration: *
Platform/Host: -
"""


class CheckAreaDependencies(unittest.TestCase):
    def run_checker(self, files, table=TABLE):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "Runtime"))
            with open(os.path.join(root, "Runtime", "AreaDependencies.txt"), "w") as handle:
                handle.write(table)
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as handle:
                    handle.write(text)
            result = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
            return result.returncode, result.stderr

    def test_allowed_includes_pass(self):
        code, output = self.run_checker({
            "Runtime/Core/A.h": '#include "Runtime/Logging/L.h"\n#include <vector>\n',
            "Runtime/Logging/L.h": '#include "Runtime/Core/A.h"\n',  # one declared layer
            "Runtime/Serialize/S.cpp": '#include "Runtime/Utilities/U.h"\n#include "Runtime/Serialize/T.h"\n',
            "Runtime/Serialize/Old.cpp": '#include "Runtime/Graphics/G.h"\n',  # its own extra line
            "Runtime/Registration/R.cpp": '#include "Runtime/Serialize/S.h"\n#include "Runtime/Foo/F.h"\n',
        })
        self.assertEqual(code, 0, output)
        self.assertEqual(output, "")

    def test_each_offence_is_named(self):
        cases = [
            ({"Runtime/Utilities/U.cpp": '#include "Runtime/Core/A.h"\n\n  # include "Runtime/Logging/L.h"\n'},
             'Runtime/Utilities/U.cpp:3: includes "Runtime/Logging/L.h", but Utilities may not include '
             'Logging (Runtime/AreaDependencies.txt: "Utilities: Core")'),
            ({"Runtime/Serialize/New.cpp": '#include "Runtime/Graphics/G.h"\n'},
             'Runtime/Serialize/New.cpp:1: includes "Runtime/Graphics/G.h", but Serialize may not include '
             'Graphics'),
            ({"Runtime/Input/I.cpp": "int x;\n"},
             'Runtime/Input/I.cpp: area "Input" has no line in Runtime/AreaDependencies.txt; add '
             '"Input: <areas it may include>"'),
            ({"Platform/Host/H.cpp": '#include "Platform/Host/H.h"\n#include "Runtime/Core/A.h"\n'},
             'Platform/Host/H.cpp:2: includes "Runtime/Core/A.h", but Platform/Host may not include Core '
             '(Runtime/AreaDependencies.txt: "Platform/Host: -")'),
            ({"Runtime/Core/C.h": '#include "Tools/Inspect/X.h"\n'},
             'Runtime/Core/C.h:1: includes "Tools/Inspect/X.h"; the engine includes nothing outside Runtime/'),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected):
                code, output = self.run_checker(files)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_table_faults(self):
        cases = [
            (TABLE + "Utilities: Serialize\n", 'area "Utilities" has a second line'),
            (TABLE.replace("Utilities: Core", "Utilities: Core Serialize"),
             "the areas include each other in a cycle: Serialize -> Utilities -> Serialize"),
            (TABLE.replace("Utilities: Core", "Utilities: Core Serialize").replace("layer: Core Logging",
                                                                                    "layer: Serialize Utilities"),
             "the areas include each other in a cycle: Core -> Logging -> Core"),
            (TABLE + "just words\n", 'expected "<Area>: <areas>", found "just words"'),
        ]
        for table, expected in cases:
            with self.subTest(expected=expected):
                code, output = self.run_checker({}, table)
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_a_line_for_a_file_that_moved_is_only_a_note(self):
        code, output = self.run_checker({"Runtime/Core/A.h": ""})
        self.assertEqual(code, 0, output)
        self.assertIn('the line for "Runtime/Serialize/Old.cpp" names a file that no longer exists', output)


if __name__ == "__main__":
    unittest.main()
