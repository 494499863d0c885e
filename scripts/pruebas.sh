#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/comun.sh"
instalar
configurar
# Before building: whatever a fresh machine would miss is named now, not at a build error.
comprobar_paquetes
construir
cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
ctest -j"${TARVO_JOBS:-$(nproc)}" --output-on-failure --timeout 600
