#!/usr/bin/env bash
# Runs a command beside plain busy loops, one per core unless told, to see that the tests hold on a
# busy machine; the loops end with it. Under taskset the loops share the command's cores:
#   bash scripts/under-load.sh bash scripts/e2e.sh
#   taskset -c 0,1 bash scripts/under-load.sh -n 2 bash scripts/e2e.sh
set -uo pipefail
loops=$(nproc)
if [ "${1:-}" = "-n" ]; then loops=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [-n LOOPS] COMMAND..." >&2; exit 2; }
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null' EXIT
for _ in $(seq "$loops"); do
  (while :; do :; done) &
  pids+=($!)
done
start=$(date +%s)
"$@"
status=$?
echo "under-load: $loops busy loops, $(( $(date +%s) - start )) s, status $status" >&2
exit $status
