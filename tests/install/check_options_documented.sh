#!/usr/bin/env bash
# Checks that the documents which list the options of `tondoreel` say what its --help says.
#
#   check_options_documented.sh man TONDOREEL PAGE
#     PAGE (the manual page as installed, gzip'ed or not) renders without a warning, and its
#     OPTIONS section, as `man` shows it, is every option of --help with the same names, value
#     name and description, in the same order, and nothing else.
#   check_options_documented.sh man-render PAGE
#     PAGE renders without a warning (the window's page, which lists no options).
#   check_options_documented.sh readme TONDOREEL README
#     README's usage block (the fenced block that starts with "Usage: tondoreel") is the text of
#     `tondoreel --help`, line for line.
#
# Each failure names what is missing or shows the difference, and says where to fix it.
set -euo pipefail
mode=${1-}
tondoreel=${2-}
document=${3-}
if [ "$mode" = man-render ]; then
  document=$tondoreel
fi

# The help as a user who typed `tondoreel --help` sees it: Qt names the program in the usage
# line by the name it was started under.
help_text() {
  (exec -a tondoreel "$tondoreel" --help)
}

# One line per option of --help: its entry ("-p, --profile NAME", value name without Qt's angle
# brackets), a tab, and its description with the wrapping undone.
help_options() {
  help_text | awk '
    /^Options:$/ { inside = 1; next }
    inside && /^$/ { inside = 0 }
    !inside { next }
    /^  -/ {
      if (entry != "") print entry "\t" text
      line = substr($0, 3)
      split_at = match(line, /  +/)
      if (split_at) {
        entry = substr(line, 1, split_at - 1)
        text = substr(line, split_at + RLENGTH)
      } else {
        entry = line
        text = ""
      }
      gsub(/[<>]/, "", entry)
      next
    }
    {
      sub(/^ +/, "")
      text = (text == "" ? $0 : text " " $0)
    }
    END { if (entry != "") print entry "\t" text }'
}

# Each line with its runs of blanks made one space.
one_space() { sed 's/[[:blank:]][[:blank:]]*/ /g; s/^ //; s/ $//'; }

check_man() {
  local warnings
  # As lintian reads a page: every warning of groff and man counts.
  warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$document" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$document: man warns:" >&2
    echo "$warnings" >&2
    return 1
  fi
  [ "$mode" = man-render ] && return 0

  local options expected entries status=0
  options=$(help_options)
  [ -n "$options" ] || { echo "no options found in '$tondoreel --help'" >&2; return 1; }
  expected=$(tr '\t' ' ' <<<"$options" | one_space)
  # Plain ASCII, wide and without hyphenation, so that each entry is its words in order; one
  # line per entry (the paragraphs of the section).
  entries=$(LC_ALL=C MANWIDTH=300 man --nh --nj -l "$document" |
    awk '/^OPTIONS$/ { inside = 1; next } inside && /^[^ ]/ { inside = 0 } inside' |
    awk -v RS= '{ gsub(/[ \t\n]+/, " "); sub(/^ /, ""); sub(/ $/, ""); print }')
  while IFS= read -r option; do
    if ! grep -qxF -- "$option" <<<"$entries"; then
      echo "$document: OPTIONS lacks, as --help shows it: $option" >&2
      status=1
    fi
  done <<<"$expected"
  if [ "$entries" != "$expected" ]; then
    echo "$document: OPTIONS is not the options of --help, in their order and nothing else" >&2
    diff -u --label "tondoreel --help" --label "$document" <(echo "$expected") \
      <(echo "$entries") >&2 || true
    status=1
  fi
  [ $status -eq 0 ] || echo "(the page is generated from cli_option_table() in src/cli/cli_options.cpp)" >&2
  return $status
}

check_readme() {
  local block
  block=$(awk '
    /^```/ { if (inside) exit; fence = 1; next }
    fence && /^Usage: tondoreel / { inside = 1 }
    { fence = 0 }
    inside' "$document")
  if [ -z "$block" ]; then
    echo "$document: no fenced block that starts with 'Usage: tondoreel '" >&2
    return 1
  fi
  if ! diff -u --label "$document (usage block)" --label "tondoreel --help" <(echo "$block") \
      <(help_text) >&2; then
    echo "$document: the usage block is not what 'tondoreel --help' prints; paste its output" >&2
    return 1
  fi
}

case "$mode" in
  man | man-render) check_man ;;
  readme) check_readme ;;
  *)
    echo "usage: $0 man|readme TONDOREEL DOCUMENT, or $0 man-render PAGE" >&2
    exit 2
    ;;
esac
