#!/usr/bin/env bash
# Makes the archives the dvzip tests read, in OUT: well-formed ones written by
# Debian's zip and 7z from trees made here, and damaged or hostile ones derived
# from them with Python. Beside each well-formed archive X.zip, X.names lists
# its entry names in directory order (hex of the stored bytes), as Python's
# zipfile reads them: an independent opinion of what the archive holds.
# A finished run leaves a stamp naming this script's checksum; a later run with
# the same script keeps what is there.
#   make-fixtures.sh OUT [ZIP] [7Z]
set -euo pipefail
out=$1; zip=${2:-zip}; sevenz=${3:-7z}
export LC_ALL=C.UTF-8 TZ=UTC
stamp=$(sha256sum "$0" | cut -d' ' -f1)
if [ "$(cat "$out/.made-by" 2>/dev/null)" = "$stamp" ]; then
  echo "fixtures in $out are up to date"
  exit 0
fi
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# A tree with nested and empty folders, an empty file, compressible and
# incompressible data.
mkdir -p tree/docs/deep/deeper tree/data tree/empty-folder
printf 'hello\n' >tree/readme.txt
: >tree/docs/empty.txt
seq 1 200000 >tree/docs/deep/numbers.txt
head -c 300000 /dev/urandom >tree/data/random.bin
head -c 70000 /dev/zero >tree/docs/deep/deeper/zeros.bin
printf 'x' >tree/data/one-byte

(cd tree && "$zip" -qr -0 ../stored.zip .)
(cd tree && "$zip" -qr -9 ../deflated.zip .)
(cd tree && "$zip" -qr - . | cat >../descriptor.zip)  # not seekable: data descriptors
(cd tree && "$zip" -qr -fz ../zip64-records.zip .)    # ZIP64 end records and extra fields
(cd tree && "$sevenz" a -tzip -mm=Deflate ../sevenzip.zip . >/dev/null)
(cd tree && "$sevenz" a -tzip -mm=Copy ../sevenzip-stored.zip . >/dev/null)
(cd tree && "$zip" -q ../one.zip readme.txt)
(cd tree && "$zip" -q ../empty.zip readme.txt && "$zip" -qd ../empty.zip readme.txt)
# Streamed from stdin: a ZIP64 local header and a 64-bit data descriptor.
mkdir -p stdin-tree && seq 1 50000 >stdin-tree/-
(cd stdin-tree && cat ./- | "$zip" -q ../stdin.zip -)

# More than 65,535 entries: ZIP64 by count.
python3 - <<'PY'
import os
for i in range(70000):
    d = "many/d%02d" % (i % 70)
    if i < 70: os.makedirs(d)
    with open("%s/f%05d.txt" % (d, i), "w") as f: f.write("entry %d\n" % i)
PY
(cd many && "$sevenz" a -tzip -mm=Copy ../many.zip . >/dev/null)

# Names as stored: a CP437 byte, UTF-8, and names of 400 and 401 bytes. Each
# file holds its own name in hex, so its contents can be told from its name.
mkdir -p names
for name in $'caf\x82.txt' 'Grüße-日本.txt' "$(printf 'n%.0s' {1..200})/$(printf 'm%.0s' {1..199})" \
            "$(printf 'n%.0s' {1..200})/$(printf 'm%.0s' {1..200})"; do
  mkdir -p "names/$(dirname "$name")"
  printf '%s\n' "$(printf '%s' "$name" | od -An -tx1 | tr -d ' \n')" >"names/$name"
done
(cd names && "$zip" -qr ../names-zip.zip . && "$sevenz" a -tzip ../names-7z.zip . >/dev/null)

# Not what the reader can unpack, though well-formed.
(cd tree && "$zip" -q -P secret ../encrypted.zip docs/deep/numbers.txt)
(cd tree && "$zip" -q -Z bzip2 ../bzip2.zip docs/deep/numbers.txt)

python3 - <<'PY'
import os, struct, warnings, zipfile
warnings.filterwarnings("ignore")  # the duplicate name below is on purpose

def names(path):
    with zipfile.ZipFile(path) as z:
        raw = [i.filename.encode("utf-8" if i.flag_bits & 0x800 else "cp437") for i in z.infolist()]
    with open(path[:-4] + ".names", "w") as f:
        f.writelines(r.hex() + "\n" for r in raw)

