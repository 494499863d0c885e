#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo host database (first time only)
# and starts TarvoModulo on it as the host ERP would.
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar
compilar
DATOS="${TARVO_DATOS:-$HOME/.local/share/tarvo/demo}"
BD="$DATOS/KELVO.FDB"
if [ ! -f "$BD" ]; then
  mkdir -p "$DATOS"
  "$BUILD/bin/kelvo" demo "$BD"
fi
exec "$BUILD/bin/kelvo" lanzar "$BD" "$@"
