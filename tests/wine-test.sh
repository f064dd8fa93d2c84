#!/usr/bin/env bash
# Runs a Windows test program under Wine. Without a console Qt Test writes
# its report nowhere ctest can see: it goes to a file, shown afterwards.
set -u
report=$(mktemp)
trap 'rm -f "$report"' EXIT
wine "$@" -o "$(winepath -w "$report" 2>/dev/null)",txt
rc=$?
tr -d '\r' <"$report"
exit $rc
