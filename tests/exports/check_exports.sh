#!/usr/bin/env bash
# check_exports.sh LIBRARY EXPECTED HIDDEN
# Every line of EXPECTED must match a defined dynamic symbol (demangled, fixed-string match);
# no line of HIDDEN may match one.
set -euo pipefail
lib=$1 expected=$2 hidden=$3
symbols=$(nm -D --defined-only -C "$lib")
status=0
while IFS= read -r pattern; do
  [[ -z "$pattern" || "$pattern" == \#* ]] && continue
  grep -qF -- "$pattern" <<<"$symbols" || { echo "not exported: $pattern"; status=1; }
done <"$expected"
while IFS= read -r pattern; do
  [[ -z "$pattern" || "$pattern" == \#* ]] && continue
  if grep -F -- "$pattern" <<<"$symbols"; then echo "exported but internal: $pattern"; status=1; fi
done <"$hidden"
[ $status -eq 0 ] && echo "exports as expected"
exit $status
