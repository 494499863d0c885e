#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
# The folders include one way: seconds to check, so before anything is installed or built.
bash "$RAIZ/scripts/capas.sh"
instalar
configurar
# Before building: whatever a fresh machine would miss is named now, not at a build error.
comprobar_paquetes
construir

# The server-path tests run on a Firebird server of our own, never on the system's
# service: its own port, configuration and SYSDBA password, stopped at the end.
source "$RAIZ/scripts/servidor_fb.sh"
SERVIDOR_FB_CARPETA="$(mktemp -d "${TMPDIR:-/tmp}/tarvo-servidor-fb.XXXXXX")"
terminar_servidor_fb() {
  parar_servidor_fb || true
  rm -rf "$SERVIDOR_FB_CARPETA" || true
}
trap terminar_servidor_fb EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
if ! arrancar_servidor_fb "$SERVIDOR_FB_CARPETA"; then
  echo "No se ha podido arrancar el servidor Firebird de las pruebas (paquete firebird3.0-server);" \
       "las pruebas del servidor no pueden correr." >&2
  exit 1
fi
echo "Servidor Firebird de pruebas en 127.0.0.1, puerto ${TARVO_PRUEBAS_FB_SERVIDOR#localhost/}."

cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
ctest -j"${TARVO_JOBS:-$(nproc)}" --output-on-failure --timeout 600
