#!/usr/bin/env bash
# Every C++ source of the tree as .clang-format writes it.
# Usage: formato.sh [--aplicar] [TREE]
#   without --aplicar: prints each file clang-format would change and fails when there is one;
#   with --aplicar:    rewrites them in place.
# The repository's style is clang-format 14's (Debian 12's, which scripts/comun.sh installs): another
# version may place a few tokens otherwise, so the check takes clang-format-14 when it is there.
set -euo pipefail
APLICAR=0
if [ "${1:-}" = "--aplicar" ]; then APLICAR=1; shift; fi
RAIZ="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$RAIZ"

FORMATO="$(command -v clang-format-14 || command -v clang-format || true)"
[ -n "$FORMATO" ] || { echo "formato.sh: falta clang-format (scripts/comun.sh lo instala)." >&2; exit 1; }
[ -f .clang-format ] || { echo "formato.sh: $RAIZ no tiene .clang-format." >&2; exit 1; }

CARPETAS=()
for c in plataforma qvlib modulo analitica anfitrion tests; do [ -d "$c" ] && CARPETAS+=("$c"); done
[ ${#CARPETAS[@]} -gt 0 ] || { echo "formato.sh: $RAIZ no tiene las carpetas del proyecto." >&2; exit 1; }

if [ "$APLICAR" = 1 ]; then
  find "${CARPETAS[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
    xargs -0 -r -P "${TARVO_JOBS:-4}" -n 40 "$FORMATO" --style=file -i
  exit 0
fi

# One line per file that would change (clang-format fails on it with --Werror).
salida="$(find "${CARPETAS[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  xargs -0 -r -P "${TARVO_JOBS:-4}" -n 40 sh -c '
    for f; do "$0" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' "$FORMATO" |
  LC_ALL=C sort)"
if [ -n "$salida" ]; then
  echo "Ficheros sin el formato de .clang-format (bash scripts/formato.sh --aplicar los arregla):"
  echo "$salida"
  exit 1
fi
