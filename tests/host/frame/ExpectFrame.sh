#!/bin/sh
# Runs dtmframe and checks its exit code and output:
#   ExpectFrame.sh CODE [PATTERN...] -- DTMFRAME [ARGUMENT...]
# passes when the program ends with exit code CODE and its output (standard
# output and error together) matches every extended regular expression PATTERN.
expected=$1
shift
patterns=""
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  patterns="$patterns
$1"
  shift
done
shift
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
exit "$failed"
