#!/usr/bin/env bash
# Our own Firebird server for the tests of the server path, apart from any system
# service the package may have started: its own root (configuration, security
# database with a SYSDBA password made for this run), its own lock folder and a
# free port on 127.0.0.1, all under one folder. The password is never written to
# standard output or to a log, only to a file that only its owner can read.
#
# Sourced (scripts/pruebas.sh):
#   arrancar_servidor_fb CARPETA   starts it; exports TARVO_PRUEBAS_FB_SERVIDOR (localhost/PUERTO),
#                                  TARVO_PRUEBAS_FB_USUARIO and TARVO_PRUEBAS_FB_CLAVE
#   parar_servidor_fb              stops it (nothing when none is running)
# As a program (the test fixture, when the test command did not start one):
#   servidor_fb.sh servir CARPETA  starts it, writes "listo PUERTO" and stays until it gets a
#                                  signal or the server ends; the password is in CARPETA/clave
# Without a server on this machine both end with status 2 and say why; any other
# failure with status 1.

FB_SERVIDOR_BIN="${TARVO_FB_SERVIDOR_BIN:-/usr/sbin/firebird}"
FB_ISQL="${TARVO_FB_ISQL:-isql-fb}"
_fb_pid=""
_fb_carpeta=""

_fb_biblioteca() {
  local c
  for c in "${TARVO_FIREBIRD_LIB:-}" /usr/lib/x86_64-linux-gnu/firebird/3.0 \
           /usr/lib/aarch64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0; do
    [ -n "$c" ] && [ -d "$c/plugins" ] && { echo "$c"; return 0; }
  done
  return 1
}

