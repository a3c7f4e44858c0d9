# Sourced by the shell tests: `check DESCRIPTION COMMAND...` runs the command and prints
# "ok   DESCRIPTION" or "FAIL DESCRIPTION"; a failure sets `failed=1`, so the test can check every
# point and still `exit $failed` at the end.
failed=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what" >&2; failed=1; fi
}
