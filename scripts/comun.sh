# Shared by the README's commands: installs what is missing and builds.
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TARVO_BUILD:-$RAIZ/build}"

PAQUETES=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-5compat-dev qt6-svg-dev libqt6svg6
  firebird3.0-server-core firebird3.0-server libfbclient2 firebird-dev firebird3.0-utils
  libxlsxwriter-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-translations-l10n
  xvfb xauth fonts-dejavu-core libqt6opengl6-dev libxcb1-dev xdg-utils poppler-utils unzip ccache clang-format)

instalar() {
  local faltan=()
  for p in "${PAQUETES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
  done
  [ ${#faltan[@]} -eq 0 ] && return 0
  echo "Instalando: ${faltan[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${faltan[@]}"
}

configurar() {
  # A compiler cache keeps rebuilds of a fresh clone short; paths are taken relative to
  # the parent folder so that several clones share it.
  local lanzador=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$RAIZ")}"
    export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
    lanzador=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # A warning fails the build (CMakeLists.txt sets it): the code builds without any.
  cmake -S "$RAIZ" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "${lanzador[@]}" >/dev/null
}

construir() {
  cmake --build "$BUILD" -j"${TARVO_JOBS:-$(nproc)}"
}

compilar() {
  configurar
  construir
}

# Proves on any machine what a fresh one would meet, from the configured build tree
# and before anything is built: every CMake package configuration the build found,
# every library its targets link and every file our own CMake lists look for must
# come from a package inside the Depends closure of PAQUETES (Recommends are not
# installed). Names the package that the list misses.
comprobar_paquetes() {
  local cache="$BUILD/CMakeCache.txt" ninja="$BUILD/build.ninja"
  if ! command -v dpkg-query >/dev/null || ! command -v apt-cache >/dev/null; then
    echo "No se pueden comprobar los paquetes: faltan dpkg-query o apt-cache." >&2
    return 1
  fi
  local -A clausura=()
  local p
  while IFS= read -r p; do clausura["$p"]=1; done < <(
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances "${PAQUETES[@]}" |
    awk '/^[^ ]/ {print} /^    [^ ]/ {print $1}' | sed 's/:any$//' | sort -u)
  local ficheros=() dir f v val
  # Package configurations, the ones found as dependencies of others included.
  while IFS= read -r dir; do
    for f in "$dir"/*Config.cmake "$dir"/*-config.cmake; do
      [ -f "$f" ] && ficheros+=("$f")
    done
  done < <(sed -n 's/^[A-Za-z0-9_.+-]*_DIR:PATH=\(\/.*\)$/\1/p' "$cache")
  # Libraries on the link lines (the build tree's own left out).
  while IFS= read -r f; do
    case "$f" in
      /*) [[ "$f" == "$BUILD"/* ]] || ficheros+=("$f") ;;
      -l*) val="$(${CXX:-c++} -print-file-name="lib${f#-l}.so")"; [[ "$val" == /* ]] && ficheros+=("$val") ;;
    esac
  done < <(sed -n 's/^ *LINK_LIBRARIES = //p' "$ninja" | tr ' ' '\n' | grep -v '^$' | sort -u)
  # Libraries, files and programs that our own lists look for.
  while IFS= read -r v; do
    val="$(sed -n "s/^$v:FILEPATH=//p" "$cache")"
    [ -f "$val" ] && ficheros+=("$val")
  done < <(find "$RAIZ" -path "$BUILD" -prune -o -path "$RAIZ/.git" -prune -o \
             \( -name CMakeLists.txt -o -name '*.cmake' \) -type f -print0 |
           xargs -0 grep -hoE 'find_(library|file|program)\( *[A-Za-z0-9_]+' | sed 's/.*( *//' | sort -u)

  # Each file and its target, with and without /usr in front (with a merged /usr dpkg
  # knows some files by their /lib path only), all asked of dpkg in one query.
  local -a unicos reales
  mapfile -t unicos < <(printf '%s\n' "${ficheros[@]}" | sort -u)
  mapfile -t reales < <(readlink -f "${unicos[@]}")
  local -A duenos=()
  local linea ruta i c
  while IFS= read -r linea; do
    ruta="${linea##*: }"
    duenos["$ruta"]="${linea%: *}"
  done < <(for i in "${!unicos[@]}"; do
             for c in "${unicos[$i]}" "${reales[$i]}"; do printf '%s\n%s\n%s\n' "$c" "${c#/usr}" "/usr$c"; done
           done | sort -u | xargs -d '\n' dpkg-query -S 2>/dev/null | grep -v '^diversion' |
           sed 's/:[a-z0-9]*\(, \|: \)/\1/g' || true)

  local faltan=() paquetes dentro f
  local -A primero=() cuantos=()
  for i in "${!unicos[@]}"; do
    f="${unicos[$i]}"
    paquetes=""
    for c in "$f" "${f#/usr}" "/usr$f" "${reales[$i]}" "${reales[$i]#/usr}" "/usr${reales[$i]}"; do
      [ -n "${duenos[$c]:-}" ] && { paquetes="${duenos[$c]}"; break; }
    done
    if [ -z "$paquetes" ]; then
      faltan+=("$f: no es de ningún paquete instalado; una máquina nueva no lo tendría")
      continue
    fi
    dentro=""
    for p in ${paquetes//,/ }; do
      [ -n "${clausura[$p]:-}" ] && dentro=1
    done
    if [ -z "$dentro" ]; then
      paquetes="${paquetes//, / o }"
      [ -n "${primero[$paquetes]:-}" ] || primero["$paquetes"]="$f"
      cuantos["$paquetes"]=$(( ${cuantos[$paquetes]:-0} + 1 ))
    fi
  done
  for p in "${!primero[@]}"; do
    if [ "${cuantos[$p]}" -gt 1 ]; then
      faltan+=("$p (da ${primero[$p]} y $(( cuantos[$p] - 1 )) ficheros más)")
    else
      faltan+=("$p (da ${primero[$p]})")
    fi
  done
  if [ ${#faltan[@]} -gt 0 ]; then
    echo "La lista de paquetes (PAQUETES en scripts/comun.sh) no instala en una máquina nueva lo que usa esta compilación." >&2
    echo "Falta en la lista, ni como dependencia de otro:" >&2
    printf '  %s\n' "${faltan[@]}" | sort -u >&2
    return 1
  fi
  echo "Paquetes comprobados: ${#unicos[@]} ficheros de la compilación vienen de la lista o de sus dependencias."
}
