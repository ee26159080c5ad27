#!/usr/bin/env python3
"""Grows the worst shapes of the model readers and weighs each load against its file's size.

Each shape is a model file whose work or memory could grow faster than its bytes (a chain of
parent bones, vertices sharing weights, thousands of materials, polygons on one point...). The
script writes every shape at 1x, 2x and 4x its base size, loads each with kvmesh (the release
build's, by default), and prints per load the seconds, the peak memory, both per byte of the
file, and the growth of time and memory from 1x to 4x: a reader linear in its file grows about
4x; one that grows 8x or more is flagged. A load that ends in a signal is flagged as a crash;
one refused with a message shows the message.

    fuzz/size_shapes.py [--kvmesh PATH] [--scale N] [--timeout S] [--memory-gb G] [SHAPE...]

SHAPE picks shapes by name (a prefix matches); --list names them all. --scale multiplies every
base size (0.25 for a quick look). Each load runs with the time-out (seconds) and an address-space
limit (GB), so that a runaway shape stops instead of starving the machine.
"""
import argparse
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---- MD5 (text)

def md5_header(joints, meshes):
    return f'MD5Version 10\ncommandline ""\n\nnumJoints {joints}\nnumMeshes {meshes}\n\n'


def md5_joints(n, chain):
    lines = [f'\t"j{i}"\t{(i - 1) if chain else -1} ( 0 {i % 7} 0 ) ( 0 0 0 )\n' for i in range(n)]
    return 'joints {\n' + ''.join(lines) + '}\n'


def md5_triangle_mesh():
    return ('mesh {\n\tshader "skin"\n\tnumverts 3\n\tvert 0 ( 0 0 ) 0 1\n\tvert 1 ( 1 0 ) 1 1\n'
            '\tvert 2 ( 0 1 ) 2 1\n\tnumtris 1\n\ttri 0 0 1 2\n\tnumweights 3\n'
            '\tweight 0 0 1 ( 0 0 0 )\n\tweight 1 0 1 ( 1 0 0 )\n\tweight 2 0 1 ( 0 1 0 )\n}\n')


def md5_joint_chain(n):
    return md5_header(n, 1) + md5_joints(n, True) + md5_triangle_mesh()


def md5_flat_joints(n):
    return md5_header(n, 1) + md5_joints(n, False) + md5_triangle_mesh()


def md5_meshes(n):
    mesh = 'mesh {\n\tnumverts 0\n\tnumtris 0\n\tnumweights 0\n}\n'
    return md5_header(1, n) + md5_joints(1, False) + mesh * n


