# Reading the summaries that test runners print; sourced by scripts/test and scripts/test-windows.

# CTest's summary in LOG ("NN% tests passed, F tests failed out of T") as "PASSED FAILED";
# "0 0" when the run found no tests; status 1 when LOG holds no summary.
ctest_counts() {
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  if [ -z "$line" ]; then
    grep -q 'No tests were found' "$1" && { echo "0 0"; return 0; }
    return 1
  fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  echo "$((t - f)) $f"
}

# GoogleTest's summary in LOG as "PASSED FAILED SKIPPED"; status 1 when LOG holds none.
gtest_counts() {
  local p f s
  p=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$1" | tail -1)
  f=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:.*/\1/p' "$1" | tail -1)
  s=$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?, listed below:.*/\1/p' "$1" | tail -1)
  [ -n "$p$f" ] || return 1
  echo "${p:-0} ${f:-0} ${s:-0}"
}
