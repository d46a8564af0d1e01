#!/usr/bin/env bash
# Installs everything Tolvane needs on Debian 12 and brings the two
# dependencies that have no usable binary package (Clipper 6.4.2 with its
# third coordinate, and nanosvg.h) into third_party/.
#
# Idempotent: packages already present are not reinstalled, and the source
# packages are fetched once into a cache folder outside the build tree
# ($TOLVANE_CACHE, default ~/.cache/tolvane).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TOLVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tolvane}
third=$here/third_party

if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfmt-dev
  libwxgtk3.2-dev
  libocct-foundation-dev libocct-modeling-data-dev
  libocct-modeling-algorithms-dev libocct-data-exchange-dev libtbb-dev
  occt-misc
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libglm-dev libstb-dev zlib1g-dev nettle-dev libcurl4-openssl-dev ca-certificates
  xvfb xauth openbox x11-utils locales xz-utils bzip2 dpkg-dev patch clang-format
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done

apt_updated=0
apt_update() {
  if [ $apt_updated -eq 0 ]; then
    "${as_root[@]}" apt-get update -q
    apt_updated=1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt_update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so tests can prove that numbers in files
# never follow the process locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup: generating de_DE.UTF-8"
  if [ -f /etc/locale.gen ] && grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    "${as_root[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen
fi

# deb-src entries are derived from the machine's own Debian sources, so no
# host name is written here.
enable_deb_src() {
  local codename target tmp
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  target=/etc/apt/sources.list.d/tolvane-deb-src.sources
  tmp=$(mktemp)
  # deb822 files: copy each stanza that serves this release as deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$target" ] && continue
    awk -v rel="$codename" '
      function flush() {
        if (n > 0 && isdeb && suiteok) {
          for (i = 1; i <= n; i++) {
            if (lines[i] ~ /^Types:/) print "Types: deb-src"; else print lines[i]
          }
          print ""
        }
        n = 0; isdeb = 0; suiteok = 0
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      {
        lines[++n] = $0
        if ($0 ~ /^Types:/ && $0 ~ /(^|[ \t])deb([ \t]|$)/ && $0 !~ /deb-src/) isdeb = 1
        if ($0 ~ /^Suites:/) {
          m = split($0, s, /[ \t]+/)
          for (i = 2; i <= m; i++) if (s[i] == rel || index(s[i], rel "-") == 1) suiteok = 1
        }
      }
      END { flush() }' "$f" >>"$tmp"
  done
  # One-line sources.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$codename" '
      $1 == "deb" {
        for (i = 2; i <= NF; i++) if ($i == rel || index($i, rel "-") == 1) { $1 = "deb-src"; print; next }
      }' "$f" >>"$tmp.list"
  done
  local changed=0
  if [ -s "$tmp" ] && ! cmp -s "$tmp" "$target" 2>/dev/null; then
    "${as_root[@]}" cp "$tmp" "$target"; changed=1
  fi
  if [ -s "$tmp.list" ] && ! cmp -s "$tmp.list" /etc/apt/sources.list.d/tolvane-deb-src.list 2>/dev/null; then
    "${as_root[@]}" cp "$tmp.list" /etc/apt/sources.list.d/tolvane-deb-src.list; changed=1
  fi
  rm -f "$tmp" "$tmp.list"
  if [ $changed -eq 1 ] || [ $apt_updated -eq 0 ]; then
    apt_updated=0
    apt_update
  fi
}

# Downloads the orig tarball of a source package into the cache, retrying,
# since a listed source package can still fail to download now and then.
fetch_source() {
  local pkg=$1
  local dir=$cache/src/$pkg tries
  if ls "$dir"/*.orig.tar.* >/dev/null 2>&1; then return 0; fi
  [ -n "${deb_src_ready:-}" ] || { enable_deb_src; deb_src_ready=1; }
  mkdir -p "$dir"
  for tries in 1 2 3 4; do
    if (cd "$dir" && apt-get source --download-only -q "$pkg"); then
      ls "$dir"/*.orig.tar.* >/dev/null 2>&1 && return 0
    fi
    echo "setup: fetching $pkg failed (attempt $tries), retrying" >&2
    sleep $((tries * 3))
  done
  echo "setup: could not fetch the source package $pkg" >&2
  return 1
}

# Clipper 6.4.2 with its third coordinate.
clipper_dir=$third/clipper
if [ ! -f "$clipper_dir/clipper.hpp" ] || ! grep -q '^#define use_xyz' "$clipper_dir/clipper.hpp"; then
  fetch_source libpolyclipping
  tmpd=$(mktemp -d)
  tar -xf "$cache"/src/libpolyclipping/*.orig.tar.* -C "$tmpd" --wildcards '*/cpp/clipper.cpp' '*/cpp/clipper.hpp'
  mkdir -p "$clipper_dir"
  cp "$(find "$tmpd" -path '*/cpp/clipper.cpp' | head -n1)" "$clipper_dir/clipper.cpp"
  cp "$(find "$tmpd" -path '*/cpp/clipper.hpp' | head -n1)" "$clipper_dir/clipper.hpp"
  rm -rf "$tmpd"
  sed -i 's@^//#define use_xyz@#define use_xyz@' "$clipper_dir/clipper.hpp"
  grep -q '^#define use_xyz' "$clipper_dir/clipper.hpp" || { echo "setup: could not enable use_xyz in clipper.hpp" >&2; exit 1; }
  grep -q 'CLIPPER_VERSION "6.4.2"' "$clipper_dir/clipper.hpp" || { echo "setup: clipper.hpp is not version 6.4.2" >&2; exit 1; }
fi

# nanosvg.h from wxWidgets' sources (only that header is kept), with the
# mends of scripts/patches/ in the order listed. A copy brought by an earlier
# run gets the mends it lacks; one that takes neither a mend nor its reverse
# is brought again and mended from the start.
nanosvg_dir=$third/nanosvg
nanosvg_mends=(nanosvg-url-and-opacity.patch nanosvg-transform-arguments.patch
  nanosvg-empty-style-declaration.patch nanosvg-aspect-ratio-default.patch
  nanosvg-aspect-ratio-y-keyword.patch)
extract_nanosvg() {
  fetch_source wxwidgets3.2
  local tmpd
  tmpd=$(mktemp -d)
  tar -xf "$cache"/src/wxwidgets3.2/*.orig.tar.* -C "$tmpd" --wildcards '*/3rdparty/nanosvg/src/nanosvg.h'
  mkdir -p "$nanosvg_dir"
  cp "$(find "$tmpd" -path '*/3rdparty/nanosvg/src/nanosvg.h' | head -n1)" "$nanosvg_dir/nanosvg.h"
  rm -rf "$tmpd"
}
mend_nanosvg() {
  local mend=$here/scripts/patches/$1
  shift
  patch -d "$nanosvg_dir" -p1 -f -s --fuzz=0 --no-backup-if-mismatch "$@" <"$mend" >/dev/null
}
# Applies each mend the header lacks; false when one takes neither way.
mend_nanosvg_all() {
  local mend
  for mend in "${nanosvg_mends[@]}"; do
    mend_nanosvg "$mend" -R --dry-run && continue
    mend_nanosvg "$mend" -N --dry-run || return 1
    echo "setup: mending third_party/nanosvg/nanosvg.h with $mend"
    mend_nanosvg "$mend" -N || return 1
  done
}
[ -f "$nanosvg_dir/nanosvg.h" ] || extract_nanosvg
if ! mend_nanosvg_all; then
  echo "setup: third_party/nanosvg/nanosvg.h does not take its mends; bringing it again"
  extract_nanosvg
  mend_nanosvg_all || { echo "setup: could not mend nanosvg.h with ${nanosvg_mends[*]}" >&2; exit 1; }
fi

echo "setup: dependencies ready"
