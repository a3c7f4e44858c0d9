#!/usr/bin/env bash
# The table check must catch what it is there for: a module with a second export, and a module
# that needs the C++ runtime DLLs. Builds both with the cross compiler and expects a failure for
# each, and a pass for a module shaped like ours; with an explicit export list, a module must
# export exactly that list.
#
#   check_pe_tables_selftest.sh <mingw g++> <objdump> <check_pe_tables.sh> <work dir>
set -euo pipefail
cxx=$1 objdump=$2 check=$3 work=$4
mkdir -p "$work"
cat >"$work/module.cpp" <<'SRC'
#include <string>
extern "C" {
__declspec(dllexport) const void* clap_entry;
#ifdef SECOND_EXPORT
__declspec(dllexport) int helper() { return 1; }
#endif
}
std::string name() { return std::string(40, 'x'); }
SRC
"$cxx" -shared -O1 -static -static-libgcc -static-libstdc++ "$work/module.cpp" -o "$work/good.clap"
"$cxx" -shared -O1 -static -static-libgcc -static-libstdc++ -DSECOND_EXPORT "$work/module.cpp" -o "$work/two_exports.clap"
"$cxx" -shared -O1 "$work/module.cpp" -o "$work/shared_runtime.clap"

status=0
"$check" "$objdump" "$work/good.clap" >/dev/null || { echo "FAIL a module like ours was rejected"; status=1; }
for bad in two_exports shared_runtime; do
  if "$check" "$objdump" "$work/$bad.clap" >/dev/null 2>&1; then
    echo "FAIL $bad.clap passed the check"
    status=1
  else
    echo "ok   $bad.clap rejected"
  fi
done
"$check" "$objdump" "$work/two_exports.clap" helper clap_entry >/dev/null ||
  { echo "FAIL a module with exactly the expected exports was rejected"; status=1; }
if "$check" "$objdump" "$work/good.clap" clap_entry helper >/dev/null 2>&1; then
  echo "FAIL good.clap passed with an expected export missing"
  status=1
else
  echo "ok   a missing expected export rejected"
fi
exit $status
