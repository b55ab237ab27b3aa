#!/bin/sh
# Gathers every text passed to Tr() or marked with N_() under src/ into
# po/ravelstock.pot and merges it into each catalogue named in po/LINGUAS.
# With --check, changes nothing and fails when a text of the sources has no
# finished translation in one of the catalogues.
# Usage: update-po.sh [--check] [source folder]
set -e

check=
if [ "$1" = "--check" ]; then
  check=1
  shift
fi
top=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$top"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(sed -n 's/^project(Ravelstock VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "$work/files"
# Line numbers are left out so that a moved line does not change the catalogues.
xgettext --language=C++ --qt --from-code=UTF-8 --keyword= --keyword=Tr --keyword=TrN:1,2 --keyword=N_ \
  --flag=Tr:1:pass-qt-format --flag=TrN:1:pass-qt-format --flag=TrN:2:pass-qt-format --flag=N_:1:pass-qt-format \
  --add-comments=TRANSLATORS: --add-location=file \
  --package-name=Ravelstock --package-version="$version" --msgid-bugs-address=https://ravelstock.org/ \
  --copyright-holder="The Ravelstock developers" \
  --files-from="$work/files" --output="$work/ravelstock.pot"

languages=$(sed -e 's/#.*//' po/LINGUAS)

if [ -n "$check" ]; then
  status=0
  for lang in $languages; do
    # Untranslated and fuzzy entries count as missing.
    msgcmp --no-fuzzy-matching "po/$lang.po" "$work/ravelstock.pot" || status=1
    msgfmt --check --output-file=/dev/null "po/$lang.po" || status=1
  done
  [ $status -eq 0 ] || echo "Run 'make pot' and translate the new texts in po/<lang>.po." >&2
  exit $status
fi

# The template changes only when its texts do, not with every run's date.
grep -v '^"POT-Creation-Date:' "$work/ravelstock.pot" > "$work/new.txt"
: > "$work/old.txt"
[ -f po/ravelstock.pot ] && grep -v '^"POT-Creation-Date:' po/ravelstock.pot > "$work/old.txt"
if ! cmp -s "$work/new.txt" "$work/old.txt"; then
  cp "$work/ravelstock.pot" po/ravelstock.pot
  echo "po/ravelstock.pot: updated"
fi
for lang in $languages; do
  if [ -f "po/$lang.po" ]; then
    msgmerge --quiet --update --backup=none --previous "po/$lang.po" po/ravelstock.pot
  else
    msginit --no-translator --locale="$lang" --input=po/ravelstock.pot --output-file="po/$lang.po"
  fi
  printf 'po/%s.po: ' "$lang"
  msgfmt --statistics --output-file=/dev/null "po/$lang.po" 2>&1
done
