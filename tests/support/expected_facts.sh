# The tests' expected facts (expected_facts.h) for shell scripts: `expected_fact NAME` prints
# the value of one, a raw string's text or a number.
# shellcheck shell=bash
EXPECTED_FACTS_HEADER="$(dirname "${BASH_SOURCE[0]}")/expected_facts.h"

expected_fact() {
  local value
  value=$(sed -n -E "s/^inline constexpr [^=]* $1(\\[\\])? = (R\"\\((.*)\\)\"|([0-9]+));.*/\\3\\4/p" "$EXPECTED_FACTS_HEADER")
  [[ -n $value ]] || {
    echo "no expected fact '$1' in $EXPECTED_FACTS_HEADER" >&2
    return 1
  }
  printf '%s\n' "$value"
}
