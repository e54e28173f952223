#!/usr/bin/env bash
# Guards the binary interface's name against a release. Consumers compile the
# table's inline code into their own objects, so objects built against one
# release's headers run against another's archive only where the two share
# every layout and every piece of inline code; the inline namespace
# MORVANE_ABI_NAMESPACE names that interface. Builds the release's archive
# (git archive, so nothing of this checkout changes) and this tree's,
# optimised, then:
#   - compares the public headers (the generated version.h aside) with
#     comments and whitespace stripped: where they differ in code, the name
#     must differ too;
#   - where the name is unchanged, abi_probe.cpp, compiled -O2 against each
#     tree's headers, must link with each archive and find every page it
#     inserted, with its frame, and plugin.cpp, built as a shared object
#     against each tree's headers with the other's archive inside, must load
#     and pass;
#   - where the name changed, both mixed pairings must fail to link on an
#     undefined morvane symbol, and the shared object must fail to load.
# Every rule is checked and reported before it exits 1 on any failure.
#
#   abi_check.sh [COMMIT]           against COMMIT, by default the newest
#                                   release whose commit CHANGELOG.md records
#   abi_check.sh --planted [COMMIT] the same on a copy of this tree whose
#                                   hashBucket has pageNo and frameNo swapped
#                                   and the name kept: passes only if the
#                                   check then fails on the name and on the
#                                   probe
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
consumer=$root/tests/consumer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = --planted ]; then
  shift
  mkdir "$work/planted"
  git -C "$root" ls-files -z | (cd "$root" && xargs -0 cp --parents -t "$work/planted")
  python3 - "$work/planted/src/bufHashTbl.h" <<'EOF'
import sys
path = sys.argv[1]
text = open(path).read()
page = "  PageId pageNo;     // page number within `file`\n"
frame = "  FrameId frameNo;   // buffer frame that holds the page\n"
if page + frame not in text:
    sys.exit("abi_check.sh --planted: hashBucket's pageNo and frameNo are not where the planted change expects them")
open(path, "w").write(text.replace(page + frame, frame + page))
EOF
  status=0
  MORVANE_ABI_CHECK_GIT=$root bash "$work/planted/tests/consumer/abi_check.sh" "$@" >"$work/planted.log" 2>&1 || status=$?
  cat "$work/planted.log"
  if [ $status -ne 1 ] || ! grep -q 'keeps the name' "$work/planted.log" || ! grep -q 'probe FAILED' "$work/planted.log"; then
    echo "abi_check.sh --planted: the check did not fail both on the kept name and on the probe (exit $status)"
    exit 1
  fi
  echo "abi_check.sh --planted: hashBucket's fields swapped without a rename: caught by the name rule and by the probe"
  exit 0
fi

