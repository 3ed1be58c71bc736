#!/bin/bash
# Reads the output of `ctest --repeat until-pass:2` and names the cases a summary must name, one per line in test
# order: "retried <name>" for a case that failed and then passed on its second run, "failed <name>" for one whose
# last run failed. ctest prints each run's result as "Test #N: <name> ..... Passed" (the first run's line starts
# "i/n "); a case that skipped itself ends "***Skipped" and counts as passed; a failed run ends "***Failed",
# "***Timeout", "***Exception: ..." or "***Not Run ...".
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 CTEST-OUTPUT" >&2; exit 2; }
sed -nE 's/^ *([0-9]+\/[0-9]+ +)?Test +#([0-9]+): (.*[^. ]) \.+ *(\*\*\*)?([A-Za-z]+).*/\2 \5 \3/p' "$1" |
  awk '{
         number = $1; passed = ($2 == "Passed" || $2 == "Skipped"); name = $0; sub(/^[^ ]+ [^ ]+ /, "", name)
         names[number] = name
         if (!passed) failedOnce[number] = 1
         last[number] = passed
       }
       END {
         for (number in last) {
           if (!last[number]) print number, "failed", names[number]
           else if (number in failedOnce) print number, "retried", names[number]
         }
       }' |
  sort -n -k1,1 | cut -d' ' -f2-
