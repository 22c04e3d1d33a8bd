#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# when any of them is missing, and generates the de_DE.UTF-8 locale the
# tests run under. Runs as root or through sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | awk 'NF{print $1}')
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# `locale -a` spells it de_DE.utf8.
have_locale() { locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; }
if ! have_locale; then
  echo "Generating the locale de_DE.UTF-8"
  if [ -f /etc/locale.gen ] && grep -qE '^#?\s*de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i -E 's/^#\s*(de_DE\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  else
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null || $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
  if ! have_locale; then
    echo "setup: the locale de_DE.UTF-8 could not be generated" >&2
    exit 1
  fi
fi
