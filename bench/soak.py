#!/usr/bin/env python3
"""Soak: kavrel-score against damaged videos, judged by an independent decode.

Makes small clean videos in several codecs and containers, damages copies of
them (seeded: single bytes changed, a packet zeroed, the file cut), records
each with kavrel-score and judges every result that says `ok`: each sample
must lie on a frame of its own in FFmpeg's own decode of the same file, and
where that decode shows the clean video's frames at the sample and 0.1 s
before it, the sample's movement index must be the clean recording's.
Anything else is an `ok` that breaks its promise, and is listed.

    python3 bench/soak.py [--build build] [--seed 1] [--per-codec 40] [--keep DIR]

Bounded (per-codec count) and seeded: the same seed damages the same bytes.
Not run by CI; the note of a change that touches frame access gives its counts.
"""
import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

CODECS = [
    ("mpeg4_avi", "avi", ["-c:v", "mpeg4", "-q:v", "2", "-g", "25"]),
    ("wmv2_asf", "wmv", ["-c:v", "wmv2", "-q:v", "2", "-g", "25"]),
    ("h264_mp4", "mp4", ["-c:v", "libx264", "-crf", "12", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p"]),
    ("ffv1_mkv", "mkv", ["-c:v", "ffv1"]),
    ("mjpeg_avi", "avi", ["-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"]),
    ("mpeg4_ts", "ts", ["-c:v", "mpeg4", "-q:v", "2", "-g", "25"]),
]
FPS = 25
WINDOW = ["--start", "1", "--skip", "0", "--span", "15", "--x0", "0", "--y0", "0", "--r", "20"]


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def frames_of(path):
    """FFmpeg's own decode: (time from the first frame, md5) of every frame, in order."""
    r = subprocess.run(["ffmpeg", "-v", "quiet", "-copyts", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
                        "-f", "framemd5", "-"], capture_output=True, text=True)
    tb, frames = None, []
    for line in r.stdout.splitlines():
        if line.startswith("#tb 0:"):
            num, den = line.split(":")[1].strip().split("/")
            tb = int(num) / int(den)
        elif line and not line.startswith("#"):
            f = [x.strip() for x in line.split(",")]
            frames.append((int(f[1]) * tb, f[5]))
    if not frames:
        return []
    first = frames[0][0]
    return [(t - first, md5) for t, md5 in frames]


def shown_at(frames, t):
    """The frame on show at t: the last one at or before it, and whether it is still meant to be (one frame's length)."""
    best = None
    for i, (pts, _) in enumerate(frames):
        if pts <= t + 1e-6:
            best = i
        else:
            break
    if best is None:
        return None, False
    return best, t < frames[best][0] + 1.0 / FPS - 1e-6 or best == len(frames) - 1


def samples_of(mi_file):
    out = []
    with open(mi_file, encoding="latin-1") as f:
        next(f)
        for line in f:
            i, rt, vt, mi = line.split()
            out.append((float(vt), mi))
    return out


def record(tool, video, out):
    r = run([tool, "record", "--jobs", "1"] + WINDOW + ["--out", out, video])
    rows = [l for l in r.stdout.splitlines()[1:] if l]
    status = rows[0].split(",")[4] if rows else "no row"
    return status


def damage(rng, data, kind):
    data = bytearray(data)
    if kind == "byte":
        at = rng.randrange(len(data) // 20, len(data))
        data[at] = (data[at] + rng.randrange(1, 256)) % 256
    elif kind == "bytes":
        for _ in range(4):
            at = rng.randrange(len(data) // 20, len(data))
            data[at] = rng.randrange(256)
    elif kind == "zeros":
        at, n = rng.randrange(len(data) // 20, len(data)), rng.randrange(16, 2048)
        data[at:at + n] = bytes(min(n, len(data) - at))
    else:  # cut
        data = data[: rng.randrange(len(data) // 2, len(data))]
    return bytes(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--per-codec", type=int, default=40)
    ap.add_argument("--keep", help="a folder to copy the videos of broken promises into, to look at")
    a = ap.parse_args()
    tool = os.path.abspath(os.path.join(a.build, "cli", "kavrel-score"))
    rng = random.Random(a.seed)
    work = tempfile.mkdtemp(prefix="kavrel-soak-")
    def keep(video):
        if a.keep:
            os.makedirs(a.keep, exist_ok=True)
            shutil.copy(video, a.keep)

    counts = {"mutants": 0, "ok": 0, "not ok": 0, "samples judged": 0, "samples not judged": 0}
    broken = []
    try:
        for name, ext, options in CODECS:
            clean = os.path.join(work, f"clean_{name}.{ext}")
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size=64x48:rate={FPS}",
                            "-frames:v", "500"] + options + [clean], check=True)
            out = os.path.join(work, "clean_out")
            os.makedirs(out, exist_ok=True)
            if record(tool, clean, out) != "ok":
                broken.append(f"{name}: the clean video is not ok")
                continue
            clean_samples = samples_of(os.path.join(out, os.path.basename(clean) + "_MI.txt"))
            clean_frames = frames_of(clean)
            data = open(clean, "rb").read()
            for k in range(a.per_codec):
                kind = rng.choice(["byte", "byte", "bytes", "zeros", "cut"])
                video = os.path.join(work, f"m{k}_{name}.{ext}")
                with open(video, "wb") as f:
                    f.write(damage(rng, data, kind))
                mout = os.path.join(work, f"out_{name}_{k}")
                os.makedirs(mout)
                counts["mutants"] += 1
                status = record(tool, video, mout)
                if status != "ok":
                    counts["not ok"] += 1
                    continue
                counts["ok"] += 1
                frames = frames_of(video)
                samples = samples_of(os.path.join(mout, os.path.basename(video) + "_MI.txt"))
                for i, (t, mi) in enumerate(samples):
                    here, own = shown_at(frames, t)
                    before, own_before = shown_at(frames, t - 0.1)
                    # The first sample's frame before it is the one 0.1 s before the window, fetched as well.
                    if here is None or not own or before is None or not own_before or before == here:
                        broken.append(f"{name} #{k} ({kind}): ok, but sample {i} at {t:.1f} s has no frame of its own")
                        keep(video)
                        break
                    c_here, _ = shown_at(clean_frames, t)
                    c_before, _ = shown_at(clean_frames, t - 0.1)
                    same = frames[here][1] == clean_frames[c_here][1] and frames[before][1] == clean_frames[c_before][1]
                    if not same:
                        counts["samples not judged"] += 1
                        continue
                    counts["samples judged"] += 1
                    if mi != clean_samples[i][1]:
                        broken.append(f"{name} #{k} ({kind}): ok, but sample {i} reads {mi}, the decode's {clean_samples[i][1]}")
                        keep(video)
                        break
                shutil.rmtree(mout)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(", ".join(f"{k}: {v}" for k, v in counts.items()))
    print(f"ok results that break their promise: {len(broken)}")
    for b in broken:
        print("  " + b)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
