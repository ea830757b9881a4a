#!/usr/bin/env bash
# Builds the Debian package from a build tree: stages the package layout with the install
# component "deb", adds the links, the control file (Depends from dpkg-shlibdeps), the
# maintainer scripts and the checksums, and packs it with dpkg-deb.
# usage: make_deb.sh <build folder> <installer folder of the build> <package file>
set -euo pipefail

build=$1
out=$2
package=$3
work=$out/work
stage=$work/debian/varnosk

rm -rf "$work"
mkdir -p "$work/debian"
umask 022
cmake --install "$build" --component deb --prefix "$stage" --strip >/dev/null

while IFS='|' read -r path to; do
  [ -n "$path" ] || continue
  mkdir -p "$stage$(dirname "$path")"
  ln -s "$to" "$stage$path"
done < "$out/package-links.txt"

mkdir -p "$stage/DEBIAN"
for s in postinst prerm postrm config; do
  install -m 0755 "$out/DEBIAN/$s" "$stage/DEBIAN/$s"
done
install -m 0644 "$out/DEBIAN/templates" "$stage/DEBIAN/templates"
(cd "$stage" && find etc -type f -printf '/%p\n' | sort) > "$stage/DEBIAN/conffiles"

# The libraries the ELF files need, as Debian packages; our own libraries beside them are
# the package's.
mapfile -t elves < <(find "$stage" -path "$stage/DEBIAN" -prune -o -type f -print |
                     while read -r f; do
                       if [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then echo "$f"; fi
                     done | sort)
printf 'Source: varnosk\n\nPackage: varnosk\nArchitecture: any\n' > "$work/debian/control"
(cd "$work" && dpkg-shlibdeps -O -l"$stage/usr/lib/varnosk/bin" "${elves[@]}") > "$work/shlibs" 2> "$work/shlibs.err" || {
  cat "$work/shlibs.err" >&2
  exit 1
}
depends=$(sed -n 's/^shlibs:Depends=//p' "$work/shlibs")
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s|%SHLIBS_DEPENDS%|$depends|" -e "s|%INSTALLED_SIZE%|$size|" "$out/control.in" > "$stage/DEBIAN/control"

(cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums" "$stage/DEBIAN/conffiles" "$stage/DEBIAN/control"

rm -f "$package"
# The lightest xz level: a fifth of the default's time for a sixth more size.
dpkg-deb -Zxz -z1 --build --root-owner-group "$stage" "$package" >/dev/null
echo "Built $package"
