#!/usr/bin/env bash
# Makes the picture fixtures of the installer window tests (ImageMagick and Python).
set -euo pipefail
cd "$(dirname "$0")"
quadrants=(-size 500x400 xc:'#ff0000' xc:'#00ff00' +append '(' -size 500x400 xc:'#0000ff' xc:'#ffff00' +append ')' -append)
convert -size 320x200 xc:'#ff0000' -type Palette BMP3:small.bmp
convert "${quadrants[@]}" -type Palette -compress RLE BMP3:quadrants.bmp
convert "${quadrants[@]}" -quality 92 quadrants.jpg
convert "${quadrants[@]}" -quality 92 -interlace JPEG progressive.jpg
convert -size 320x200 xc:'#ff0000' -colorspace CMYK -quality 95 cmyk.jpg
convert -size 320x200 xc:'#808080' -colorspace Gray -quality 95 grey.jpg
convert -size 16x16 xc:'#ff0000' -size 48x48 xc:'#0000ff' icon.ico
python3 - <<'PY'
import struct
from pathlib import Path
def cut(src, dst, n): Path(dst).write_bytes(Path(src).read_bytes()[:n])
jpg = Path("quadrants.jpg").read_bytes()
cut("quadrants.jpg", "truncated.jpg", len(jpg) // 3)
# A start-of-image marker followed by noise.
Path("damaged.jpg").write_bytes(b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(7, 200)) * 3)
# A progressive file whose frame header claims 65500 x 65500 pixels.
prog = bytearray(Path("progressive.jpg").read_bytes())
sof = prog.index(b"\xff\xc2")
prog[sof + 5:sof + 9] = struct.pack(">HH", 65500, 65500)
Path("huge.jpg").write_bytes(bytes(prog))
bmp = Path("small.bmp").read_bytes()
cut("small.bmp", "truncated.bmp", 1000)
Path("damaged.bmp").write_bytes(b"BM" + b"\x7f" * 60)
big = bytearray(bmp)
big[18:26] = struct.pack("<ii", 70000, 70000)
Path("huge.bmp").write_bytes(bytes(big))
ico = Path("icon.ico").read_bytes()
cut("icon.ico", "truncated.ico", 60)
# One directory entry pointing far beyond the end of the file.
Path("damaged.ico").write_bytes(struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, 4096, 0x10000))
PY
python3 make_metafiles.py .
