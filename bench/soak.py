#!/usr/bin/env python3
"""Soak: kavrel-score against damaged videos, judged by an independent decode.

Makes small clean videos in several codecs and containers, damages copies of
them (seeded: single bytes changed, runs of bytes zeroed or cut out of the
middle, an AVI chunk's size grown or a frame chunk written twice, an MP4's
sample table shortened, one bit of a header field that times or sizes the
frames, a byte of the first frames, the file cut), records each with
kavrel-score with --jobs 1, 2 and 3, and judges every result:
- every --jobs writes the same movement index file;
- a mutant whose frames are all intact (a header bit, a chunk written twice)
  is refused or not ok, or gives the clean video's movement index file;
- a result that says `ok` has every sample on a frame of its own in FFmpeg's
  own decode of the same file;
- whatever the status, a measured sample where that decode shows the clean
  video's frames (at the sample and 0.1 s before it) has the clean
  recording's movement index.
Anything else breaks a promise, and is listed. Measured samples on frames
that FFmpeg's decode shows changed (damage no checksum tells) are counted.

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
    ("h264_ts", "ts", ["-c:v", "libx264", "-crf", "12", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p"]),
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


def record(tool, video, out, jobs=1):
    r = run([tool, "record", "--jobs", str(jobs)] + WINDOW + ["--out", out, video])
    rows = [l for l in r.stdout.splitlines()[1:] if l]
    status = rows[0].split(",")[4] if rows else "no row"
    return status


def avi_chunks(data):
    """Where each video chunk ("00dc") of an AVI starts, in order."""
    at, chunks = data.find(b"movi") + 4, []
    while 4 < at and at + 8 <= len(data) and data[at:at + 4] != b"idx1":
        size = int.from_bytes(data[at + 4:at + 8], "little")
        if data[at:at + 4] == b"00dc":
            chunks.append(at)
        at += 8 + size + (size & 1)
    return chunks


def header_fields(data, ext):
    """(offset, bytes) of the header fields that time or size the frames, for single-bit flips."""
    fields = []
    if ext == "avi":
        strh = data.find(b"strh")
        if strh > 0 and data[strh + 8:strh + 12] == b"vids":
            fields += [(strh + 8 + 20, 4), (strh + 8 + 24, 4), (strh + 8 + 28, 4), (strh + 8 + 32, 4)]
        if data[24:28] == b"avih":
            fields += [(32, 4), (48, 4)]
    elif ext == "mp4":
        for box, at in ((b"mvhd", 12), (b"mvhd", 16), (b"mdhd", 12), (b"mdhd", 16), (b"tkhd", 20)):
            i = data.find(box)
            if i > 0 and data[i + 4] == 0:
                fields.append((i + 4 + at, 4))
    elif ext == "mkv":
        for element, sizes in ((b"\x2a\xd7\xb1", (3, 4)), (b"\xb0", (1, 2)), (b"\xba", (1, 2)), (b"\x44\x89", (4, 8))):
            for size in sizes:
                i = data.find(element + bytes([0x80 | size]))
                if i > 0:
                    fields.append((i + len(element) + 1, size))
                    break
    elif ext == "wmv":
        props = data.find(bytes.fromhex("a1dcab8c47a9cf118ee400c00c205365"))
        if props > 0:
            fields += [(props + 24 + 16 + 8 + 8 + 8, 8), (props + 24 + 16 + 8 + 8 + 8 + 16, 8)]
    return fields


def damage(rng, data, kind, ext=""):
    data = bytearray(data)
    if kind == "header":  # one bit of a field that times or sizes the frames
        at, size = rng.choice(header_fields(data, ext))
        data[at + rng.randrange(size)] ^= 1 << rng.randrange(8)
    elif kind == "twice":  # an AVI frame chunk written again right after itself (a recorder's retry)
        chunks = avi_chunks(data)
        k = rng.randrange(len(chunks) // 10, len(chunks) - 1)
        chunk = data[chunks[k]:chunks[k + 1]]
        data[chunks[k + 1]:chunks[k + 1]] = chunk
        for at in (4, data.find(b"movi") - 4):  # the RIFF and movi sizes grown with it
            data[at:at + 4] = (int.from_bytes(data[at:at + 4], "little") + len(chunk)).to_bytes(4, "little")
    elif kind == "early":  # a byte of the first frames
        at = rng.randrange(len(data) // 50, len(data) // 10)
        data[at] = (data[at] + rng.randrange(1, 256)) % 256
    elif kind == "grow":  # an AVI chunk's size field grown over the chunks after it
        chunks = avi_chunks(data)
        at = chunks[rng.randrange(len(chunks) // 10, len(chunks))]
        data[at + 5] = (data[at + 5] + rng.randrange(1, 64)) % 256
    elif kind == "stts":  # an MP4's sample table counting half its frames
        at = data.find(b"stts")
        count = int.from_bytes(data[at + 12:at + 16], "big")
        data[at + 12:at + 16] = (count // 2).to_bytes(4, "big")
    elif kind == "chunks":  # a run of frames zeroed, the rest of the file as it was
        at, n = rng.randrange(len(data) // 10, len(data)), rng.randrange(10000, 40000)
        data[at:at + n] = bytes(min(n, len(data) - at))
    elif kind == "cutout":  # bytes cut out of the middle
        at = rng.randrange(len(data) // 10, len(data) * 9 // 10)
        del data[at:at + rng.randrange(100, 20000)]
    elif kind == "byte":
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

    counts = {"mutants": 0, "ok": 0, "not ok": 0, "samples judged": 0, "samples not judged": 0,
              "measured on changed frames": 0}
    broken = []
    changed = {}  # codec: measured samples on frames FFmpeg's decode shows changed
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
            kinds = ["byte", "byte", "bytes", "zeros", "chunks", "cutout", "cut", "early"]
            kinds += ["grow", "twice"] if ext == "avi" else ["stts"] if ext == "mp4" else []
            if header_fields(data, ext):
                kinds += ["header"]
            clean_mi = open(os.path.join(out, os.path.basename(clean) + "_MI.txt"), "rb").read()
            for k in range(a.per_codec):
                kind = rng.choice(kinds)
                video = os.path.join(work, f"m{k}_{name}.{ext}")
                with open(video, "wb") as f:
                    f.write(damage(rng, data, kind, ext))
                outs = [os.path.join(work, f"out{jobs}_{name}_{k}") for jobs in (1, 2, 3)]
                for o in outs:
                    os.makedirs(o)
                counts["mutants"] += 1
                status = record(tool, video, outs[0])
                for jobs, o in ((2, outs[1]), (3, outs[2])):
                    record(tool, video, o, jobs=jobs)
                mi_files = [os.path.join(o, os.path.basename(video) + "_MI.txt") for o in outs]
                mi_file = mi_files[0]
                label = f"{name} #{k} ({kind}, {status})"
                written = [open(f, "rb").read() if os.path.exists(f) else None for f in mi_files]
                if written[1:] != written[:1] * 2:
                    broken.append(f"{label}: --jobs 1, 2 and 3 write different files")
                    keep(video)
                # Every frame is intact: a result is not ok, or it is the clean video's.
                if kind in ("header", "twice") and (status == "ok" or status.startswith("circle misses")) and \
                        written[0] != clean_mi:
                    broken.append(f"{label}: intact frames, and a result other than the clean video's")
                    keep(video)
                counts["ok" if status == "ok" else "not ok"] += 1
                if not os.path.exists(mi_file):
                    continue
                frames = frames_of(video)
                samples = samples_of(mi_file)
                for i, (t, mi) in enumerate(samples):
                    here, own = shown_at(frames, t)
                    before, own_before = shown_at(frames, t - 0.1)
                    # The first sample's frame before it is the one 0.1 s before the window, fetched as well.
                    if status == "ok" and (here is None or not own or before is None or not own_before or before == here):
                        broken.append(f"{label}: sample {i} at {t:.1f} s has no frame of its own")
                        keep(video)
                        break
                    if mi == "nan" or here is None or before is None:
                        continue
                    c_here, _ = shown_at(clean_frames, t)
                    c_before, _ = shown_at(clean_frames, t - 0.1)
                    same = frames[here][1] == clean_frames[c_here][1] and frames[before][1] == clean_frames[c_before][1]
                    if not same:
                        counts["samples not judged"] += 1
                        counts["measured on changed frames"] += 1
                        changed[name] = changed.get(name, 0) + 1
                        continue
                    counts["samples judged"] += 1
                    if mi != clean_samples[i][1]:
                        broken.append(f"{label}: sample {i} reads {mi}, the decode's {clean_samples[i][1]}")
                        keep(video)
                        break
                for o in outs:
                    shutil.rmtree(o)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(", ".join(f"{k}: {v}" for k, v in counts.items()))
    print("measured on changed frames, by codec: " + (", ".join(f"{k} {v}" for k, v in changed.items()) or "none"))
    print(f"results that break a promise: {len(broken)}")
    for b in broken:
        print("  " + b)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