for a in ["stored", "deflated", "descriptor", "zip64-records", "sevenzip", "sevenzip-stored",
          "one", "empty", "stdin", "many", "names-zip", "names-7z"]:
    names(a + ".zip")

data = open("deflated.zip", "rb").read()
def put(name, blob):
    open(name, "wb").write(blob)

eocd = data.rfind(b"PK\x05\x06")
count, cd_size, cd_offset = struct.unpack_from("<HII", data, eocd + 10)
def central(name):
    """Offset of the central header of the entry called name."""
    pos = cd_offset
    while True:
        n, e, c = struct.unpack_from("<HHH", data, pos + 28)
        if data[pos + 46:pos + 46 + n] == name: return pos
        pos += 46 + n + e + c
def local_data(name):
    """Offset and length of the entry's stored data."""
    lo, = struct.unpack_from("<I", data, central(name) + 42)
    n, e = struct.unpack_from("<HH", data, lo + 26)
    size, = struct.unpack_from("<I", data, central(name) + 20)
    return lo + 30 + n + e, size
def patch(blob, offset, fmt, *values):
    b = bytearray(blob); struct.pack_into(fmt, b, offset, *values); return bytes(b)

# Truncated and foreign files: opening fails.
put("truncated-half.zip", data[:len(data) // 2])
put("truncated-end.zip", data[:-1])
put("truncated-directory.zip", data[:cd_offset + 60])
put("not-a-zip.zip", os.urandom(5000))
put("zero-bytes.zip", b"")
put("text.zip", b"This is not an archive.\n" * 100)
# Directory fields that point outside the file or promise the impossible.
put("directory-outside.zip", patch(data, eocd + 16, "<I", len(data) + 100))
put("directory-too-big.zip", patch(data, eocd + 12, "<I", 0xFFFFFF00))
put("count-too-big.zip", patch(patch(data, eocd + 8, "<H", 0xFFFE), eocd + 10, "<H", 0xFFFE))
put("local-offset-outside.zip", patch(data, central(b"readme.txt") + 42, "<I", 0x7FFFFFF0))
put("compressed-size-huge.zip", patch(data, central(b"readme.txt") + 20, "<I", 0xFFFFFFF0))
put("central-signature.zip", patch(data, central(b"readme.txt"), "<I", 0x12345678))
# A ZIP64 end record claiming four billion entries in a small directory.
z64 = open("zip64-records.zip", "rb").read()
record = z64.rfind(b"PK\x06\x06")
put("zip64-count-huge.zip", patch(patch(z64, record + 24, "<Q", 4000000000), record + 32, "<Q", 4000000000))
put("zip64-offset-huge.zip", patch(z64, record + 48, "<Q", 1 << 62))

# Entries that open but do not unpack; the other entries still do.
start, length = local_data(b"docs/deep/numbers.txt")
corrupt = bytearray(data)
for i in range(start + length // 3, start + length // 3 + 64): corrupt[i] ^= 0x5A
put("corrupt-data.zip", bytes(corrupt))
put("bad-crc.zip", patch(data, central(b"docs/deep/numbers.txt") + 16, "<I", 0xDEADBEEF))
put("size-short.zip", patch(data, central(b"docs/deep/numbers.txt") + 24, "<I", 1000))
put("size-long.zip", patch(data, central(b"docs/deep/numbers.txt") + 24, "<I", 5000000))
put("local-signature.zip", patch(data, struct.unpack_from("<I", data, central(b"docs/deep/numbers.txt") + 42)[0], "<I", 0))

# Names that would leave the destination folder.
with zipfile.ZipFile("escaping.zip", "w") as z:
    for n in ["../escape.txt", "/rooted.txt", "inner/../../escape2.txt", "C:drive.txt",
              "..\\escape3.txt", "inner/.. /escape4.txt", "good.txt"]:
        z.writestr(zipfile.ZipInfo(n), b"payload\n")
# The same name twice: the later entry wins, as when unpacking in order.
with zipfile.ZipFile("duplicate.zip", "w") as z:
    z.writestr("same.txt", b"first\n")
    z.writestr("same.txt", b"second\n")
PY

echo "$stamp" >.made-by
