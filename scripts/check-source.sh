#!/usr/bin/env bash
# Source rules that the compiler cannot check: the libraries never include
# the GUI toolkit, a library never includes one above it (app -> tolvane ->
# camlib -> tl), every library header is included by its folder, the
# application's folders include only the folders below them, and every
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

# The application's folders stand in one order, top to bottom: a file
# includes only its own folder and the folders below it, and every folder has
# its place in the order (the entry point, src/main.cpp, stands above them).
app_src=apps/tolvane/src
app_order=(app commands dialogs post gui controller view relief platform)
declare -A app_rank=()
for i in "${!app_order[@]}"; do app_rank[${app_order[$i]}]=$i; done
for dir in "$app_src"/*/; do
  name=$(basename "$dir")
  if [ -z "${app_rank[$name]:-}" ]; then
    echo "$app_src/$name/ has no place in the folder order (${app_order[*]}) written in scripts/check-source.sh" >&2
    status=1
  fi
done
app_pattern=$(IFS='|'; echo "${app_order[*]}")
up_hits=()
while IFS= read -r hit; do
  from=${hit#"$app_src"/}
  from=${from%%:*}
  [[ $from == */* ]] || continue
  from=${from%%/*}
  [[ $hit =~ include[[:space:]]*[\"\<]([a-z_]+)/ ]] || continue
  to=${BASH_REMATCH[1]}
  if [ -n "${app_rank[$from]:-}" ] && [ "${app_rank[$to]}" -lt "${app_rank[$from]}" ]; then up_hits+=("$hit"); fi
done < <(grep -rnE "^\s*#\s*include\s*[<\"]($app_pattern)/" "$app_src" || true)
if [ ${#up_hits[@]} -gt 0 ]; then
  order_text=$(printf ' -> %s' "${app_order[@]}")
  echo "An application folder includes only itself and the folders below it (${order_text# -> }):" >&2
  printf '%s\n' "${up_hits[@]}" >&2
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