def md5_shared_weights(n):
    """n vertices that all take the same n weights."""
    verts = ''.join(f'\tvert {i} ( 0 0 ) 0 {n}\n' for i in range(n))
    weights = ''.join(f'\tweight {i} 0 {1 / n:.6f} ( {i % 5} 0 0 )\n' for i in range(n))
    tris = ''.join(f'\ttri {t} {3 * t} {3 * t + 1} {3 * t + 2}\n' for t in range(n // 3))
    return (md5_header(1, 1) + md5_joints(1, False) + f'mesh {{\n\tnumverts {n}\n{verts}\tnumtris {n // 3}\n{tris}'
            f'\tnumweights {n}\n{weights}}}\n')


def md5_plain(n):
    """n separate triangles, each vertex of one weight: the ordinary shape."""
    verts = ''.join(f'\tvert {i} ( 0 0 ) {i} 1\n' for i in range(3 * n))
    tris = ''.join(f'\ttri {t} {3 * t} {3 * t + 1} {3 * t + 2}\n' for t in range(n))
    weights = ''.join(f'\tweight {i} 0 1 ( {i % 5} {i % 3} 0 )\n' for i in range(3 * n))
    return (md5_header(1, 1) + md5_joints(1, False) + f'mesh {{\n\tnumverts {3 * n}\n{verts}\tnumtris {n}\n{tris}'
            f'\tnumweights {3 * n}\n{weights}}}\n')


# ---- SMD (text)

def smd(nodes, frame_lines, triangles):
    return ('version 1\nnodes\n' + nodes + 'end\nskeleton\ntime 0\n' + frame_lines + 'end\ntriangles\n' + triangles + 'end\n')


SMD_CORNER = '0 0 0 0 0 0 1 0 0\n'


def smd_node_chain(n):
    nodes = ''.join(f'{i} "b{i}" {i - 1}\n' for i in range(n))
    return smd(nodes, '0 0 0 0 0 0 0\n', 'm\n' + SMD_CORNER * 3)


def smd_bone_slots(n):
    """Three corners naming n bone links each, beside n/4 plain triangles."""
    links = f'{n} ' + ' '.join('0 0.5' for _ in range(n))
    wide = ''.join(f'0 {k} 0 0 0 0 1 0 0 {links}\n' for k in range(3))
    plain = ''.join(f'm\n0 {t} 0 0 0 0 1 0 0\n0 {t} 1 0 0 0 1 0 0\n0 {t} 0 1 0 0 1 0 0\n' for t in range(n // 4))
    return smd('0 "root" -1\n', '0 0 0 0 0 0 0\n', 'm\n' + wide + plain)


def smd_materials(n):
    return smd('0 "root" -1\n', '0 0 0 0 0 0 0\n', ''.join(f'm{i}\n' + SMD_CORNER * 3 for i in range(n)))


def smd_plain(n):
    tris = ''.join(f'skin\n0 {t} 0 0 0 0 1 0 0\n0 {t} 1 0 0 0 1 1 0\n0 {t} 0 1 0 0 1 0 1\n' for t in range(n))
    return smd('0 "root" -1\n', '0 0 0 0 0 0 0\n', tris)


# ---- MS3D (binary, little-endian)

def ms3d_joints(n, chain):
    out = [b'MS3D000000', struct.pack('<i', 4)]
    out.append(struct.pack('<H', 1) + struct.pack('<B3fbB', 0, 0, 0, 0, 0, 0))  # one vertex, bone 0
    out.append(struct.pack('<H', 0))  # triangles
    out.append(struct.pack('<H', 0))  # groups
    out.append(struct.pack('<H', 0))  # materials
    out.append(struct.pack('<ffi', 24, 0, 1))
    out.append(struct.pack('<H', n))
    for i in range(n):
        name = f'j{i}'.encode().ljust(32, b'\0')
        parent = (f'j{i - 1}'.encode() if chain and i > 0 else b'').ljust(32, b'\0')
        out.append(struct.pack('<B', 0) + name + parent + struct.pack('<6f', 0, 0, 0, 0, 1, 0) + struct.pack('<HH', 0, 0))
    return b''.join(out)


# ---- Ghoul2 GLA (binary, little-endian)

def gla(n, chain):
    entry = 64 + 4 + 4 + 48 + 48 + 4
    end = 100 + 4 * n + entry * n
    out = [b'2LGA', struct.pack('<i', 6), b'skeleton'.ljust(64, b'\0'), struct.pack('<f', 1),
           struct.pack('<6i', 0, end, n, end, 100 + 4 * n, end)]
    out.append(b''.join(struct.pack('<i', entry * i) for i in range(n)))
    identity = struct.pack('<12f', 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0)
    for i in range(n):
        parent = i - 1 if chain else -1
        out.append(f'b{i}'.encode().ljust(64, b'\0') + struct.pack('<ii', 0, parent) + identity + identity + struct.pack('<i', 0))
    return b''.join(out)


# ---- LWO2 (binary, big-endian IFF)

def lwo_fan(n):
    """n triangles that all share point 0 (the tip of a cone)."""
    def chunk(tag, body):
        return tag + struct.pack('>I', len(body)) + body + (b'\0' if len(body) % 2 else b'')

    def vx(i):
        return struct.pack('>H', i) if i < 0xFF00 else struct.pack('>I', 0xFF000000 | i)

    points = b''.join(struct.pack('>3f', float(i % 97), float(i // 97), 1.0) for i in range(n + 1))
    faces = b'FACE' + b''.join(struct.pack('>H', 3) + vx(0) + vx(i + 1) + vx((i + 1) % n + 1) for i in range(n))
    body = (b'LWO2' + chunk(b'TAGS', b'Skin\0\0') + chunk(b'LAYR', struct.pack('>HH3f', 0, 0, 0, 0, 0) + b'\0\0') +
            chunk(b'PNTS', points) + chunk(b'POLS', faces) + chunk(b'SURF', b'Skin\0\0' + b'\0\0' + b'SMAN' + struct.pack('>Hf', 4, 1.2)))
    return b'FORM' + struct.pack('>I', len(body)) + body


# ---- VRML 1.0 and OBJ (text)

def vrml_materials(n):
    shapes = ''.join(f'Material {{ diffuseColor {i % 10 / 10} {i // 10 % 10 / 10} {i // 100 % 10 / 10} }}\n'
                     f'IndexedFaceSet {{ coordIndex [ 0, 1, 2 ] }}\n' for i in range(n))
    return '#VRML V1.0 ascii\nSeparator {\nCoordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n' + shapes + '}\n'


def vrml_shared_point(n):
    """n triangles that all name point 0."""
    k = 100
    points = ', '.join(f'{i % 10} {i // 10} 0' for i in range(k + 2))
    faces = ' '.join(f'0 {1 + i % k} {2 + i % k} -1' for i in range(n))
    return (f'#VRML V1.0 ascii\nSeparator {{\nCoordinate3 {{ point [ 0 0 1, {points} ] }}\n'
            f'IndexedFaceSet {{ coordIndex [ {faces} ] }}\n}}\n')


def vrml_face_sets(n):
    """n face sets of one triangle on points of their own, each after a material of its own."""
    points = ', '.join(f'{i % 97} {i // 97} {i % 5}' for i in range(3 * n))
    sets = ''.join(f'Material {{ diffuseColor {i % 10 / 10} 0.5 0.5 }}\n'
                   f'IndexedFaceSet {{ coordIndex [ {3 * i}, {3 * i + 1}, {3 * i + 2}, -1 ] }}\n' for i in range(n))
    return f'#VRML V1.0 ascii\nSeparator {{\nCoordinate3 {{ point [ {points} ] }}\n' + sets + '}\n'


def vrml_plain(n):
    """One face set of n triangles on points of their own."""
    points = ', '.join(f'{i % 97} {i // 97} {i % 5}' for i in range(3 * n))
    faces = ', '.join(f'{3 * i}, {3 * i + 1}, {3 * i + 2}, -1' for i in range(n))
    return (f'#VRML V1.0 ascii\nSeparator {{\nMaterial {{ diffuseColor 1 0 0 }}\nCoordinate3 {{ point [ {points} ] }}\n'
            f'IndexedFaceSet {{ coordIndex [ {faces} ] }}\n}}\n')


def obj_groups(n):
    return 'v 0 0 0\nv 1 0 0\nv 0 1 0\n' + ''.join(f'g g{i}\nf 1 2 3\n' for i in range(n))


# Name, extension, writer, base size (the figure the writer takes at 1x).
SHAPES = [
    ('md5-joint-chain', 'md5mesh', md5_joint_chain, 20000),
    ('md5-flat-joints', 'md5mesh', md5_flat_joints, 10000),
    ('md5-meshes', 'md5mesh', md5_meshes, 25000),
    ('md5-shared-weights', 'md5mesh', md5_shared_weights, 4000),
    ('md5-plain', 'md5mesh', md5_plain, 20000),
    ('ms3d-joint-chain', 'ms3d', lambda n: ms3d_joints(n, True), 15000),
    ('ms3d-flat-joints', 'ms3d', lambda n: ms3d_joints(n, False), 15000),
    ('smd-node-chain', 'smd', smd_node_chain, 20000),
    ('smd-bone-slots', 'smd', smd_bone_slots, 1000),
    ('smd-materials', 'smd', smd_materials, 50000),
    ('smd-plain', 'smd', smd_plain, 50000),
    ('gla-bone-chain', 'gla', lambda n: gla(n, True), 30000),
    ('gla-flat-bones', 'gla', lambda n: gla(n, False), 30000),
    ('lwo-fan', 'lwo', lwo_fan, 20000),
    ('vrml-materials', 'wrl', vrml_materials, 50000),
    ('vrml-face-sets', 'wrl', vrml_face_sets, 20000),
    ('vrml-shared-point', 'wrl', vrml_shared_point, 250000),
    ('vrml-plain', 'wrl', vrml_plain, 50000),
    ('obj-groups', 'obj', obj_groups, 50000),
]


def load(kvmesh, path, timeout, memory_gb):
    """(seconds, peak bytes, status) of one kvmesh run."""
    # /usr/bin/time measures the peak: a child of this script starts at the script's own size.
    # prlimit sets the memory limit and becomes kvmesh.
    limit = f'--as={int(memory_gb * (1 << 30))}'
    with tempfile.NamedTemporaryFile() as peak_file, tempfile.TemporaryFile() as err:
        start = time.monotonic()
        proc = subprocess.Popen(['/usr/bin/time', '-f', '%M', '-o', peak_file.name, 'prlimit', limit, kvmesh, path],
                                stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
        try:
            proc.wait(timeout=timeout)
            timed_out = False
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            timed_out = True
        seconds = time.monotonic() - start
        err.seek(0)
        message = err.read().decode(errors='replace').strip().splitlines()
        # time writes "Command terminated by signal N" (or "exited with ...") above the figure.
        timed = open(peak_file.name).read().strip().splitlines()
    peak = int(timed[-1]) * 1024 if timed and timed[-1].isdigit() else 0
    if timed_out:
        return seconds, peak, f'TIMEOUT after {timeout:g} s'
    if timed and timed[0].startswith('Command terminated by signal'):
        return seconds, peak, 'CRASH: ' + timed[0]
    if proc.returncode != 0:
        return seconds, peak, 'refused: ' + (message[-1] if message else f'exit {proc.returncode}')
    return seconds, peak, 'ok'


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--kvmesh', default=os.path.join(ROOT, 'build/release/tools/kvmesh/kvmesh'))
    parser.add_argument('--scale', type=float, default=1.0)
    parser.add_argument('--timeout', type=float, default=60)
    parser.add_argument('--memory-gb', type=float, default=4)
    parser.add_argument('--list', action='store_true')
    parser.add_argument('--keep', metavar='DIR', help='write the files into DIR and keep them')
    parser.add_argument('shapes', nargs='*')
    args = parser.parse_args()
    if args.list:
        for name, ext, _, base in SHAPES:
            print(f'{name:20} .{ext:8} base {base}')
        return 0
    chosen = [s for s in SHAPES if not args.shapes or any(s[0].startswith(p) for p in args.shapes)]
    if not chosen:
        parser.error('no shape matches ' + ' '.join(args.shapes))
    if not os.access(args.kvmesh, os.X_OK):
        parser.error(f'{args.kvmesh} is not there: build it with scripts/build release')
    folder = args.keep or tempfile.mkdtemp(prefix='size_shapes.')
    os.makedirs(folder, exist_ok=True)
    print(f'{"shape":20} {"x":>2} {"bytes":>10} {"seconds":>8} {"peak MB":>8} {"us/KB":>8} {"peak/byte":>9}  status')
    flagged = 0
    for name, ext, write, base in chosen:
        paths = []
        for factor in (1, 2, 4):
            data = write(max(1, int(base * args.scale * factor)))
            paths.append((factor, os.path.join(folder, f'{name}-{factor}x.{ext}'), len(data)))
            with open(paths[-1][1], 'wb') as f:
                f.write(data.encode() if isinstance(data, str) else data)
        # A game folder's listing is kept once the folder is two seconds old (as a game's are):
        # a load right after the writes would read the listing again at every file it looks for.
        time.sleep(2.1)
        rows = []
        for factor, path, size in paths:
            seconds, peak, status = load(args.kvmesh, path, args.timeout, args.memory_gb)
            rows.append((size, seconds, peak, status))
            print(f'{name:20} {factor:>2} {size:>10} {seconds:>8.2f} {peak / 2**20:>8.1f} {seconds * 1e6 / (size / 1024):>8.1f}'
                  f' {peak / size:>9.1f}  {status}', flush=True)
        # Removed once all are read: a removal changes the folder, and the next loads would list it
        # again at every file they look for.
        if not args.keep:
            for _, path, _ in paths:
                os.remove(path)
        (size1, time1, peak1, _), (size4, time4, peak4, _) = rows[0], rows[2]
        time_growth, peak_growth = time4 / max(time1, 1e-3), peak4 / max(peak1, 1)
        bad = [r[3] for r in rows if r[3].startswith(('CRASH', 'TIMEOUT'))]
        verdict = 'CRASH' if any(b.startswith('CRASH') for b in bad) else 'TIMEOUT' if bad else (
            'SUPERLINEAR' if time_growth >= 8 and time4 > 0.5 or peak_growth >= 8 else 'linear')
        flagged += verdict != 'linear'
        print(f'{name:20} 1x->4x: bytes x{size4 / size1:.1f}, time x{time_growth:.1f}, peak x{peak_growth:.1f}  {verdict}', flush=True)
    if not args.keep:
        os.rmdir(folder)
    return 1 if flagged else 0


if __name__ == '__main__':
    sys.exit(main())
