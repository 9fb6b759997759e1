#!/bin/sh
# Runs dtmframe and checks its exit code and output:
#   ExpectFrame.sh CODE [PATTERN...] -- DTMFRAME [ARGUMENT...]
# passes when the program ends with exit code CODE and its output (standard
# output and error together) matches every extended regular expression PATTERN.
# With FRAME_EXPECT_PNG set, that file is removed first and must then hold a
# PNG image.
expected=$1
shift
patterns=""
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  patterns="$patterns
$1"
  shift
done
shift
[ -n "${FRAME_EXPECT_PNG:-}" ] && rm -f "$FRAME_EXPECT_PNG"
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
failed=0
if [ "$status" -ne "$expected" ]; then
  echo "EXPECTED exit code $expected, got $status"
  failed=1
fi
printf '%s\n' "$patterns" | while IFS= read -r pattern; do
  [ -z "$pattern" ] && continue
  if ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
    echo "EXPECTED output matching: $pattern"
    exit 1
  fi
done || failed=1
if [ -n "${FRAME_EXPECT_PNG:-}" ] &&
  [ "$(od -An -tx1 -N8 "$FRAME_EXPECT_PNG" 2>/dev/null | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
  echo "EXPECTED a PNG image in $FRAME_EXPECT_PNG"
  failed=1
fi
exit "$failed"
