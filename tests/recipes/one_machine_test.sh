#!/usr/bin/env bash
# The one-machine recipe of docs/batch.md as written: GNU parallel running one sharded
# `tondoreel` per core over the list, interrupted as Ctrl-C would, resumed, and every palette
# checked against a sequential run; then the colours drawn again with --from-colors.
#   one_machine_test.sh DOC TONDOREEL_DIR
DOC=$1
BIN_DIR=$2
source "$(dirname "$0")/recipe_lib.sh"
TONDOREEL=$BIN_DIR/tondoreel
export PATH="$BIN_DIR:$PATH"

work=$(mktemp -d)
[ -n "${RECIPES_KEEP:-}" ] || on_exit rm -rf "$work"
export ARCHIVE=$work/archive PALETTES=$work/palettes
mkdir -p "$ARCHIVE" "$PALETTES"
make_archive "$ARCHIVE"
run_recipe list
make_reference "$ARCHIVE" "$work/reference"

# Interrupted once the first palette is there, the way Ctrl-C stops every process of the
# terminal's foreground group.
step "interrupted run"
setsid bash -e -c "$(recipe one-machine)" &
group=$!
on_exit kill -KILL -- "-$group"
for _ in $(seq 600); do
    [ -n "$(find "$PALETTES" -name '*.png' -print -quit)" ] && break
    kill -0 "$group" 2> /dev/null || break
    sleep 0.05
done
kill -INT -- "-$group" 2> /dev/null || true
wait "$group" || true
if grep -qP '\t130\t' "$ARCHIVE/run.log"; then
    fail "the job log records an interrupted shard, which the doc says it does not"
fi
leftovers=$(find "$PALETTES" -name '.*' ! -path "$PALETTES" -print)
[ -z "$leftovers" ] || fail "the interrupted run left $leftovers"

step "resumed run"
(cd "$ARCHIVE" && bash -e -c "$(recipe one-machine)") || true
same_palettes "$work/reference" "$PALETTES"
all_accounted "$ARCHIVE" "$ARCHIVE/results.jsonl" "$ARCHIVE/failures.txt"
skipped=$(jq -s '[.[] | select(.skipped)] | length' "$ARCHIVE/results.jsonl")
[ "$skipped" -gt 0 ] || fail "the resumed run skipped nothing"

# The colours of the run draw the same palettes again, larger, in the same layout.
step "colours drawn again"
(cd "$ARCHIVE" && jq -c 'select(.colors)' results.jsonl > colors.jsonl)
(cd "$ARCHIVE" && bash -e -c "$(recipe from-colors)")
# (A video finished in the instant of the interrupt can have its palette but no line: the
# resumed run skips it, so its colours are not in the record and it is not drawn again.)
expected=$(jq -r '.output' "$ARCHIVE/colors.jsonl" | sed "s|^$PALETTES/|./|" | sort)
drawn=$(cd "$PALETTES/large" && find . -name '*.png' | sort)
[ -n "$drawn" ] && [ "$expected" = "$drawn" ] || fail "--from-colors laid out $drawn, not $expected"
while IFS= read -r name; do
    [ "$(identify -ping -format %w "$PALETTES/large/$name")" = 8000 ] || fail "$name is not 8000 px"
done <<< "$drawn"
echo "PASS"
