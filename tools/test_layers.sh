#!/usr/bin/env bash
# Runs each test layer given as a make target, one after the other, whatever the
# earlier ones gave: a failing layer never hides the layers after it. Prints one
# line per layer and fails at the end when any layer failed.
set -uo pipefail
make_cmd=${MAKE:-make}
results=()
failed=0
for layer in "$@"; do
  if "$make_cmd" --no-print-directory "$layer"; then
    results+=("PASS  $layer")
  else
    results+=("FAIL  $layer")
    failed=1
  fi
done
echo
echo "test layers:"
printf '  %s\n' "${results[@]}"
exit "$failed"
