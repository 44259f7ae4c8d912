#!/bin/sh
# The converter meets broken and hostile PNGs, and outputs that are its input: it answers with
# a message and status 1, within little memory, and never harms a file.
convert=$1
samples=$2
program=${3:-}
. "$(dirname "$0")/check_lib.sh"

"$samples" . || { echo "FAIL the samples could not be written"; exit 1; }
# Under AddressSanitizer, whose shadow memory alone passes any such limit, the limit is left out.
limit="ulimit -v 262144"
[ -n "${ASAN_OPTIONS:-}" ] && limit=true

# A valid 30000 x 30000 picture, within a 256 MB address space.
expect "a huge picture under ulimit -v 262144" 0 sh -c "$limit"' && exec "$0" huge.png huge.bas' "$convert"
check "its top-left corner is red" test "$(pixel_of huge.bas 0 0)" = 4
check "its checkerboard is yellow where it should be" test "$(pixel_of huge.bas 8 0)" = E
check "and red where it should be" test "$(pixel_of huge.bas 8 8)" = 4
check "and red beyond it" test "$(pixel_of huge.bas 200 200)" = 4

printf 'an older output\r\n' >kept.bas
cp kept.bas kept.orig
for file in header-only.png truncated.png bad-data.png bad-crc.png big-interlaced.png; do
    expect "$file is refused" 1 sh -c "$limit"' && exec "$0" "$1" kept.bas' "$convert" "$file"
    check "the message names $file" grep -q "$file" err.txt
    check "the older output is as it was after $file" cmp -s kept.bas kept.orig
done
check "no temporary file is left" test "$(ls -A | grep -c '^\.')" -eq 0

# Chunks that say they are nearly 2 GB long, in files of a few bytes: refused as soon as the
# file ends, with what ended it, in little memory; so in the program, which reads the same way.
# (Under AddressSanitizer its own bookkeeping passes the limit: memory is not checked there.)
printf 'pass\nkey esc\npass\ntype n\nkey enter\nkey space\n' >quit.script
small_memory() { # small_memory NAME: the last run stayed within 16 MB resident
    [ -n "${ASAN_OPTIONS:-}" ] || check "$1 within 16 MB (used $(($(tail -n 1 rss.txt) / 1024)) MB)" \
        test "$(tail -n 1 rss.txt)" -le 16384
}
for chunk in iTXt pCAL sCAL sPLT tEXt zTXt iCCP eXIf sTER prVt IDAT; do
    file=chunk-$chunk.png
    expect "$file is refused" 1 /usr/bin/time -f %M -o rss.txt "$convert" "$file" kept.bas
    check "it says where $file ends" grep -qF "cannot read $file: truncated in its $chunk chunk" err.txt
    small_memory "$file"
    [ -n "$program" ] || continue
    expect "$file is refused by the program" 2 /usr/bin/time -f %M -o rss.txt "$program" --script quit.script "$file"
    check "the program says where $file ends" grep -qF "ravelpix: $file: truncated in its $chunk chunk" err.txt
    small_memory "the program on $file"
done
expect "a text chunk after the picture is refused" 1 /usr/bin/time -f %M -o rss.txt "$convert" late-text.png kept.bas
check "it says where the file ends" grep -qF "late-text.png: truncated in its tEXt chunk" err.txt
small_memory "late-text.png"
expect "a PNG with its signature harmed is refused" 1 "$convert" text-mode.png kept.bas
check "as a PNG" grep -qF "cannot read text-mode.png: PNG file corrupted by ASCII conversion" err.txt
check "the older output is as it was after all of them" cmp -s kept.bas kept.orig

# The output may never be the input, by whatever name.
expect "a picture to convert" 0 "$convert" small.png Pic.bas
cp Pic.bas Pic.orig
ln -s Pic.bas Link.bas
ln Pic.bas Hard.bas
mkdir sub
for output in Pic.bas ./Pic.bas "$work/sub/../Pic.bas" Link.bas Hard.bas; do
    expect "the input as the output $output" 1 "$convert" Pic.bas "$output"
    check "it says why" grep -q "is the input file" err.txt
    check "the input is as it was" cmp -s Pic.bas Pic.orig
done
expect "a PNG as its own output" 1 "$convert" small.png ./small.png
expect "a good conversion still works" 0 "$convert" Pic.bas back.png

# Killed at any moment of 300 conversions: the output stays whole, and nothing is left beside
# it once the next conversion into the folder has cleared what a kill between naming the new
# file and putting it in place could leave.
mkdir killed
"$convert" small.png killed/out.bas
cp killed/out.bas killed/out.orig
for i in $(seq 0 299); do
    delay=$(awk -v i="$i" 'BEGIN { printf "%.4f", (i % 60 + 1) / 12000 }')
    timeout -s KILL "$delay" "$convert" small.png killed/out.bas 2>/dev/null
done
expect "a conversion after 300 killed ones" 0 "$convert" small.png killed/out.bas
check "no temporary file is left by 300 killed conversions" test "$(ls -A killed | grep -c '^\.')" -eq 0
check "the output is whole" cmp -s killed/out.bas killed/out.orig

finish
