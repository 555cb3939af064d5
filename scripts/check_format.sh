#!/usr/bin/env bash
# Fails when a tracked C++ file (.h, .cpp) differs from what clang-format
# makes of it under the repository's .clang-format, and lists each such file.
# With file arguments, checks only those.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.h' '*.cpp')
fi
offenders=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$file" >/dev/null 2>&1; then
    offenders+=("$file")
  fi
done
if [ "${#offenders[@]}" -gt 0 ]; then
  echo "check_format: ${#offenders[@]} of ${#files[@]} files differ from .clang-format" \
    "(clang-format -i FILE fixes one):"
  printf '  %s\n' "${offenders[@]}"
  exit 1
fi
echo "check_format: ok (${#files[@]} files)"
