#!/bin/sh
# CI runs README's test command exactly, as README's own line, so that what
# README promises a reader who runs it is what CI checks on every change:
# .ci/run --test-command prints the command it runs.
# Usage: check_ci_command.sh README CI_SCRIPT
readme=$1
ci=$2

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

[ -f "$readme" ] || fail "no README at $readme"
[ -f "$ci" ] || fail "no CI script at $ci"
# README's test command: its indented line that begins with the test group's
# installation.
commands=$(grep -E '^    tools/install-deps test && ' "$readme" | sed 's/^    //')
[ "$(printf '%s\n' "$commands" | grep -c .)" = 1 ] ||
  fail "README holds $(printf '%s\n' "$commands" | grep -c .) lines beginning with 'tools/install-deps test && ', not 1"
# What CI runs, as .ci/run itself reads it from README (in a fresh machine's
# environment, beside its other legs).
ran=$(bash "$ci" --test-command) || fail "bash $ci --test-command failed"
[ "$ran" = "$commands" ] ||
  fail "$ci runs \"$ran\", not README's test command as README writes it: $commands"
echo "$ci runs README's test command: $commands"
