#!/usr/bin/env bash
# scripts/capas.sh on a small tree: every spelling of an include that goes up a
# folder is caught (the main window's header among them), and the includes that
# keep the order pass.
set -euo pipefail
CAPAS="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/capas.sh"
ARBOL="$(mktemp -d "${TMPDIR:-/tmp}/capas-prueba.XXXXXX")"
trap 'rm -rf "$ARBOL"' EXIT
mkdir -p "$ARBOL"/plataforma/fb "$ARBOL"/modulo/conexion "$ARBOL"/modulo/datos "$ARBOL"/modulo/contratos \
  "$ARBOL"/modulo/programa "$ARBOL"/analitica
touch "$ARBOL"/plataforma/fb/fb.h "$ARBOL"/modulo/datos/Datos.h "$ARBOL"/modulo/contratos/Contratos.h \
  "$ARBOL"/modulo/programa/principal.h
cat >"$ARBOL"/modulo/conexion/Bien.cpp <<'FIN'
#include "plataforma/fb/fb.h"
#include <plataforma/fb/fb.h>
#include "../../plataforma/fb/fb.h"
#include <QString>
FIN
cat >"$ARBOL"/modulo/conexion/Mal.cpp <<'FIN'
#include "modulo/datos/Datos.h"
#include <modulo/datos/Datos.h>
#include "../datos/Datos.h"
#include "./../datos/Datos.h"
FIN
cat >"$ARBOL"/modulo/programa/Bien.cpp <<'FIN'
#include "modulo/programa/principal.h"
#include "../contratos/Contratos.h"
#include "modulo/datos/Datos.h"
FIN
cat >"$ARBOL"/modulo/contratos/Ventana.cpp <<'FIN'
#include "../programa/principal.h"
FIN
cat >"$ARBOL"/analitica/Analitica.cpp <<'FIN'
#include <modulo/programa/principal.h>
FIN
if salida="$(bash "$CAPAS" "$ARBOL" 2>&1)"; then
  echo "capas.sh no falla con inclusiones hacia arriba:"; echo "$salida"; exit 1
fi
fallos=0
for esperado in "Mal.cpp:1:" "Mal.cpp:2:" "Mal.cpp:3:" "Mal.cpp:4:" \
                "Ventana.cpp:1: modulo/contratos incluye modulo/programa/principal.h" \
                "Analitica.cpp:1: analitica incluye modulo/programa/principal.h"; do
  grep -qF "$esperado" <<<"$salida" || { echo "no se detecta: $esperado"; fallos=1; }
done
if grep -q "Bien.cpp" <<<"$salida"; then echo "se rechaza una inclusión correcta:"; echo "$salida"; fallos=1; fi
exit $fallos