[ $# -le 1 ] || { echo "usage: abi_check.sh [--planted] [COMMIT]"; exit 2; }
git_dir=${MORVANE_ABI_CHECK_GIT:-$root}  # where the release's commit is read from
release=${1:-$(sed -n 's/^Release commit: `\([0-9a-f]*\)`.*/\1/p' "$root/CHANGELOG.md" | head -n 1)}
[ -n "$release" ] || { echo "abi_check.sh: CHANGELOG.md records no release commit"; exit 2; }
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

mkdir "$work/old-tree"
git -C "$git_dir" archive "$release" | tar -x -C "$work/old-tree"
for side in old new; do
  tree=$work/old-tree
  [ $side = new ] && tree=$root
  cmake -S "$tree" -B "$work/$side" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
    -DMORVANE_BUILD_DEMO=OFF -DMORVANE_INSTALL=OFF >/dev/null
  cmake --build "$work/$side" --target morvane_storage >/dev/null
  c++ -std=c++17 -O2 -c -I "$work/$side/include" -o "$work/probe-$side.o" "$consumer/abi_probe.cpp"
done
echo "built $(git -C "$git_dir" rev-parse --short "$release")'s archive and this tree's, optimised"

# The interface's name, as types.h defines it, or "none" before it had one.
name_of() {
  sed -n 's/^#define MORVANE_ABI_NAMESPACE \([a-z0-9_]*\)$/\1/p' "$1/include/morvane/types.h" | grep . || echo none
}
# Each public header's code: comments gone (the preprocessor's, without
# expanding anything), every run of whitespace one space.
code_of() {
  (cd "$1/include/morvane" && find -L . -name '*.h' ! -path ./version.h | LC_ALL=C sort | while read -r header; do
    printf '%s:' "$header"
    c++ -std=c++17 -w -fpreprocessed -dD -E -P -x c++ "$header" | tr -s ' \t\n' '   '
    echo
  done)
}
old_name=$(name_of "$work/old")
new_name=$(name_of "$work/new")
for side in old new; do
  code_of "$work/$side" >"$work/$side.code"
  grep -q 'class BufHashTbl {' "$work/$side.code" || { echo "abi_check.sh: could not read the $side headers' code"; exit 1; }
done
if cmp -s "$work/old.code" "$work/new.code"; then
  echo "public headers: the same code as the release's; name $old_name, now $new_name"
elif [ "$old_name" = "$new_name" ]; then
  fail "the public headers' code differs from the release's, but the binary interface keeps the name $new_name: rename MORVANE_ABI_NAMESPACE"
  echo "  headers whose code differs: $(diff "$work/old.code" "$work/new.code" | sed -n 's/^[<>] \.\/\([^:]*\):.*/\1/p' |
    sort -u | tr '\n' ' ')"
else
  echo "public headers: their code differs from the release's, and the name changed: $old_name, now $new_name"
fi
same=0
[ "$old_name" = "$new_name" ] && same=1

for headers in old new; do
  for archive in old new; do
    what="headers of $headers, archive of $archive"
    if c++ -O2 -o "$work/probe" "$work/probe-$headers.o" "$work/$archive/src/libstorage.a" -ldl >"$work/link.log" 2>&1; then
      if [ $headers != $archive ] && [ $same = 0 ]; then
        fail "$what: linked across a renamed interface"
      elif "$work/probe" >"$work/probe.log"; then
        printf '%-44s links and finds every page with its frame\n' "$what:"
      else
        cat "$work/probe.log"
        fail "$what: the probe failed"
      fi
    else
      undefined=$(grep -m 1 -o "undefined reference to \`morvane::[^']*" "$work/link.log" || true)
      if [ $headers = $archive ] || [ $same = 1 ] || [ -z "$undefined" ]; then
        cat "$work/link.log"
        fail "$what: does not link"
      else
        printf '%-44s does not link: %s\n' "$what:" "${undefined#undefined reference to \`}"
      fi
    fi
  done
done

# A shared object with one archive inside, built against the other's headers
# (and with matching ones, as the baseline), loaded by a program with this
# tree's headers and archive.
c++ -O2 -o "$work/host" "$work/probe-new.o" "$work/new/src/libstorage.a" -ldl
for pairing in "new new" "new old" "old new"; do
  read -r headers archive <<<"$pairing"
  what="plugin of $headers headers, archive of $archive"
  c++ -std=c++17 -O2 -shared -fPIC -I "$work/$headers/include" -o "$work/plugin.so" "$consumer/plugin.cpp" \
    "$work/$archive/src/libstorage.a"
  status=0
  "$work/host" "$work/plugin.so" >"$work/load.log" || status=$?
  if [ $headers = $archive ] || [ $same = 1 ]; then
    if [ $status -eq 0 ]; then
      printf '%-44s loads and passes\n' "$what:"
    else
      cat "$work/load.log"
      fail "$what: failed (status $status)"
    fi
  elif symbol=$(grep -o 'undefined symbol: _Z[A-Z]*N7morvane[A-Za-z0-9_]*' "$work/load.log") && [ $status -eq 3 ]; then
    printf '%-44s does not load: undefined %s\n' "$what:" "$(c++filt "${symbol#undefined symbol: }")"
  else
    cat "$work/load.log"
    fail "$what: loaded (status $status), and must not"
  fi
done
[ $failures -eq 0 ] || { echo "abi_check.sh: $failures failures"; exit 1; }
