#!/usr/bin/env bash
# Nothing the build reads may lie outside the checkout. A source or test that
# includes a header by absolute path (or by a relative path that climbs above
# the source root), or a build file (CMakeLists.txt, *.cmake, a shell script,
# .ci/run) that names a path in the temporary folder or a home folder, builds
# on the machine that holds that file and nowhere else: a CI run there passes
# and proves nothing for a fresh machine. The tests' configuration and
# .ci/run run this check before anything is compiled.
#
#     tools/check_checkout.sh [SOURCE_ROOT]
#
# SOURCE_ROOT defaults to the checkout this script is in. Each refusal is a
# line "file:line: text: why"; the exit status is 1 when there is one, 0
# when there is none. Comment lines of build files are not read (a comment
# may say where a tool keeps its files); mktemp -t and $TMPDIR are the way to
# a scratch folder and pass. Build trees (build*/), the written sample and
# git's folder are not sources.
set -u
usage() {
  echo "usage: tools/check_checkout.sh [SOURCE_ROOT]"
  echo "Refuses an include by absolute path or from above the root, and a build"
  echo "file's path into the temporary folder or a home folder; names file and line."
}
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
[ "$#" -le 1 ] || { usage >&2; exit 2; }
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -f "$root/CMakeLists.txt" ] || { echo "check_checkout: $root is not a source root (no CMakeLists.txt there)" >&2; exit 2; }
root=$(cd "$root" && pwd -P)
cd "$root" || exit 2

faults=0
fault() { # file line text why
  local text
  text=$(printf '%s' "$3" | sed 's/^[[:space:]]*//')
  echo "$1:$2: $text: $4"
  faults=$((faults + 1))
}
# The tree's files of one kind, without the folders that are not sources.
files() {
  find . \( -path './build*' -o -path ./sample -o -path ./.git -o -path ./.cache \) -prune -o \
    -type f \( "$@" \) -print | sed 's|^\./||' | LC_ALL=C sort
}

# Each file of the list on the input once, with grep's "file:line:text" for
# every line that matches the pattern ($1).
matches() {
  xargs -r -d '\n' grep -nHE -- "$1" || true
}

# Sources: an #include whose path starts at the root of the file system or
# in a home folder, or climbs out of the checkout.
while IFS=: read -r file number text; do
  path=$(printf '%s' "$text" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/')
  case "$path" in
    /* | "~"*) fault "$file" "$number" "$text" "includes a header by absolute path, outside the checkout" ;;
    ../*)
      target=$(realpath -m "$(dirname "$file")/$path")
      case "$target/" in
        "$root"/*) ;;
        *) fault "$file" "$number" "$text" "includes a header from outside the checkout" ;;
      esac ;;
  esac
done < <(files -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' -o -name '*.hh' \
               -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inl' -o -name '*.inc' |
         matches '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](/|~|\.\./)')

# Build files: a path into /tmp, /var/tmp, /home or /root, or the home
# folder by ~ or $HOME, outside a comment. (The pattern is written so that
# its own line does not match it.)
folders='tmp|var/tmp|home|root'
outside="(^|[^A-Za-z0-9_.\$}-])/($folders)([/ \"')]|\$)|[~]/|[$](HOME|[{]HOME[}]|ENV[{]HOME[}])"
while IFS=: read -r file number text; do
  case "$text" in [[:space:]]*"#"* | "#"*) continue ;; esac
  fault "$file" "$number" "$text" "names a path in the temporary folder or a home folder, outside the checkout"
done < <(files -name CMakeLists.txt -o -name '*.cmake' -o -name '*.sh' -o -path ./.ci/run | matches "$outside")

if [ "$faults" -gt 0 ]; then
  echo "check_checkout: $faults place(s) reach outside the checkout"
  exit 1
fi
echo "check_checkout: nothing reaches outside the checkout"
