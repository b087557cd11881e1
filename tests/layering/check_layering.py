#!/usr/bin/env python3
"""Checks every #include edge of the tree against the house's layering rules.

usage: check_layering.py SOURCE_ROOT   lists each wrong edge; exit status 1 if any
       check_layering.py --self-test   runs the rules over a small made-up tree

The rules:
- platform code never includes the system (shell/ common/ ui/ stats/ tools/ app/);
- the platform is layered bottom up, os, forms, host, screen: each layer
  includes only itself and the layers below it (os includes nothing above it,
  forms never the host, screen everything of the platform);
- a tool family (any sub-folder of tools/, so new families are covered by
  themselves) includes another family only along FAMILY_EDGES; what a third
  family needs belongs in common/ or, for dialogs, ui/;
- stats/ never includes ui/ or a tool family;
- a family split into rooms (tools/mahalanobis/statistics, .../surface, ...)
  keeps one shared room, "shared": a command room includes only itself and
  the shared room, and the shared room includes no command room;
- a folder in rooms (the host, its data and the shared dialogs, see ROOMS)
  keeps its rooms one way: a room includes itself, its folder's root (the
  files beside the rooms, which every room stands on) and the rooms listed
  for it; the root includes no room.
"""

import os
import re
import sys
import tempfile

SYSTEM_FOLDERS = ("shell", "common", "ui", "stats", "tools", "app")
TOP_FOLDERS = SYSTEM_FOLDERS + ("platform", "tests", "bench")

# Each platform layer with the layers it may include, bottom up.
PLATFORM_LAYERS = {
    "platform/os": ("platform/os",),
    "platform/forms": ("platform/forms", "platform/os"),
    "platform/host": ("platform/host", "platform/forms", "platform/os"),
    "platform/screen": ("platform/screen", "platform/host", "platform/forms", "platform/os"),
}

# The only edges between tool families: a family built on another's parts.
FAMILY_EDGES = {("slope_position", "tpi"), ("dova_zezars", "import_r")}

# The room of a family split into rooms that every other room may include.
SHARED_ROOM = "shared"

# Folders in rooms: each room with the other rooms of its folder it may
# include, bottom up; "" is the folder's root. A room of a listed folder that
# the list does not name may be included by none of the others.
ROOMS = {
    # The host: the kernels, the grid writer and the renderers stand on the
    # root alone, the data on the kernels and the writer, the analysis on the
    # data, and the application on every room.
    "platform/host": {
        "": (),
        "engine": (),
        "grid": (),
        "render": (),
        "data": ("engine", "grid"),
        "analysis": ("data", "engine"),
        "app": ("data", "analysis", "render", "engine", "grid"),
    },
    # The host's data: what every room stands on at its root (datasets, the
    # abstract workspace, geometry, spatial references, pixel types and
    # formats, GDAL glue); the feature classes are tables with shapes; the
    # workspace kinds open OGR tables and feature classes; the rasters are
    # made and saved through the workspaces, and their attribute tables are
    # tables. Rasters and features know nothing of each other.
    "platform/host/data": {
        "": (),
        "table": (),
        "feature": ("table",),
        "workspace": ("table", "feature"),
        "raster": ("table", "workspace"),
    },
    # The shared dialogs: at the root the pieces every dialog uses (placing,
    # anchoring, the resize grip, pictures, the library's folders); the about
    # box lists the documents in the check-list box of the message boxes, and
    # a tool command ends in the report viewer.
    "ui": {
        "": (),
        "progress": (),
        "messages": (),
        "report": (),
        "about": ("messages",),
        "raster_output": (),
        "command": ("report",),
    },
}

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".inl", ".ipp", ".cpp", ".cc", ".cxx")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    """The layer or family a repository path belongs to, e.g. "platform/host",
    "tools/tpi", "stats"; None outside the checked folders."""
    parts = path.split("/")
    if parts[0] in ("platform", "tools"):
        return "/".join(parts[:2]) if len(parts) > 2 else None
    return parts[0] if parts[0] in TOP_FOLDERS and len(parts) > 1 else None