# A port nobody listens on, from the range the system does not hand out itself.
_fb_puerto_libre() {
  local p i
  for i in $(seq 1 50); do
    p=$(( 20000 + RANDOM % 12000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}

_fb_configurar() {
  local raiz="$1" lib="$2" puerto="$3"
  cat > "$raiz/firebird.conf" <<EOF
# Tarvo: servidor propio de las pruebas
ServerMode = Super
RemoteServicePort = $puerto
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $raiz/security3.fdb
AuthServer = Srp
UserManager = Srp
EOF
}

arrancar_servidor_fb() {
  local carpeta="$1"
  if [ ! -x "$FB_SERVIDOR_BIN" ]; then
    echo "No hay servidor Firebird en esta máquina: falta $FB_SERVIDOR_BIN (paquete firebird3.0-server)." >&2
    return 2
  fi
  local lib
  if ! lib="$(_fb_biblioteca)"; then
    echo "No se encuentran los módulos de Firebird 3 (firebird3.0-server-core)." >&2
    return 2
  fi
  if ! command -v "$FB_ISQL" >/dev/null; then
    echo "Falta $FB_ISQL (paquete firebird3.0-utils) para preparar el servidor de pruebas." >&2
    return 2
  fi
  mkdir -p "$carpeta" && chmod 700 "$carpeta" || return 1
  local raiz="$carpeta/raiz" bloqueos="$carpeta/bloqueos"
  rm -rf "$raiz" "$bloqueos"
  mkdir -p "$raiz/intl" "$bloqueos" || return 1
  # The character-set module must be a real file in the root's own intl folder.
  cp -L "$lib"/intl/* "$raiz/intl/" || return 1
  local n
  for n in plugins firebird.msg lib UDF; do
    [ -e "$lib/$n" ] && ln -s "$lib/$n" "$raiz/$n"
  done
  [ -e "$lib/plugins.conf" ] && cp -L "$lib/plugins.conf" "$raiz/plugins.conf"
  echo "security.db = $raiz/security3.fdb" > "$raiz/databases.conf"

  local clave puerto intento log="$carpeta/servidor.log"
  clave="$(head -c 48 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9')"
  clave="${clave:0:24}"
  [ ${#clave} -ge 16 ] || { echo "No se ha podido generar la clave del servidor de pruebas." >&2; return 1; }
  ( umask 077; printf '%s' "$clave" > "$carpeta/clave" ) || return 1

  # The security database and its SYSDBA, made with the embedded engine on our
  # own root before the server runs; the password goes through standard input.
  _fb_configurar "$raiz" "$lib" 0
  if ! { echo "CREATE DATABASE '$raiz/security3.fdb';"
         echo "INPUT /usr/share/firebird/3.0/security.sql;"; } |
       FIREBIRD="$raiz" FIREBIRD_LOCK="$bloqueos" FIREBIRD_TMP="$bloqueos" \
         "$FB_ISQL" -q -bail -user SYSDBA >"$carpeta/preparacion.log" 2>&1 ||
     ! printf "CREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$clave" |
       FIREBIRD="$raiz" FIREBIRD_LOCK="$bloqueos" FIREBIRD_TMP="$bloqueos" \
         "$FB_ISQL" -q -bail -user SYSDBA "$raiz/security3.fdb" >>"$carpeta/preparacion.log" 2>&1; then
    echo "No se ha podido crear la base de seguridad del servidor de pruebas:" >&2
    cat "$carpeta/preparacion.log" >&2
    return 1
  fi

  # Another process may take the port between the look and the start: a few tries.
  for intento in 1 2 3 4 5; do
    puerto="$(_fb_puerto_libre)" || { echo "No hay ningún puerto libre para el servidor de pruebas." >&2; return 1; }
    _fb_configurar "$raiz" "$lib" "$puerto"
    FIREBIRD="$raiz" FIREBIRD_LOCK="$bloqueos" FIREBIRD_TMP="$bloqueos" \
      "$FB_SERVIDOR_BIN" </dev/null >"$log" 2>&1 &
    _fb_pid=$!
    _fb_carpeta="$carpeta"
    echo "$_fb_pid" > "$carpeta/pid"
    # Ready once it accepts a connection on its port, given up after 30 s.
    local i
    for i in $(seq 1 300); do
      kill -0 "$_fb_pid" 2>/dev/null || break
      if (exec 3<>"/dev/tcp/127.0.0.1/$puerto") 2>/dev/null; then break; fi
      sleep 0.1
    done
    if kill -0 "$_fb_pid" 2>/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$puerto") 2>/dev/null; then
      # It is ours and takes our SYSDBA: a database made through it.
      if printf "CREATE DATABASE 'localhost/%s:%s' USER 'SYSDBA' PASSWORD '%s';\n" \
           "$puerto" "$carpeta/comprobacion.fdb" "$clave" |
         FIREBIRD="$raiz" FIREBIRD_LOCK="$bloqueos" "$FB_ISQL" -q -bail >>"$carpeta/preparacion.log" 2>&1; then
        export TARVO_PRUEBAS_FB_SERVIDOR="localhost/$puerto"
        export TARVO_PRUEBAS_FB_USUARIO="SYSDBA"
        export TARVO_PRUEBAS_FB_CLAVE="$clave"
        return 0
      fi
    fi
    parar_servidor_fb
  done
  echo "El servidor Firebird de pruebas no ha arrancado en 127.0.0.1:" >&2
  cat "$carpeta/preparacion.log" "$log" >&2 2>/dev/null
  return 1
}

parar_servidor_fb() {
  [ -n "$_fb_pid" ] || return 0
  if kill -0 "$_fb_pid" 2>/dev/null; then
    kill -TERM "$_fb_pid" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do
      kill -0 "$_fb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$_fb_pid" 2>/dev/null || true
    wait "$_fb_pid" 2>/dev/null || true
  fi
  if [ -n "$_fb_carpeta" ]; then rm -f "$_fb_carpeta/pid"; fi
  _fb_pid=""
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  case "${1:-}" in
    servir)
      [ -n "${2:-}" ] || { echo "Uso: $0 servir CARPETA" >&2; exit 2; }
      trap 'parar_servidor_fb; exit 0' TERM INT HUP
      arrancar_servidor_fb "$2" || exit $?
      echo "listo ${TARVO_PRUEBAS_FB_SERVIDOR#localhost/}"
      # Until we are told to go, or the server ends by itself.
      wait "$_fb_pid"
      estado=$?
      _fb_pid=""
      exit "$estado"
      ;;
    *)
      echo "Uso: $0 servir CARPETA" >&2
      exit 2
      ;;
  esac
fi
