#!/usr/bin/env bash
# scripts/formato.sh on a small tree: a file off the style fails the check and is named,
# --aplicar mends it, and then the check passes.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARBOL="$(mktemp -d "${TMPDIR:-/tmp}/formato-prueba.XXXXXX")"
trap 'rm -rf "$ARBOL"' EXIT
cp "$RAIZ/.clang-format" "$ARBOL/"
mkdir -p "$ARBOL/modulo/datos"
printf 'int suma(int a, int b) { return a + b; }\n' >"$ARBOL/modulo/datos/Bien.cpp"
printf 'int  resta( int a,int b ){ return a-b; }\n' >"$ARBOL/modulo/datos/Mal.cpp"
if salida="$(bash "$RAIZ/scripts/formato.sh" "$ARBOL" 2>&1)"; then
  echo "formato.sh no falla con un fichero sin formato:"; echo "$salida"; exit 1
fi
grep -q "modulo/datos/Mal.cpp" <<<"$salida" || { echo "no nombra el fichero sin formato:"; echo "$salida"; exit 1; }
if grep -q "Bien.cpp" <<<"$salida"; then echo "rechaza un fichero con formato:"; echo "$salida"; exit 1; fi
bash "$RAIZ/scripts/formato.sh" --aplicar "$ARBOL"
bash "$RAIZ/scripts/formato.sh" "$ARBOL" || { echo "tras --aplicar aún falla"; exit 1; }
