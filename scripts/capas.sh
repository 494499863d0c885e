#!/usr/bin/env bash
# The folders depend one way: a file may include only its own folder and the
# folders listed before it below. TarvoModulo's main window is in modulo/programa,
# above every window's folder and TarvoAnalitica's: the windows reach it through
# modulo/conexion/Navegacion.h.
# Every spelling of an include counts: "a/b.h" and <a/b.h> from the tree's root,
# "b.h" and "../b.h" from the including file's folder, as the compiler finds them.
# Prints every include that breaks the rule and fails when there is one.
# Usage: capas.sh [TREE] (the repository by default; the test gives a small tree).
set -euo pipefail
RAIZ="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$RAIZ"

CAPAS="plataforma/sistema plataforma/fb plataforma/datos plataforma/ui plataforma/informes plataforma/pivote
qvlib modulo/conexion modulo/datos modulo/contratos modulo/consultas modulo/facturacion analitica
modulo/programa anfitrion tests"
CARPETAS=()
for c in plataforma qvlib modulo analitica anfitrion tests; do [ -d "$c" ] && CARPETAS+=("$c"); done

# The tree's files first (so that an include is resolved as the compiler would),
# then the sources to check, separated by a line "--".
{
  find "${CARPETAS[@]}" -type f -print
  echo "--"
} >"${TMPDIR:-/tmp}/capas.$$"
trap 'rm -f "${TMPDIR:-/tmp}/capas.$$"' EXIT

find "${CARPETAS[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  sort -z | xargs -0 awk -v capas="$CAPAS" -v lista="${TMPDIR:-/tmp}/capas.$$" '
    BEGIN {
      n = split(capas, orden, /[ \n]+/)
      for (i = 1; i <= n; i++) rango[orden[i]] = i
      while ((getline f < lista) > 0 && f != "--") existe[f] = 1
      close(lista)
    }
    # The layer of a path: the longest listed folder it starts with.
    function capa(ruta,   c, mejor) {
      mejor = ""
      for (c in rango)
        if (index(ruta, c "/") == 1 && length(c) > length(mejor)) mejor = c
      return mejor
    }
    # "a/./b/../c" as "a/c".
    function normal(ruta,   partes, k, m, salida, j) {
      m = split(ruta, partes, "/")
      j = 0
      for (k = 1; k <= m; k++) {
        if (partes[k] == "." || partes[k] == "") continue
        if (partes[k] == ".." && j > 0 && pila[j] != "..") { j--; continue }
        pila[++j] = partes[k]
      }
      salida = ""
      for (k = 1; k <= j; k++) salida = salida (k > 1 ? "/" : "") pila[k]
      return salida
    }
    FNR == 1 {
      propia = capa(FILENAME)
      carpeta = FILENAME
      sub(/\/[^\/]*$/, "", carpeta)
    }
    /^[ \t]*#[ \t]*include[ \t]*["<]/ {
      comillas = ($0 ~ /^[ \t]*#[ \t]*include[ \t]*"/)
      destino = $0
      sub(/^[^"<]*["<]/, "", destino); sub(/[">].*$/, "", destino)
      # Quotes look beside the file first; both forms then look from the root.
      junto = normal(carpeta "/" destino)
      if (comillas && (junto in existe)) destino = junto
      else destino = normal(destino)
      otra = capa(destino)
      if (propia != "" && otra != "" && rango[otra] > rango[propia]) {
        printf "%s:%d: %s incluye %s, que está por encima\n", FILENAME, FNR, propia, destino
        malos++
      }
    }
    END {
      if (malos) { printf "%d inclusiones rompen el orden de las carpetas.\n", malos; exit 1 }
    }'
