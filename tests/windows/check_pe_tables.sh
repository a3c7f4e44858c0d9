#!/usr/bin/env bash
# Reads a Windows DLL's export and import tables and checks that a host sees exactly what a plug-in
# module should show: its format's exports and nothing else (a CLAP module: clap_entry), and
# imports from DLLs that every Windows system has (no C++ runtime, winpthreads or GCC support DLL
# beside the module).
#
#   check_pe_tables.sh <x86_64-w64-mingw32-objdump> <module> [expected export ...]   (default: clap_entry)
set -euo pipefail
objdump=$1
module=$2
shift 2
expected=("$@")
[ ${#expected[@]} -gt 0 ] || expected=(clap_entry)
expected_sorted=$(printf '%s\n' "${expected[@]}" | sort)

# System DLLs a module may import: present in System32 on every 64-bit Windows.
system_dlls="kernel32.dll user32.dll gdi32.dll opengl32.dll msvcrt.dll imm32.dll dwmapi.dll advapi32.dll
shell32.dll ole32.dll oleaut32.dll ntdll.dll"

tables=$("$objdump" -p "$module")
failed=0

# Exports: the address table holds one entry per expected export and the name table names exactly
# those.
address_hex=$(awk '/^Number in:/{n=1} n && /Export Address Table/{print $NF; exit}' <<<"$tables")
address_count=$((16#${address_hex:-0}))
names=$(awk '/^\[Ordinal\/Name Pointer\] Table/{on=1; next} on && /^\t\[/{print $NF; next} on{exit}' <<<"$tables" | sort)
if [ "$address_count" != ${#expected[@]} ] || [ "$names" != "$expected_sorted" ]; then
  echo "FAIL exports: $address_count address(es), names: $(echo $names)" >&2
  failed=1
else
  echo "ok   exports: $(echo $names) only"
fi

# Imports: every DLL named in the import table is a system DLL.
imports=$(awk '/DLL Name:/{print tolower($NF)}' <<<"$tables" | sort -u)
if [ -z "$imports" ]; then
  echo "FAIL imports: no import table found" >&2
  failed=1
fi
for dll in $imports; do
  if grep -qwF "$dll" <<<"$system_dlls"; then
    echo "ok   import:  $dll"
  else
    echo "FAIL import:  $dll is not a system DLL" >&2
    failed=1
  fi
done
exit $failed
