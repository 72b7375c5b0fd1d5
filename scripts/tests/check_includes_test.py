"""The include checker on small trees of its own: what it lets pass, what it reports and where,
and what --fix writes."""

import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

_SCRIPT = os.path.join(os.path.dirname(__file__), '..', 'check_includes')
_loader = importlib.machinery.SourceFileLoader('check_includes', _SCRIPT)
_spec = importlib.util.spec_from_loader('check_includes', _loader)
check_includes = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_includes)


class Tree:
    """A repository of a few files, given as {path: text}."""

    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)

    def check(self, fix=False):
        return check_includes.Checker(self.root).run(fix)

    def read(self, path):
        with open(os.path.join(self.root, path)) as f:
            return f.read()


BASE = {
    'include/shared.h': '',
    'platform/gui/window_message.h': '',
    'platform/gui/menu.cpp': '#include "window_message.h"\n',  # its own folder
    'editor/settings/settings.h': '',
    'editor/core/state.h': '#include "editor/settings/settings.h"\n',
    'editor/files/loader.h': '#include "editor/core/state.h"\n',
    'editor/transport/play.h': '',
    'editor/tests/a_test.cpp': '#include "editor/transport/play.h"\n',
}


class CheckIncludesTest(unittest.TestCase):
    def tree(self, files):
        tree = Tree(files)
        self.addCleanup(tree.dir.cleanup)
        return tree

    def test_a_tree_that_keeps_the_rules_passes(self):
        tree = self.tree(dict(BASE, **{
            'editor/core/frame.cpp': '#include "state.h"\n#include "shared.h"\n#include <QWidget>\n'
                                     '#include "platform/gui/window_message.h"\n#include "qt_generated.h"\n'
                                     # the system's, though platform/ has one of that name
                                     '#include <endian.h>\n',
            'platform/endian.h': '',
        }))
        self.assertEqual(tree.check(), [])

    def test_faults_name_file_and_line(self):
        cases = [
            # an include of a folder above, though written as a path from the root
            ('editor/core/frame.cpp', '// frame\n#include "editor/files/loader.h"\n', 2,
             'editor/core may not include editor/files/loader.h'),
            # a bare include of another folder's header, inside and outside the editor
            ('editor/files/open.cpp', '#include "state.h"\n', 1, 'write "editor/core/state.h"'),
            ('conversion/engine.cpp', '\n\n#include "window_message.h"\n', 3,
             'write "platform/gui/window_message.h"'),
            # a sibling folder above core that the table does not put below
            ('editor/transport/rec.cpp', '#include "editor/files/loader.h"\n', 1,
             'editor/transport may not include editor/files/loader.h'),
        ]
        for path, text, line, problem in cases:
            with self.subTest(path=path):
                faults = self.tree(dict(BASE, **{path: text})).check()
                self.assertTrue(any(f.startswith(f'{path}:{line}: ') and problem in f for f in faults), faults)

    def test_a_circle_is_reported_at_each_of_its_includes(self):
        faults = self.tree(dict(BASE, **{'editor/core/frame.cpp': '#include "editor/files/loader.h"\n'})).check()
        circle = [f for f in faults if 'circle' in f]
        self.assertIn('editor/core/frame.cpp:1: circle between editor folders: core -> files -> core', circle)
        self.assertIn('editor/files/loader.h:1: circle between editor folders: core -> files -> core', circle)

    def test_a_bare_name_two_headers_fit_is_not_guessed(self):
        tree = self.tree(dict(BASE, **{'a/x/util.h': '', 'b/y/util.h': '', 'c/user.cpp': '#include "util.h"\n'}))
        faults = tree.check(fix=True)
        self.assertTrue(any(f.startswith('c/user.cpp:1: ') and 'more than one' in f for f in faults), faults)
        self.assertEqual(tree.read('c/user.cpp'), '#include "util.h"\n')

    def test_fix_writes_paths_from_the_root_and_keeps_the_rest_of_the_line(self):
        tree = self.tree(dict(BASE, **{
            'editor/files/open.cpp': '#include "loader.h"\n#include "state.h" // the state\n#include <vector>\n',
            'conversion/formats/wave.cpp': '#  include "window_message.h"\n',
        }))
        self.assertEqual(tree.check(fix=True), [])
        self.assertEqual(tree.read('editor/files/open.cpp'),
                         '#include "loader.h"\n#include "editor/core/state.h" // the state\n#include <vector>\n')
        self.assertEqual(tree.read('conversion/formats/wave.cpp'), '#  include "platform/gui/window_message.h"\n')
        self.assertEqual(tree.check(), [])

    def test_a_circle_in_the_layer_table_is_refused(self):
        with self.assertRaises(ValueError):
            check_includes.reachable({'core': ['files'], 'files': ['core']})


if __name__ == '__main__':
    unittest.main()
