#!/usr/bin/env python3
"""Checks that the engine's areas include only what Runtime/AreaDependencies.txt allows.

Usage: CheckAreaDependencies.py [ROOT]   (ROOT is the checkout, default: this script's parent)
Prints one line per offending include (file:line, the include, the rule it breaks) and exits 1;
prints nothing and exits 0 when every include is allowed.
"""
import os
import re
import sys

TABLE = "Runtime/AreaDependencies.txt"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
PROJECT_TOP = ("Runtime/", "Platform/", "Tools/", "Tests/", "Fuzz/", "Benchmarks/")


class Table:
    def __init__(self):
        self.allowed = {}  # area -> set of areas, or None for every area
        self.lines = {}  # area -> its line, for messages
        self.layers = []  # list of sets
        self.file_extras = {}  # path -> set of areas
        self.folders = {}  # folder outside Runtime/ -> set of areas its files may include
        self.errors = []

    def layer_of(self, area):
        for index, layer in enumerate(self.layers):
            if area in layer:
                return index
        return None


def read_table(path):
    table = Table()
    with open(path, encoding="utf-8") as handle:
        for number, raw in enumerate(handle, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{TABLE}:{number}"
            if ":" not in line:
                table.errors.append(f'{where}: expected "<Area>: <areas>", found "{line}"')
                continue
            key, value = (part.strip() for part in line.split(":", 1))
            names = value.split()
            if key == "layer":
                table.layers.append(set(names))
            elif key.startswith("Runtime/"):
                table.file_extras[key] = set(names)
            elif "/" in key:
                table.folders[key.rstrip("/")] = {name for name in names if name != "-"}
            elif not re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", key):
                table.errors.append(f'{where}: "{key}" is not an area name')
            elif key in table.allowed:
                table.errors.append(f'{where}: area "{key}" has a second line')
            else:
                table.lines[key] = raw.strip()
                if names == ["*"]:
                    table.allowed[key] = None
                else:
                    table.allowed[key] = {name for name in names if name != "-"}
    return table


def find_cycle(table):
    """A cycle among the table's lines that crosses a layer boundary, as a list of areas, or None."""

    def edges(area):
        allowed = table.allowed.get(area)
        targets = table.allowed.keys() if allowed is None else allowed
        own = table.layer_of(area)
        return sorted(t for t in targets if t != area and (own is None or table.layer_of(t) != own))

    # Collapse each layer into one node so that cycles inside a declared layer are allowed.
    def node(area):
        layer = table.layer_of(area)
        return f"layer {layer}" if layer is not None else area

    graph = {}
    for area in table.allowed:
        graph.setdefault(node(area), set()).update(node(t) for t in edges(area) if t in table.allowed)
    state = {}
    stack = []

    def visit(current):
        state[current] = "open"
        stack.append(current)
        for target in sorted(graph.get(current, ())):
            if state.get(target) == "open":
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[current] = "done"
        return None

    for start in sorted(graph):
        if start not in state:
            found = visit(start)
            if found:
                return found
    return None


def project_includes(root, folder, with_empty=False):
    """(file, line number, included path) for every project include in the files under folder; with
    with_empty, also (file, 0, None) once for each file."""
    for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
        subdirectories.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".inl")):
                continue
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            if with_empty:
                yield relative, 0, None
            with open(path, encoding="utf-8", errors="replace") as handle:
                for number, line in enumerate(handle, 1):
                    match = INCLUDE.match(line)
                    if match and match.group(1).startswith(PROJECT_TOP):
                        yield relative, number, match.group(1)


def check(root):
    table_path = os.path.join(root, TABLE)
    if not os.path.isfile(table_path):
        return [f"{TABLE} is missing"], []
    table = read_table(table_path)
    errors = list(table.errors)
    notes = []
    cycle = find_cycle(table)
    if cycle:
        def describe(node):
            if node.startswith("layer "):
                return "(" + " ".join(sorted(table.layers[int(node.split()[1])])) + ")"
            return node
        errors.append(f"{TABLE}: the areas include each other in a cycle: "
                      + " -> ".join(describe(n) for n in cycle)
                      + "; dependencies point down (or declare the areas one layer)")
    for path in sorted(table.file_extras):
        if not os.path.isfile(os.path.join(root, path)):
            notes.append(f'{TABLE}: the line for "{path}" names a file that no longer exists; remove it')

    for folder in sorted(table.folders):
        allowed = table.folders[folder]
        for relative, number, target in project_includes(root, folder):
            if not target.startswith("Runtime/"):
                continue
            other = target.split("/")[1]
            if other not in allowed:
                shown = " ".join(sorted(allowed)) or "-"
                errors.append(f'{relative}:{number}: includes "{target}", but {folder} may not include '
                              f'{other} ({TABLE}: "{folder}: {shown}")')

    unlisted = set()
    for relative, number, target in project_includes(root, "Runtime", with_empty=True):
        parts = relative.split("/")
        if len(parts) < 3:
            continue  # files directly under Runtime/ belong to no area
        area = parts[1]
        if area not in table.allowed:
            if area not in unlisted:
                unlisted.add(area)
                errors.append(f'{relative}: area "{area}" has no line in {TABLE}; add '
                              f'"{area}: <areas it may include>"')
            continue
        if target is None:
            continue
        if not target.startswith("Runtime/"):
            errors.append(f'{relative}:{number}: includes "{target}"; the engine includes nothing outside Runtime/')
            continue
        target_parts = target.split("/")
        if len(target_parts) < 3:
            continue
        other = target_parts[1]
        allowed = table.allowed[area]
        if other == area or allowed is None or other in allowed or other in table.file_extras.get(relative, ()):
            continue
        errors.append(f'{relative}:{number}: includes "{target}", but {area} may not include {other} '
                      f'({TABLE}: "{table.lines[area]}")')
    return errors, notes


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    errors, notes = check(root)
    for note in notes:
        print(f"note: {note}", file=sys.stderr)
    for error in errors:
        print(f"error: {error}", file=sys.stderr)
    if errors:
        print(f"{len(errors)} problem(s) with the area table; move the code down, or change "
              f"{TABLE} if the dependency is meant", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