def resolve(root, including, spelled, quoted):
    """The repository path an include names, or None for a header outside the
    repository. A quoted include is looked up beside the including file first."""
    candidates = []
    if quoted:
        candidates.append(os.path.join(os.path.dirname(including), spelled))
    candidates.append(spelled)
    for candidate in candidates:
        path = os.path.normpath(candidate).replace(os.sep, "/")
        if path.startswith("../") or os.path.isabs(path):
            continue
        if os.path.exists(os.path.join(root, path)):
            return path
    # A header that does not exist yet still shows the edge it would make.
    path = os.path.normpath(spelled).replace(os.sep, "/")
    return path if path.split("/")[0] in TOP_FOLDERS else None


def room_of(path):
    """The room of a file in a family split into rooms, as (family, room),
    e.g. ("tools/mahalanobis", "surface"); None for any other file."""
    parts = path.split("/")
    if parts[0] == "tools" and len(parts) > 3:
        return "/".join(parts[:2]), parts[2]
    return None


def wrong_room_edge(source_path, target_path):
    """Why the include source_path -> target_path between two rooms of one
    family is not allowed, or None when it is."""
    source, target = room_of(source_path), room_of(target_path)
    if source is None or target is None or source[0] != target[0] or source[1] == target[1]:
        return None
    if source[1] == SHARED_ROOM:
        return "the shared room of %s includes no command room" % source[0]
    if target[1] != SHARED_ROOM:
        return "a command room of %s includes only itself and %s/%s/" % (source[0], source[0], SHARED_ROOM)
    return None


def room_in(folder, path):
    """The room of `path` in a folder in rooms: "" for a file at the
    folder's root, None for a path outside the folder."""
    if not path.startswith(folder + "/"):
        return None
    rest = path[len(folder) + 1 :].split("/")
    return rest[0] if len(rest) > 1 else ""


def room_name(folder, room):
    return "%s/%s" % (folder, room + "/" if room else "")


def wrong_rooms_edge(source_path, target_path):
    """Why the include source_path -> target_path between two rooms of a
    folder in ROOMS is not allowed, or None when it is."""
    for folder, rooms in sorted(ROOMS.items()):
        source, target = room_in(folder, source_path), room_in(folder, target_path)
        if source is None or target is None or source == target or source not in rooms:
            continue
        allowed = rooms[source] if source == "" else ("",) + rooms[source]
        if target not in allowed:
            if not allowed:
                return "%s includes no room of %s/" % (room_name(folder, source), folder)
            return "%s includes only itself and %s" % (
                room_name(folder, source),
                ", ".join(room_name(folder, room) for room in allowed),
            )
    return None


def wrong_edge(source, target):
    """Why the edge source -> target (two folders from folder_of) is not
    allowed, or None when it is."""
    if source == target or target is None:
        return None
    if source.startswith("platform/"):
        if target.split("/")[0] in SYSTEM_FOLDERS:
            return "platform code never includes the system"
        allowed = PLATFORM_LAYERS.get(source)
        if allowed is not None and target.startswith("platform/") and target not in allowed:
            return "%s includes only %s" % (source, ", ".join(allowed))
        return None
    if source.startswith("tools/") and target.startswith("tools/"):
        edge = (source.split("/")[1], target.split("/")[1])
        if edge not in FAMILY_EDGES:
            allowed = ", ".join("%s -> %s" % e for e in sorted(FAMILY_EDGES))
            return "tool families include each other only along %s; shared code goes to common/ or ui/" % allowed
        return None
    if source == "stats" and (target == "ui" or target.startswith("tools/")):
        return "stats/ never includes ui/ or a tool family"
    return None


def source_files(root):
    for top in ("platform",) + SYSTEM_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root):
    """Every wrong edge as (file, line number, included path, reason)."""
    problems = []
    for path in source_files(root):
        source = folder_of(path)
        if source is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target_path = resolve(root, path, match.group(2), match.group(1) == '"')
                if target_path is None:
                    continue
                reason = (
                    wrong_edge(source, folder_of(target_path))
                    or wrong_room_edge(path, target_path)
                    or wrong_rooms_edge(path, target_path)
                )
                if reason:
                    problems.append((path, number, target_path, reason))
    return problems


