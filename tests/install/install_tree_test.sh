#!/bin/bash
# Installs the build into a temporary DESTDIR and checks the installed program as a user meets
# it: the expected files in the expected places, both programs running from there (the desktop
# program on the offscreen platform, finding its installed help pages), valid desktop entry and
# AppStream metainfo, manual pages that render without warnings and name every command and
# option of `mevrada-cli --help`, a bash completion that offers them, then make uninstall's
# script leaving nothing of the program behind.
#
# Usage: install_tree_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail

build=$1
source=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
prefix=/usr/local
root=$stage$prefix
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# --- The tree ----------------------------------------------------------------------------------
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >"$work/install.log"
expected=(
    bin/mevrada
    bin/mevrada-cli
    share/applications/org.mevrada.Mevrada.desktop
    share/metainfo/org.mevrada.Mevrada.metainfo.xml
    share/icons/hicolor/scalable/apps/mevrada.svg
    share/icons/hicolor/48x48/apps/mevrada.png
    share/icons/hicolor/128x128/apps/mevrada.png
    share/icons/hicolor/256x256/apps/mevrada.png
    share/man/man1/mevrada.1.gz
    share/man/man1/mevrada-cli.1.gz
    share/bash-completion/completions/mevrada-cli
    share/doc/mevrada/copyright
    share/doc/mevrada/changelog.gz
)
for page in "$source"/help/*; do
    expected+=("share/mevrada/help/$(basename "$page")")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "not installed: $file"
done
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/found"
printf '%s\n' "${expected[@]}" | sort >"$work/wanted"
extra=$(comm -13 "$work/wanted" "$work/found")
[ -z "$extra" ] || fail "installed but not expected: $extra"
for program in mevrada mevrada-cli; do
    [ -x "$root/bin/$program" ] || fail "$program is not executable"
done

# Each PNG icon is as large as the folder it lies in says (width and height in the IHDR chunk).
for size in 48 128 256; do
    png=$root/share/icons/hicolor/${size}x${size}/apps/mevrada.png
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || fail "mevrada.png in ${size}x${size} is $dims"
done

# --- The installed programs -------------------------------------------------------------------
cli=$root/bin/mevrada-cli
[ "$("$cli" --version)" = "mevrada-cli $version" ] || fail "mevrada-cli --version: $("$cli" --version)"
"$cli" info "$source/tests/data/tagged.mp3" >"$work/info" || fail "installed mevrada-cli info failed"
grep -q 'Title: *Fixture Title' "$work/info" || fail "installed mevrada-cli info: $(cat "$work/info")"

gui=$root/bin/mevrada
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$gui" --version)" = "mevrada $version" ] ||
    fail "mevrada --version without a display"
help_out=$(QT_QPA_PLATFORM=offscreen "$gui" --help)
grep -qxF "The Help menu shows the pages in $root/share/mevrada/help" <<<"$help_out" ||
    fail "installed mevrada does not find its installed help pages: $help_out"
# Beside a program in the build tree the build's own help folder wins.
build_help=$(QT_QPA_PLATFORM=offscreen "$build/bin/mevrada" --help)
grep -qxF "The Help menu shows the pages in $(cd "$build/bin" && pwd -P)/help" <<<"$build_help" ||
    fail "mevrada in the build tree does not use its help folder: $build_help"

# --- Desktop entry and AppStream metainfo -----------------------------------------------------
desktop=$root/share/applications/org.mevrada.Mevrada.desktop
desktop-file-validate "$desktop" >"$work/desktop" 2>&1 || true
[ ! -s "$work/desktop" ] || fail "desktop-file-validate: $(cat "$work/desktop")"
for key in 'Exec=mevrada %F' 'Icon=mevrada' 'MimeType=audio/mpeg;' \
    'Categories=AudioVideo;Audio;AudioVideoEditing;'; do
    grep -qxF "$key" "$desktop" || fail "desktop entry lacks $key"
done
metainfo=$root/share/metainfo/org.mevrada.Mevrada.metainfo.xml
appstreamcli validate --no-net --no-color "$metainfo" >"$work/appstream" 2>&1 ||
    fail "appstreamcli validate: $(cat "$work/appstream")"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "metainfo does not name version $version"

# --- Manual pages -----------------------------------------------------------------------------
for page in mevrada mevrada-cli; do
    file=$root/share/man/man1/$page.1.gz
    warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man -l $page failed"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    zcat "$file" | grep -qF "Mevrada $version" || fail "$page.1 does not name version $version"
done
grep -qF "PREFIX/share/mevrada/help" <(MANWIDTH=1000 man -l "$root/share/man/man1/mevrada.1.gz" 2>/dev/null) ||
    fail "mevrada.1 does not name the installed help folder"

# Every command and option that mevrada-cli's own help shows, from the main text and each
# command's text: the commands are the first words of the "Commands:" lines.
"$cli" --help >"$work/help"
commands=$(sed -n '/^Commands:/,/^$/p' "$work/help" | awk '/^  [a-z]/ {print $1}')
[ -n "$commands" ] || fail "no commands in mevrada-cli --help"
words=$(
    printf '%s\n' $commands
    for command in $commands; do
        "$cli" "$command" --help
    done | grep -oE '(^|[^a-zA-Z0-9-])--?[a-z][a-z0-9-]*' | grep -oE -- '--?[a-z][a-z0-9-]*'
    grep -oE -- '--[a-z][a-z0-9-]*' "$work/help"
)
words=$(sort -u <<<"$words")
manual=$(MANWIDTH=1000 man -l "$root/share/man/man1/mevrada-cli.1.gz" 2>/dev/null | col -b)
for word in $words; do
    grep -qE -- "(^|[^a-zA-Z0-9-])$word([^a-zA-Z0-9-]|$)" <<<"$manual" || fail "mevrada-cli.1 lacks $word"
done

# The completion offers every command after the program name and, after a command, every option
# of that command's help.
completion=$root/share/bash-completion/completions/mevrada-cli
complete_words() { # WORD... : the candidates bash would offer for the last word
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _mevrada_cli
             printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
offered=$(complete_words mevrada-cli '')
for command in $commands --help --version; do
    grep -qxF -- "$command" <<<"$offered" || fail "completion lacks the command $command"
done
for command in $commands; do
    offered=$(complete_words mevrada-cli "$command" -)
    for option in $("$cli" "$command" --help | grep -oE '(^|[^a-zA-Z0-9-])--?[a-z][a-z0-9-]*' |
        grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u); do
        grep -qxF -- "$option" <<<"$offered" || fail "completion of $command lacks $option"
    done
done
[ "$(complete_words mevrada-cli split in.mp3 --sections o)" = odd ] || fail "completion of --sections"

# --- Uninstall --------------------------------------------------------------------------------
cp "$build/install_manifest.txt" "$work/manifest"
cmake -DMANIFEST="$work/manifest" -DDESTDIR="$stage" -P "$source/cmake/Uninstall.cmake" >"$work/uninstall.log"
left=$(cd "$stage" && find . -type f -o -type l)
[ -z "$left" ] || fail "files left after uninstall: $left"
for folder in share/mevrada share/doc/mevrada; do
    [ ! -e "$root/$folder" ] || fail "$folder left after uninstall"
done
[ -d "$root/share/applications" ] || fail "uninstall removed the shared folder share/applications"

[ "$failures" -eq 0 ] || exit 1
echo "Installed tree, programs, desktop files, manual pages, completion and uninstall are right"
