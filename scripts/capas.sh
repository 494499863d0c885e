#!/usr/bin/env bash
# The folders depend one way: a file may include only its own folder and the
# folders listed before it below. Also no window includes the main window's
# header: the windows reach it through modulo/conexion/Navegacion.h.
# Prints every include that breaks the rule and fails when there is one.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$RAIZ"

CAPAS="plataforma/sistema plataforma/fb plataforma/datos plataforma/ui plataforma/informes plataforma/pivote
qvlib modulo/conexion modulo/datos modulo/contratos modulo/consultas modulo/facturacion modulo/programa
analitica anfitrion tests"

find plataforma qvlib modulo analitica anfitrion tests -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
  sort -z | xargs -0 awk -v capas="$CAPAS" '
    BEGIN {
      n = split(capas, lista, /[ \n]+/)
      for (i = 1; i <= n; i++) rango[lista[i]] = i
    }
    # The layer of a path: the longest listed folder it starts with.
    function capa(ruta,   c, mejor) {
      mejor = ""
      for (c in rango)
        if (index(ruta, c "/") == 1 && length(c) > length(mejor)) mejor = c
      return mejor
    }
    FNR == 1 { propia = capa(FILENAME) }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      destino = $0
      sub(/^[^"]*"/, "", destino); sub(/".*$/, "", destino)
      otra = capa(destino)
      if (propia != "" && otra != "" && rango[otra] > rango[propia]) {
        printf "%s:%d: %s incluye %s, que está por encima\n", FILENAME, FNR, propia, destino
        malos++
      }
      if (destino == "modulo/contratos/principal.h" && FILENAME != "modulo/contratos/principal.cpp" &&
          propia != "modulo/programa" && propia != "tests" && propia != "anfitrion") {
        printf "%s:%d: incluye la ventana principal; use modulo/conexion/Navegacion.h\n", FILENAME, FNR
        malos++
      }
    }
    END {
      if (malos) { printf "%d inclusiones rompen el orden de las carpetas.\n", malos; exit 1 }
    }'