def self_test():
    """The rules over a made-up tree: every wrong edge is found, no right one."""
    tree = {
        "platform/os/Files.h": ['"platform/os/Clock.h"', '"platform/forms/Form.h"', "<platform/host/Error.h>"],
        "platform/os/Clock.h": [],
        "platform/forms/Form.h": ['"platform/os/Files.h"', '"platform/host/app/Application.h"'],
        "platform/host/Error.h": ['"platform/forms/Form.h"', '"platform/screen/View.h"', '"shell/clsExtension.h"'],
        "platform/host/app/Application.h": ['"../Error.h"', '"common/Paths.h"'],
        "platform/host/app/Protocol.h": ['"platform/host/render/Bitmap.h"', '"../data/raster/Raster.h"'],
        "platform/host/Variant.h": ['"platform/host/Error.h"', '"platform/host/engine/Node.h"'],
        "platform/host/engine/Node.h": ['"platform/host/Variant.h"', '"platform/host/data/raster/Raster.h"'],
        "platform/host/render/Bitmap.h": ['"platform/host/Variant.h"', '"platform/host/app/Protocol.h"'],
        "platform/host/data/Dataset.h": ['"platform/host/Error.h"', '"platform/host/data/table/Table.h"'],
        "platform/host/data/table/Table.h": ['"../Dataset.h"', '"platform/host/data/feature/Shapes.h"'],
        "platform/host/data/feature/Shapes.h": [
            '"platform/host/data/table/Table.h"',
            '"platform/host/data/raster/Raster.h"',
            '"platform/host/data/workspace/Kinds.h"',
        ],
        "platform/host/data/workspace/Kinds.h": [
            '"platform/host/data/feature/Shapes.h"',
            '"platform/host/data/table/Table.h"',
            '"platform/host/data/raster/Raster.h"',
        ],
        "platform/host/data/raster/Raster.h": [
            '"platform/host/engine/Node.h"',
            '"platform/host/analysis/Operator.h"',
            '"platform/host/data/Dataset.h"',
            '"../workspace/Kinds.h"',
            '"platform/host/data/table/Table.h"',
            '"platform/host/data/feature/Shapes.h"',
        ],
        "platform/host/analysis/Operator.h": ['"platform/host/data/raster/Raster.h"', '"platform/host/app/Map.h"'],
        "platform/screen/View.h": ['"platform/host/app/Application.h"', '"platform/forms/Form.h"', '"ui/about/frmAbout.h"'],
        "shell/clsExtension.h": ['"platform/host/Error.h"', '"common/Paths.h"'],
        "common/Paths.h": ["<string>", '"gdal.h"'],
        "ui/about/frmAbout.h": [
            '"shell/clsExtension.h"',
            '"ui/DialogSupport.h"',
            '"ui/messages/frmDocsListBox.h"',
            '"ui/progress/frmClock.h"',
        ],
        "ui/DialogSupport.h": ['"common/Paths.h"', '"ui/report/frmReportDialog.h"'],
        "ui/messages/frmDocsListBox.h": ['"ui/DialogSupport.h"', '"ui/about/frmAbout.h"'],
        "ui/messages/frmMsgBox.h": ['"frmDocsListBox.h"'],
        "ui/progress/frmClock.h": ['"../DialogSupport.h"', '"../messages/frmMsgBox.h"'],
        "ui/report/frmReportDialog.h": ['"ui/DialogSupport.h"'],
        "ui/command/ToolCommand.cpp": ['"ui/report/frmReportDialog.h"', '"ui/raster_output/RasterToolDialog.h"'],
        "ui/raster_output/RasterToolDialog.h": ['"ui/DialogSupport.h"', '"ui/command/ToolCommand.h"'],
        "stats/Sampling.cpp": ['"common/Paths.h"', '"ui/about/frmAbout.h"', '"tools/tpi/TPI_Code.h"'],
        "tools/tpi/TPI_Code.h": ['"tools/slope_position/Slope.h"'],
        "tools/slope_position/Slope.h": ['"tools/tpi/TPI_Code.h"', '"ui/about/frmAbout.h"'],
        "tools/import_r/Step1.h": ['"tools/dova_zezars/Facets.h"'],
        "tools/dova_zezars/Facets.h": ['"tools/import_r/Step1.h"', '"../tpi/TPI_Code.h"'],
        "tools/new_family/Tool.cpp": ['"tools/raster_tools/Density.h"', '"common/Paths.h"'],
        "tools/mahalanobis/shared/Records.h": ['"tools/mahalanobis/shared/Step.h"', '"tools/mahalanobis/surface/Raster.h"'],
        "tools/mahalanobis/shared/Step.h": ['"common/Paths.h"'],
        "tools/mahalanobis/surface/Raster.h": ['"../shared/Records.h"', '"tools/mahalanobis/surface/Report.h"'],
        "tools/mahalanobis/surface/Report.h": ['"tools/mahalanobis/at_points/Points.h"'],
        "tools/mahalanobis/at_points/Points.h": ['"tools/mahalanobis/shared/Step.h"', '"../surface/Raster.h"'],
    }
    expected = {
        ("platform/os/Files.h", "platform/forms/Form.h"),
        ("platform/os/Files.h", "platform/host/Error.h"),
        ("platform/forms/Form.h", "platform/host/app/Application.h"),
        ("platform/host/Error.h", "platform/screen/View.h"),
        ("platform/host/Error.h", "shell/clsExtension.h"),
        ("platform/host/app/Application.h", "common/Paths.h"),
        ("platform/host/Variant.h", "platform/host/engine/Node.h"),
        ("platform/host/engine/Node.h", "platform/host/data/raster/Raster.h"),
        ("platform/host/render/Bitmap.h", "platform/host/app/Protocol.h"),
        ("platform/host/data/raster/Raster.h", "platform/host/analysis/Operator.h"),
        ("platform/host/data/Dataset.h", "platform/host/data/table/Table.h"),
        ("platform/host/data/table/Table.h", "platform/host/data/feature/Shapes.h"),
        ("platform/host/data/feature/Shapes.h", "platform/host/data/raster/Raster.h"),
        ("platform/host/data/feature/Shapes.h", "platform/host/data/workspace/Kinds.h"),
        ("platform/host/data/workspace/Kinds.h", "platform/host/data/raster/Raster.h"),
        ("platform/host/data/raster/Raster.h", "platform/host/data/feature/Shapes.h"),
        ("platform/host/analysis/Operator.h", "platform/host/app/Map.h"),
        ("platform/screen/View.h", "ui/about/frmAbout.h"),
        ("stats/Sampling.cpp", "ui/about/frmAbout.h"),
        ("ui/about/frmAbout.h", "ui/progress/frmClock.h"),
        ("ui/DialogSupport.h", "ui/report/frmReportDialog.h"),
        ("ui/messages/frmDocsListBox.h", "ui/about/frmAbout.h"),
        ("ui/progress/frmClock.h", "ui/messages/frmMsgBox.h"),
        ("ui/command/ToolCommand.cpp", "ui/raster_output/RasterToolDialog.h"),
        ("ui/raster_output/RasterToolDialog.h", "ui/command/ToolCommand.h"),
        ("stats/Sampling.cpp", "tools/tpi/TPI_Code.h"),
        ("tools/tpi/TPI_Code.h", "tools/slope_position/Slope.h"),
        ("tools/import_r/Step1.h", "tools/dova_zezars/Facets.h"),
        ("tools/dova_zezars/Facets.h", "tools/tpi/TPI_Code.h"),
        ("tools/new_family/Tool.cpp", "tools/raster_tools/Density.h"),
        ("tools/mahalanobis/shared/Records.h", "tools/mahalanobis/surface/Raster.h"),
        ("tools/mahalanobis/surface/Report.h", "tools/mahalanobis/at_points/Points.h"),
        ("tools/mahalanobis/at_points/Points.h", "tools/mahalanobis/surface/Raster.h"),
    }
    with tempfile.TemporaryDirectory() as root:
        for path, includes in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write("#pragma once\n// #include \"ui/about/frmAbout.h\" in a comment is no edge\n")
                for spelled in includes:
                    f.write("#include %s\n" % spelled)
        found = {(p, t) for p, _, t, _ in check(root)}
    for missed in sorted(expected - found):
        print("self-test: missed %s -> %s" % missed)
    for extra in sorted(found - expected):
        print("self-test: wrongly refused %s -> %s" % extra)
    if found != expected:
        return 1
    print("self-test: all %d wrong edges found, no right one refused" % len(expected))
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    problems = check(argv[1])
    for path, number, target, reason in problems:
        print("%s:%d: includes %s: %s" % (path, number, target, reason))
    if problems:
        print("layering: %d wrong include edge(s)" % len(problems))
        return 1
    print("layering: every include edge follows the rules")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
