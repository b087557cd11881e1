#!/usr/bin/python3
"""The program installed by cmake --install, run as a user runs it.

usage: installed_sample.py BUILD_DIR SOURCE_DIR [BUILD_TYPE]

Installs the build tree into a temporary prefix, checks that the program, the
library, its pictures, the manual, the R script and the documents are there
and that no installed file names the build tree, then, with the source and
build trees hidden (a private mount namespace lays empty folders over them),
runs the README's sample job with the installed quarnel-host and the about
box's links. The TPI raster must equal the one the build tree's program makes
from the same copy of the sample, cell for cell; the Manual buttons must open
the PDF installed beside the library and the about box must read its links
from the installed pictures folder.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from osgeo import gdal

gdal.UseExceptions()


def fail(message):
    sys.exit("FAILED: " + message)


def run(args, cwd, env=None):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True, env=env)
    return done.returncode, done.stdout, done.stderr


def clean_environment():
    """The environment of a user who never built the program."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUARNEL_") and k != "LD_LIBRARY_PATH"}
    env.pop("DISPLAY", None)
    return env


def hidden(args, trees):
    """args run with empty folders mounted over the trees, when this system
    allows a private mount namespace; otherwise as they are (with a note)."""
    mounts = " && ".join(f"mount -t tmpfs quarnel-hidden '{t}'" for t in trees)
    probe = subprocess.run(["unshare", "-rm", "sh", "-c", mounts + " && test ! -e '" + trees[0] + "/CMakeLists.txt'"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        print("note: no private mount namespace here (" + probe.stderr.strip() + "); the trees stay visible")
        return args
    quoted = " ".join("'" + a.replace("'", "'\\''") + "'" for a in args)
    return ["unshare", "-rm", "sh", "-c", mounts + " && exec " + quoted]


def sample_copy(source, folder):
    os.makedirs(folder)
    for name in ("sample_dem.tif", "sample_map.json", "tpi_sample_script.json"):
        shutil.copy(os.path.join(source, "data", name), folder)
    return os.path.join(folder, "sample_map.json"), os.path.join(folder, "tpi_sample_script.json")


def main(build, source, build_type):
    build, source = os.path.realpath(build), os.path.realpath(source)
    work = tempfile.mkdtemp(prefix="quarnel-install-")
    try:
        prefix = os.path.join(work, "prefix")
        code, out, err = run(["cmake", "--install", build, "--prefix", prefix], cwd=work)
        if code != 0:
            fail(f"cmake --install exited with {code}\n{out}\n{err}")

        expected = ["bin/quarnel-host", "lib/quarnel/libquarnel.so", "lib/quarnel/libquarnel_platform.so",
                    "lib/quarnel/libquarnel_pdf.so", "lib/quarnel/resources/bitmap101.png",
                    "lib/quarnel/resources/about.json", "lib/quarnel/docs/Brimwold_Tools.pdf",
                    "share/doc/quarnel/Brimwold_Tools.pdf", "share/doc/quarnel/README.md",
                    "share/doc/quarnel/scripts.md", "share/doc/quarnel/manual.md",
                    "share/quarnel/r/cluster_for_import.R"]
        missing = [p for p in expected if not os.path.isfile(os.path.join(prefix, p))]
        if missing:
            fail("not installed: " + ", ".join(missing))
        if os.path.islink(os.path.join(prefix, "lib/quarnel/docs")) and os.path.isabs(
                os.readlink(os.path.join(prefix, "lib/quarnel/docs"))):
            fail("lib/quarnel/docs links to an absolute path: the installed tree cannot be moved")

        # No installed file names the build tree (a compiled-in path or an
        # RPATH into it). A tree with debug information or sanitizer checks
        # records its compile folder and source paths by design (for stack
        # traces and reports), so only a Release tree is searched; the run
        # below, with both trees out of sight, holds for every tree.
        needle = build.encode()
        for folder, _, files in os.walk(prefix) if build_type == "Release" else ():
            for name in files:
                path = os.path.join(folder, name)
                if os.path.islink(path):
                    continue
                with open(path, "rb") as f:
                    if needle in f.read():
                        fail(f"{os.path.relpath(path, prefix)} names the build tree {build}")

        # The installed tree is moved before it runs: it finds its files
        # relative to itself, not to where it was installed.
        moved = os.path.join(work, "moved")
        shutil.move(prefix, moved)
        host = os.path.join(moved, "bin", "quarnel-host")
        env = clean_environment()
        trees = [source] if build.startswith(source + os.sep) else [source, build]

        document, script = sample_copy(source, os.path.join(work, "installed-run"))
        code, out, err = run(hidden([host, "run", document, "--command", "Quarnel.cmdTPI", "--script", script], trees),
                             cwd=work, env=env)
        if code != 0:
            fail(f"the installed quarnel-host exited with {code}\n{out}\n{err}")
        if "Analysis Complete" not in out:
            fail("no report from the installed run:\n" + out + err)
        layers = [l["name"] for l in json.load(open(document))["maps"][0]["layers"]]
        if "TPI" not in layers:
            fail(f"the document did not gain the TPI layer: {layers}")

        # The same job by the build tree's program.
        document_b, script_b = sample_copy(source, os.path.join(work, "build-run"))
        code, out, err = run([os.path.join(build, "bin", "quarnel-host"), "run", document_b, "--command",
                              "Quarnel.cmdTPI", "--script", script_b], cwd=work, env=env)
        if code != 0:
            fail(f"the build tree's quarnel-host exited with {code}\n{out}\n{err}")
        installed = gdal.Open(os.path.join(work, "installed-run", "TPI.tif")).ReadAsArray()
        built = gdal.Open(os.path.join(work, "build-run", "TPI.tif")).ReadAsArray()
        if installed.shape != built.shape or not np.array_equal(installed, built):
            fail("the installed program's TPI differs from the build tree's")

        # The Manual button of the TPI dialog and the about box's links.
        actions = [
            {"form": "frmBasicTPI", "do": "press", "control": "cmdManual"},
            {"form": "frmBasicTPI", "do": "close"},
        ]
        about = [
            {"form": "frmAbout", "do": "press", "control": "cmdSuggestions"},
            {"form": "frmAbout", "do": "press", "control": "cmdDocs"},
            {"form": "frmDocsListBox", "do": "check", "control": "lbxList", "text": "Brimwold_Tools.pdf"},
            {"do": "msgbox", "answer": "OK"},
            {"form": "frmAbout", "do": "press", "control": "cmdOK"},
        ]
        opened = []
        for command, acts in (("Quarnel.cmdTPI", actions), ("Quarnel.cmdAbout", about)):
            path = os.path.join(work, command + ".json")
            with open(path, "w") as f:
                json.dump({"actions": acts}, f)
            code, out, err = run(hidden([host, "run", document, "--command", command, "--script", path], trees),
                                 cwd=work, env=env)
            if code != 0:
                fail(f"{command} with the installed program exited with {code}\n{out}\n{err}")
            # "Shell open: TARGET" or "Shell open: TARGET (in FOLDER)"
            opened += [line[len("Shell open: "):].split(" (in ")[0] for line in err.splitlines()
                       if line.startswith("Shell open: ")]
        manual = os.path.join(moved, "lib", "quarnel", "docs", "Brimwold_Tools.pdf")
        if opened.count(manual) != 2:
            fail(f"the manual beside the installed library ({manual}) was not opened twice: {opened}")
        if not any(o.startswith("mailto:suggestions@example.org") for o in opened):
            fail(f"the about box did not read its links from the installed pictures folder: {opened}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("installed program ran the sample job")


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else "Release")
