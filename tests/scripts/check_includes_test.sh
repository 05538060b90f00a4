#!/usr/bin/env bash
# scripts/check_includes on small source trees: what it lets through and what
# it stops, with the offending include named.
set -uo pipefail
check=${1:?usage: check_includes_test.sh PATH_TO_CHECK_INCLUDES}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# tree NAME "file:include" ...  makes $work/NAME/src with those files and includes.
tree() {
  local dir=$work/$1/src
  shift
  mkdir -p "$dir/platform/core" "$dir/level_play" "$dir/first_person" "$dir/menus" "$dir/scenes"
  echo '#include "platform/core/log.h"' > "$dir/menus/a.cpp"
  local entry
  for entry in "$@"; do
    mkdir -p "$dir/$(dirname "${entry%%:*}")"
    echo "#include \"${entry#*:}\"" >> "$dir/${entry%%:*}"
  done
  echo "$dir"
}

expect() {  # expect NAME STATUS TEXT SRC: runs the check, wants that exit status and TEXT in its output
  local name=$1 status=$2 text=$3 src=$4 out rc
  out=$("$check" "$src" 2>&1)
  rc=$?
  if [[ $rc -ne $status || $out != *"$text"* ]]; then
    echo "FAIL $name: exit $rc (wanted $status), output:"
    echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
    passed=$((passed + 1))
  fi
}

expect "layers kept" 0 "keeps its layers" \
  "$(tree clean scenes/s.cpp:menus/m.h scenes/t.cpp:level_play/l.h menus/m.cpp:level_play/l.h)"
expect "the allowed pair" 0 "keeps its layers" \
  "$(tree pair level_play/l.cpp:first_person/f.h first_person/f.cpp:level_play/l.h)"
expect "engine layer includes a game header" 1 "src/platform/core/x.cpp:1: the engine layer includes the game folder menus/" \
  "$(tree platform platform/core/x.cpp:menus/m.h)"
expect "two folders include each other" 1 "src/level_play/g.cpp:1: level_play/ includes menus/" \
  "$(tree loop menus/m.cpp:level_play/saved_keys.h level_play/g.cpp:menus/audio.h)"
expect "a loop round three folders through the pair" 1 "src/scenes/s.cpp:1: scenes/ includes menus/" \
  "$(tree longloop first_person/f.cpp:scenes/s.h scenes/s.cpp:menus/m.h menus/m.cpp:level_play/l.h)"
opener=$(tree opener menus/m.cpp:platform/paths.h)
printf 'void f() { std::ifstream in("levels.json"); }\n' >> "$opener/menus/m.cpp"
expect "a game folder opens a file itself" 1 "src/menus/m.cpp:2: a game folder opens a file itself" "$opener"
expect "the repository" 0 "keeps its layers" "$(cd "$(dirname "$check")/.." && pwd)/src"

echo "$passed passed, $failures failed"
[[ $failures -eq 0 ]]
