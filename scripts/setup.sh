#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need; does nothing when all are there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache g++ gcc clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev libsqlite3-dev liblmdb-dev
  python3 python3-aiosmtpd python3-pysnmp4 procps passwd rsyslog snmptrapd iproute2 strace stress-ng util-linux openssl opensmtpd socat
  sqlite3 miller tzdata locales logrotate
  qt6-base-dev xvfb xauth xdotool xterm imagemagick poppler-utils python3-pyatspi at-spi2-core dbus-x11 dbus-daemon
  unixodbc unixodbc-dev odbcinst python3-pyodbc libsqliteodbc
  fonts-dejavu-core fonts-liberation2
  dpkg-dev lintian desktop-file-utils debconf systemd init-system-helpers fakeroot
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  # The tests start their own smtpd and snmptrapd; a package's service started by the install
  # would hold the one smtpd control socket. Deny service starts for this install only.
  policy=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
  fi
  rc=0
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" || rc=$?
  if [ -n "$policy" ]; then $SUDO rm -f "$policy"; fi
  [ "$rc" -eq 0 ] || exit "$rc"
fi

# The store exporter's tests write numbers under a German locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the locale de_DE.UTF-8"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
# The setup library's text conversions are tested in a Latin-1 locale too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.iso-\?8859-\?1'; then
  echo "setup: generating the locale de_DE.ISO-8859-1"
  $SUDO localedef -i de_DE -f ISO-8859-1 de_DE.ISO-8859-1
fi
