#!/usr/bin/env bash
# scripts/demo keeps its passwords and starts programs from its folder, so it must refuse a
# folder someone else could have prepared, and make its default one private. Runs "demo stop",
# which goes through the folder checks but starts nothing.
set -euo pipefail

root=${OXLET_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# demo_stop EXPECTED_CODE EXPECTED_TEXT [ENV...] -- [ARGS...]
demo_stop() {
  local want=$1 text=$2
  shift 2
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  local out code=0
  out=$(env "${envs[@]}" "$root/scripts/demo" stop "$@" 2>&1) || code=$?
  [ "$code" = "$want" ] || fail "demo stop $* ${envs[*]}: exit $code, want $want: $out"
  case "$out" in *"$text"*) ;; *) fail "demo stop $*: no '$text' in: $out" ;; esac
}

# A symbolic link, even to a folder of one's own, is refused.
mkdir "$work/real"
ln -s "$work/real" "$work/link"
demo_stop 2 "is a symbolic link" -- "$work/link"

# Someone else's folder is refused.
if [ "$(id -u)" = 0 ]; then
  mkdir "$work/theirs"
  chown 65534 "$work/theirs"
  demo_stop 2 "is not a folder of" -- "$work/theirs"
else
  demo_stop 2 "is not a folder of" -- /usr
fi

# A plain file is not a folder.
touch "$work/file"
demo_stop 2 "is not a folder of" -- "$work/file"

# The default folder lies in the user's runtime folder, or below HOME without one, and only the
# user may enter it.
mkdir -m 700 "$work/run" "$work/home"
demo_stop 0 "stopped" XDG_RUNTIME_DIR="$work/run" --
[ "$(stat -c %a "$work/run/oxlet-demo" 2>/dev/null)" = 700 ] || fail "default folder under XDG_RUNTIME_DIR not made 0700"
demo_stop 0 "stopped" -u XDG_RUNTIME_DIR HOME="$work/home" --
[ "$(stat -c %a "$work/home/.local/state/oxlet-demo" 2>/dev/null)" = 700 ] || fail "default folder below HOME not made 0700"

[ "$failures" = 0 ] || exit 1
echo "demo folder checks passed"
