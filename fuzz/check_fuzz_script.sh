#!/usr/bin/env bash
# scripts/fuzz.sh (make fuzz) fails on a sanitizer's report, also from a target that ended well
# because its sanitizer went on after the report, and passes targets whose logs hold none.
# Stand-ins take the targets' place: scripts that write to the log what a target would.
#
#   check_fuzz_script.sh SCRIPTS_FUZZ_SH
set -euo pipefail
script=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/fuzz"

# stand_in NAME LINE: a target that writes LINE to its log and ends well.
stand_in() {
  printf '#!/bin/sh\nprintf "%%s\\n" "%s" >&2\n' "$2" >"$build/fuzz/fuzz_$1"
  chmod +x "$build/fuzz/fuzz_$1"
}

# A clean target, which also tells whether its sanitizer was asked to halt on a report.
cat >"$build/fuzz/fuzz_clean" <<'TARGET'
#!/bin/sh
case ":$UBSAN_OPTIONS:" in
  *:halt_on_error=1:*) echo "stat::number_of_executed_units: 10" >&2 ;;
  *) echo "x.cpp:1:1: runtime error: the target was not asked to halt" >&2 ;;
esac
TARGET
chmod +x "$build/fuzz/fuzz_clean"
if ! "$script" "$build" 1 2>"$build/clean.log"; then
  echo "FAIL: a clean target failed the run:" && cat "$build/clean.log"
  exit 1
fi

for report in \
    "x.cpp:9:3: runtime error: load of value 126, which is not a valid value for type 'E'" \
    "==1==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1"; do
  stand_in reporting "$report"
  if "$script" "$build" 1 2>"$build/report.log"; then
    echo "FAIL: the run passed over: $report" && cat "$build/report.log"
    exit 1
  fi
  grep -q '^!! reporting ' "$build/report.log" || {
    echo "FAIL: the failing target was not named:" && cat "$build/report.log"
    exit 1
  }
done
echo "ok"
