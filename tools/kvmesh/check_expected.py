#!/usr/bin/env python3
"""Compares kvmesh with the expected figures of a model test folder (expected.tsv).

For every row whose file extension kvmesh reads (kvmesh --formats):
  - files under bad/ must be refused (exit status 1, the message naming the file), unless the row is
    listed in DOCUMENTED_RESULTS, where the stated figures must come out instead;
  - other files must load, with the faces (for readers in FACES_AS_TRIANGLES, the triangles) and triangles of the row exactly and the bounds within 1e-4 of
    the box's size of file_bbox (after the axis turn its reader documents in AXIS_TURNS); MD2 files also
    with the frames and animation groups of file_counts (our animation names without trailing digits);
    formats in FACES_AS_TRIANGLES store their polygons as triangles, so their faces are the row's triangles.
The other rows are listed as skipped. Exit status 1 on any mismatch.

usage: check_expected.py KVMESH MODEL_FOLDER
"""
import json
import os
import subprocess
import sys

# Axis turns a reader documents: format -> function from a file point to ours.
AXIS_TURNS = {
    # MD5 positions and rotations are stored with their second and third components exchanged.
    "MD5": lambda p: [p[0], p[2], p[1]],
    # 3DS keeps the file's axes (Z up) and its stored vertices: the key-framer's tracks are carried,
    # never applied, so the bounds are the stored coordinates (RotatingCube.3DS's agree with the
    # same scene's ASE export).
    "3DS": lambda p: p,
    # LWO, ASE and VRML points keep the axes they are written in: no turn.
    # MDC positions: the file's z axis becomes our y axis, (x, y, z) -> (x, z, -y).
    "MDC": lambda p: [p[0], p[2], -p[1]],
    # B3D positions have their first two components exchanged (before the node transforms).
    "B3D": lambda p: [p[1], p[0], p[2]],
}

# Formats whose reader keeps no polygons: each polygon of the file becomes a fan of triangles, so
# their faces are the row's triangles.
FACES_AS_TRIANGLES = {"PLY", "LWO"}

# Rows of bad/ that a reader legitimately reads: path -> expected figures.
DOCUMENTED_RESULTS = {
    # An empty OBJ file is a model without vertices: one empty mesh object.
    "bad/empty.obj": {"meshObjects": 1, "vertices": 0, "faces": 0},
    # The material is undefined (it keeps its defaults) and an "f" line without corners adds nothing.
    "bad/malformed2.obj": {"faces": 5, "triangles": 10, "vertices": 8},
    # ASE files carry no signature: a file without any known line is a scene without objects.
    "bad/empty.ase": {"meshObjects": 0, "faces": 0},
    # UTF-16 text with its byte-order mark reads as the single-byte original does.
    "bad/ThreeCubesGreen_UTF16LE.ASE": {"meshObjects": 3, "faces": 36, "triangles": 36, "vertices": 24},
}


def read_rows(folder):
    with open(os.path.join(folder, "expected.tsv"), encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:] if line.strip()]


def box(text):
    return [float(v) for v in text.split()] if text and text != "-" else None


def file_counts(row):
    counts = {}
    for item in row.get("file_counts", "").split(";"):
        key, _, value = item.partition("=")
        counts[key] = value
    return counts


def check_figures(row, report, errors):
    path = row["path"]
    if row["format"] == "MD2":
        # The frames as declared. Our animations drop one or two trailing frame digits (pain101 gives
        # pain1, so pain1, pain2, pain3 stay apart); the file's groups drop every trailing digit, so
        # our names without their digits must make the file's groups.
        counts = file_counts(row)
        if "frames" in counts and int(counts["frames"]) != report["frames"]:
            errors.append(f"{path}: frames {report['frames']}, expected {counts['frames']}")
        groups = {a["name"].rstrip("0123456789").lower() for a in report["animationList"]}
        if "anim_groups" in counts and int(counts["anim_groups"]) != len(groups):
            errors.append(f"{path}: animation groups {len(groups)}, expected {counts['anim_groups']}")
    for key in ("faces", "triangles"):
        want = row["triangles" if key == "faces" and row["format"] in FACES_AS_TRIANGLES else key]
        if want != "-" and int(want) != report[key]:
            errors.append(f"{path}: {key} {report[key]}, expected {want}")
    lo, hi = box(row.get("file_bbox_min")), box(row.get("file_bbox_max"))
    if lo is None or report["bboxMin"] is None:
        return
    turn = AXIS_TURNS.get(row["format"], lambda p: p)
    lo, hi = turn(lo), turn(hi)
    lo, hi = [min(a, b) for a, b in zip(lo, hi)], [max(a, b) for a, b in zip(lo, hi)]
    tolerance = 1e-4 * max(max(h - l for l, h in zip(lo, hi)), 1e-30)
    for name, want, got in (("min", lo, report["bboxMin"]), ("max", hi, report["bboxMax"])):
        if any(abs(w - g) > tolerance for w, g in zip(want, got)):
            errors.append(f"{path}: bounds {name} {got}, expected {want}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    kvmesh, folder = sys.argv[1], sys.argv[2]
    formats = subprocess.run([kvmesh, "--formats"], capture_output=True, text=True, check=True).stdout
    extensions = {line.split("\t")[0] for line in formats.splitlines() if line}
    errors, checked, skipped = [], 0, []
    for row in read_rows(folder):
        path = row["path"]
        extension = os.path.splitext(path)[1][1:].lower()
        if extension not in extensions:
            skipped.append(path)
            continue
        checked += 1
        run = subprocess.run([kvmesh, os.path.join(folder, path)], capture_output=True, text=True, errors="replace")
        bad = path.startswith("bad/") and path not in DOCUMENTED_RESULTS
        if bad:
            if run.returncode != 1 or os.path.basename(path) not in run.stderr:
                errors.append(f"{path}: not refused with a message naming it (status {run.returncode}: {run.stderr.strip()})")
            continue
        if run.returncode != 0:
            errors.append(f"{path}: {run.stderr.strip()}")
            continue
        report = json.loads(run.stdout)
        if path in DOCUMENTED_RESULTS:
            for key, want in DOCUMENTED_RESULTS[path].items():
                if report[key] != want:
                    errors.append(f"{path}: {key} {report[key]}, documented {want}")
        else:
            check_figures(row, report, errors)
    for path in skipped:
        print(f"skipped {path} (no reader)")
    for error in errors:
        print(f"MISMATCH {error}")
    print(f"{checked} checked, {len(skipped)} skipped, {len(errors)} mismatches")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
