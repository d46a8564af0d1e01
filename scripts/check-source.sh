#!/usr/bin/env bash
# Source rules that the compiler cannot check: the libraries never include
# the GUI toolkit, a library never includes one above it (app -> tolvane ->
# camlib -> tl), every library header is included by its folder, and every
# source file follows .clang-format.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

status=0
if hits=$(grep -rnE '#\s*include\s*[<"](wx/|GL/)' libs/ 2>/dev/null) && [ -n "$hits" ]; then
  echo "libs/ must not include the GUI toolkit or GL:" >&2
  echo "$hits" >&2
  status=1
fi

# lib:the libraries above it
for rule in "tl:camlib|tolvane" "camlib:tolvane"; do
  lib=${rule%%:*}
  above=${rule#*:}
  if hits=$(grep -rnE "#\s*include\s*[<\"]($above)/" "libs/$lib" 2>/dev/null) && [ -n "$hits" ]; then
    echo "libs/$lib must not include a library above it ($above):" >&2
    echo "$hits" >&2
    status=1
  fi
done
if hits=$(grep -rnE '#\s*include\s*[<"](tl|camlib|tolvane)/[^/">]+\.h[">]' libs apps bench 2>/dev/null) && [ -n "$hits" ]; then
  echo "Library headers are included by their folder (\"camlib/dropcutter/drop_cutter.h\"):" >&2
  echo "$hits" >&2
  status=1
fi

if command -v clang-format >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'libs/*.h' 'libs/*.cpp' 'apps/*.h' 'apps/*.cpp' 'bench/*.cpp' 'bench/*.h')
  if [ ${#files[@]} -gt 0 ]; then
    if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/tolvane-format.$$; then
      echo "These files do not follow .clang-format (run clang-format -i on them):" >&2
      grep -oE '^[^:]+\.(h|cpp)' /tmp/tolvane-format.$$ | sort -u >&2
      status=1
    fi
    rm -f /tmp/tolvane-format.$$
  fi
fi
exit $status
