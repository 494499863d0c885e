#!/usr/bin/env bash
# The counts that say how far the code is from its own rules: data work done by
# the windows, shared state, positional parameters, single-handler events, window
# parts in the open, long constructors, unformatted lines and dead functions.
# Each prints one line "name: N"; they are meant to go down, change by change.
#
# Usage: cuentas.sh [TREE]               every count
#        cuentas.sh --lista [WHAT] [TREE] what one count counts, one item a line
#          WHAT: muertas (the default), datasets, usos, externs, posicionales,
#                eventos, widgets, pruebas, constructores, formato
#
# The counts read the sources as the compiler would, not as text: comments and
# the text of string literals are blanked first (a name in a comment is no use),
# and a small parser follows the braces to know, for every declaration, the
# class, the access section and the function it is in. How each count decides is
# said beside it below. Headers and sources are those of the folders that
# scripts/capas.sh checks.
set -euo pipefail

LISTA=""
if [ "${1:-}" = "--lista" ]; then
  shift
  LISTA="muertas"
  case "${1:-}" in
    muertas|datasets|usos|externs|posicionales|eventos|widgets|pruebas|constructores|formato) LISTA="$1"; shift ;;
  esac
fi
RAIZ="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$RAIZ"

for programa in awk clang-format pkg-config; do
  command -v "$programa" >/dev/null || { echo "cuentas.sh: falta $programa (scripts/comun.sh lo instala)." >&2; exit 1; }
done

T="$(mktemp -d "${TMPDIR:-/tmp}/cuentas.XXXXXX")"
trap 'rm -rf "$T"' EXIT

CARPETAS=()
for c in plataforma qvlib modulo analitica anfitrion tests; do [ -d "$c" ] && CARPETAS+=("$c"); done
[ ${#CARPETAS[@]} -gt 0 ] || { echo "cuentas.sh: $RAIZ no tiene las carpetas del proyecto." >&2; exit 1; }
find "${CARPETAS[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort >"$T/fuentes"

# ---------------------------------------------------------------- the sources, cleaned
# Two copies of every source with the same lines: $T/c without comments, $T/s
# also without the text of string and character literals (the quotes stay, so
# that "findChild<X>("..." still reads as a call with a name). Raw strings and
# digit separators (4'000'000) are understood; preprocessor lines are kept.
(cd "$T" && mkdir -p c s && sed 's|/[^/]*$||' fuentes | sort -u | while read -r d; do mkdir -p "c/$d" "s/$d"; done)
xargs -r awk -v T="$T" '
  FNR == 1 {
    if (previo != "") { close(T "/c/" previo); close(T "/s/" previo) }
    previo = FILENAME; comentario = 0; crudo = ""
  }
  {
    resto = $0; c = ""; s = ""
    while (resto != "") {
      if (comentario) {
        p = index(resto, "*/")
        if (!p) { resto = ""; break }
        resto = substr(resto, p + 2); comentario = 0; c = c " "; s = s " "; continue
      }
      if (crudo != "") {
        p = index(resto, crudo)
        if (!p) { c = c resto; resto = ""; break }
        c = c substr(resto, 1, p + length(crudo) - 1); s = s "\""
        resto = substr(resto, p + length(crudo)); crudo = ""; continue
      }
      if (!match(resto, /\/\/|\/\*|["\047]/)) { c = c resto; s = s resto; break }
      antes = substr(resto, 1, RSTART - 1); marca = substr(resto, RSTART, RLENGTH)
      resto = substr(resto, RSTART + RLENGTH)
      c = c antes; s = s antes
      if (marca == "//") break
      if (marca == "/*") { comentario = 1; continue }
      if (marca == "\047" && antes ~ /[0-9A-Fa-f]$/ && s ~ /[^A-Za-z_][0-9][0-9A-Fa-fxX]*$/) {
        c = c marca; s = s marca; continue  # a digit separator
      }
      if (marca == "\"" && s ~ /(^|[^A-Za-z0-9_])(u8|u|U|L)?R$/ && match(resto, /^[^ ()\\\t]*\(/)) {
        crudo = ")" substr(resto, 1, RLENGTH - 1) "\""
        c = c marca substr(resto, 1, RLENGTH); s = s marca
        resto = substr(resto, RLENGTH + 1); continue
      }
      # An ordinary literal up to its closing quote, escapes skipped.
      texto = ""
      fin = (marca == "\"") ? "[\\\\\"]" : "[\\\\\047]"
      while (match(resto, fin)) {
        if (substr(resto, RSTART, 1) == "\\") {
          texto = texto substr(resto, 1, RSTART + 1); resto = substr(resto, RSTART + 2); continue
        }
        texto = texto substr(resto, 1, RSTART - 1); resto = substr(resto, RSTART + 1); break
      }
      c = c marca texto marca; s = s marca marca
    }
    print c > (T "/c/" FILENAME)
    print s > (T "/s/" FILENAME)
  }' <"$T/fuentes"

# ---------------------------------------------------------------- the structure
# One record a line, tab-separated, read from $T/s:
#   H class bases              a class and its direct bases (names without namespace)
#   M file line class access type name pointer   a data member (one per name declared)
#   P file line class access name flags          a function declared without body
#   D file first last class name flags           a function defined with its body
#   U alias                                      using alias = std::function<...>
# access is public, protected, private or "public slots" and the like; flags
# hold "override", "virtual", "ctor", "dtor" as they apply. A data member's type
# is its last name without namespace nor template arguments, with the argument
# of a smart pointer (unique_ptr, QPointer...) read as a pointer to it.
(cd "$T/s" && xargs -r awk '
  function empezar() { texto = ""; linea = 0 }
  function anadir(trozo) {
    if (linea == 0 && trozo ~ /[^ \t]/) linea = FNR
    texto = texto trozo " "
    # An access label or a macro alone is no statement: the next one starts after it.
    if (tipo[n] == "clase" && limpiar(texto) == "") empezar()
  }
  function recortar(t) { sub(/^[ \t]+/, "", t); sub(/[ \t]+$/, "", t); return t }
  # Access labels set the section of the class on top; macros without
  # semicolon (Q_OBJECT, Q_PROPERTY(...)) go.
  function limpiar(t,   etiqueta) {
    t = " " t
    while (match(t, /[^A-Za-z0-9_:](public|protected|private|signals|Q_SIGNALS)([ \t]+(slots|Q_SLOTS))?[ \t]*:([^:]|$)/)) {
      etiqueta = substr(t, RSTART + 1, RLENGTH - 1)
      sub(/[ \t]*:.?$/, "", etiqueta); gsub(/[ \t]+/, " ", etiqueta)
      if (tipo[n] == "clase") acceso[n] = etiqueta
      t = " " substr(t, RSTART + RLENGTH - 1)
      sub(/^ :/, " ", t)
    }
    t = recortar(t)
    while (match(t, /^Q_[A-Z_]+[ \t]*(\([^()]*\))?/)) t = recortar(substr(t, RLENGTH + 1))
    return t
  }
  # The text with what is inside (), <>, [] and {} taken out, brackets kept:
  # what is left is what the declaration says at its own level.
  function esqueleto(t,   i, ch, h, salida) {
    t = sin_operador(t)
    h = 0; salida = ""
    for (i = 1; i <= length(t); i++) {
      ch = substr(t, i, 1)
      if (ch == "-" && substr(t, i + 1, 1) == ">") { if (h == 0) salida = salida "->"; i++; continue }
      if (ch ~ /[(<\[{]/) { if (h == 0) salida = salida ch; h++; continue }
      if (ch ~ /[)>\]}]/) { if (h > 0) h--; if (h == 0) salida = salida ch; continue }
      if (h == 0) salida = salida ch
    }
    return salida
  }
  # operator=, operator() and the like as a word of the same length, so that
  # they read as a name and positions stay.
  function sin_operador(t,   antes, x) {
    while (match(t, /operator[ \t]*(\(\)|\[\]|[-=!<>+*\/%^&|~,]+)/)) {
      antes = substr(t, 1, RSTART - 1); x = substr(t, RSTART, RLENGTH); t = substr(t, RSTART + RLENGTH)
      x = substr(x, 9); gsub(/./, "o", x); t = antes "operator" x t
    }
    return t
  }
  # Splits t at its top-level commas into partes[1..k]; returns k.
  function partir(t,   i, ch, h, k, actual) {
    t = sin_operador(t)
    h = 0; k = 0; actual = ""
    for (i = 1; i <= length(t); i++) {
      ch = substr(t, i, 1)
      if (ch == "-" && substr(t, i + 1, 1) == ">") { actual = actual "->"; i++; continue }
      if (ch ~ /[(<\[{]/) h++
      else if (ch ~ /[)>\]}]/ && h > 0) h--
      if (ch == "," && h == 0) { partes[++k] = actual; actual = ""; continue }
      actual = actual ch
    }
    partes[++k] = actual
    return k
  }
  # Cuts an initializer (= ..., or a brace one) off a declarator.
  function sin_inicial(t,   e, p) {
    e = esqueleto(t)
    p = match(e, /[^=!<>]=[^=]|\{\}$/)
    if (!p) return t
    # The same position in t: count the top-level characters up to it.
    return cortar_en(t, RSTART + 1)
  }
  function cortar_en(t, pos,   i, ch, h, k) {
    t = sin_operador(t)
    h = 0; k = 0
    for (i = 1; i <= length(t); i++) {
      ch = substr(t, i, 1)
      if (ch == "-" && substr(t, i + 1, 1) == ">") { if (h == 0) k += 2; i++; if (k >= pos) return substr(t, 1, i - 2); continue }
      if (ch ~ /[(<\[{]/) { if (h == 0) { k++; if (k >= pos) return substr(t, 1, i - 1) } h++; continue }
      if (ch ~ /[)>\]}]/) { if (h > 0) h--; if (h == 0) { k++; if (k >= pos) return substr(t, 1, i - 1) } continue }
      if (h == 0) { k++; if (k >= pos) return substr(t, 1, i - 1) }
    }
    return t
  }
  function marcas(t,   f) {
    f = ""
    if (t ~ /(^|[^A-Za-z0-9_])virtual([^A-Za-z0-9_]|$)/) f = f " virtual"
    if (t ~ /[^A-Za-z0-9_](override|final)([^A-Za-z0-9_]|$)/) f = f " override"
    return f
  }
  function clase_actual() { return tipo[n] == "clase" ? nombre[n] : "" }
  # The name a function head declares: what comes just before its first
  # top-level parenthesis, qualified as written.
  function nombre_funcion(t,   e, p) {
    e = esqueleto(t)
    p = index(e, "(")
    if (!p) return ""
    e = substr(e, 1, p - 1)
    gsub(/<>/, "", e)
    if (match(e, /operatoro*[ \t]*$/)) return "operator"
    if (!match(e, /(~?[A-Za-z_][A-Za-z0-9_]*[ \t]*::[ \t]*)*~?[A-Za-z_][A-Za-z0-9_]*[ \t]*$/)) return ""
    e = substr(e, RSTART); gsub(/[ \t]/, "", e)
    return e
  }
  function es_cabeza_funcion(t,   e) {
    e = esqueleto(t)
    if (index(e, "(") == 0) return 0
    if (e ~ /[^=!<>]=[^=]/) return 0
    if (e ~ /(\)|\})[ \t]*$/) return 1
    if (e ~ /\)[ \t]*(const|override|final|noexcept|mutable|volatile|&|&&|try|[ \t])*$/) return 1
    if (e ~ /\)[ \t]*(const)?[ \t]*->[^;]*$/) return 1
    return 0
  }
  function declaracion(t,   k, i, e, tipo_, nom, ptr, resto, base, arg, clase, f) {
    t = limpiar(t)
    if (t == "") return
    if (t ~ /^using[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*std::function[ \t]*</) {
      nom = t; sub(/^using[ \t]+/, "", nom); sub(/[ \t]*=.*/, "", nom); print "U\t" nom; return
    }
    if (t ~ /^(using|typedef|friend|static_assert|template|enum|namespace|return|class|struct|union)([^A-Za-z0-9_]|$)/) return
    clase = clase_actual()
    e = esqueleto(sin_inicial(t))
    if (index(e, "(")) {
      nom = nombre_funcion(t)
      if (nom != "") {
        f = marcas(t)
        print "P\t" archivo "\t" linea "\t" clase "\t" (tipo[n] == "clase" ? acceso[n] : "") "\t" nom "\t" f
      }
      return
    }
    if (tipo[n] != "clase") return
    k = partir(t)
    for (i = 1; i <= k; i++) {
      resto = recortar(sin_inicial(partes[i]))
      sub(/\[[^\]]*\]$/, "", resto)
      if (!match(resto, /[A-Za-z_][A-Za-z0-9_]*$/)) continue
      nom = substr(resto, RSTART)
      resto = substr(resto, 1, RSTART - 1)
      if (i == 1) {
        tipo_ = resto
        gsub(/(^|[ \t])(static|mutable|inline|constexpr|const|volatile)[ \t]/, " ", tipo_)
        tipo_ = recortar(tipo_)
        ptr = (tipo_ ~ /\*[ \t&]*$/)
        sub(/[ \t*&]+$/, "", tipo_)
        # A smart pointer is read as a pointer to its argument.
        if (match(tipo_, /(unique_ptr|shared_ptr|QPointer|QScopedPointer|QSharedPointer)[ \t]*<[^<>,]*>$/)) {
          arg = substr(tipo_, RSTART); sub(/^[^<]*<[ \t]*/, "", arg); sub(/[ \t]*>$/, "", arg)
          tipo_ = arg; ptr = 1
        }
        base = esqueleto(tipo_); gsub(/<>/, "", base); sub(/.*::/, "", base); base = recortar(base)
        if (base == "" || base ~ /[^A-Za-z0-9_]/) base = "?"
        tipo_ptr = ptr
      } else {
        ptr = (resto ~ /\*/) || tipo_ptr
      }
      if (nom ~ /^(const|override|final|default|delete)$/) continue
      print "M\t" archivo "\t" linea "\t" clase "\t" acceso[n] "\t" base "\t" nom "\t" (resto ~ /\*/ || (i == 1 && ptr) ? 1 : 0)
    }
  }
  function abrir(   t, e, nom, bases, m, clase) {
    t = limpiar(texto)
    e = esqueleto(t)
    if (e ~ /(^|[^A-Za-z0-9_])namespace([^A-Za-z0-9_]|$)/ || t ~ /^extern[ \t]*""$/) { n++; tipo[n] = "ns"; empezar(); return }
    if (e ~ /(^|[^A-Za-z0-9_])enum([^A-Za-z0-9_]|$)/ && index(e, "(") == 0) { n++; tipo[n] = "inicial"; dentro[n] = 0; guardado[n] = texto; lguardada[n] = linea; return }
    if (match(t, /(^|[^A-Za-z0-9_])(class|struct|union)[ \t]+[A-Za-z_][A-Za-z0-9_:]*([ \t]+final)?[ \t]*(:[^:][^;(]*)?$/) && index(e, "(") == 0 && e !~ /=/) {
      m = substr(t, RSTART); sub(/^[^A-Za-z]*/, "", m)
      es_struct = (m !~ /^class/)
      sub(/^(class|struct|union)[ \t]+/, "", m)
      match(m, /^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*/)
      nom = substr(m, 1, RLENGTH); m = substr(m, RLENGTH + 1); sub(/.*:/, "", nom); nom = recortar(nom)
      bases = ""
      if (match(m, /^[ \t]*(final[ \t]*)?:/)) {
        bases = substr(m, RSTART + RLENGTH)
        gsub(/<[^<>]*>/, "", bases); gsub(/(public|protected|private|virtual)[ \t]+/, "", bases)
        gsub(/[A-Za-z0-9_]*::/, "", bases); gsub(/[ \t]*,[ \t]*/, " ", bases); bases = recortar(bases)
      }
      print "H\t" nom "\t" bases
      n++; tipo[n] = "clase"; nombre[n] = nom; acceso[n] = es_struct ? "public" : "private"
      empezar(); return
    }
    if (tipo[n] != "cuerpo" && es_cabeza_funcion(t)) {
      clase = clase_actual()
      n++; tipo[n] = "cuerpo"; dentro[n] = 0; dnombre[n] = nombre_funcion(t); dlinea[n] = linea; dmarcas[n] = marcas(t)
      dclase[n] = clase; empezar(); return
    }
    n++; tipo[n] = "inicial"; dentro[n] = 0; guardado[n] = texto; lguardada[n] = linea
  }
  function cerrar(   nom, cl, f, corto) {
    if (n == 0) return
    if (tipo[n] == "inicial") {
      texto = guardado[n] "{} "; linea = lguardada[n]; n--; return
    }
    if (tipo[n] == "cuerpo") {
      nom = dnombre[n]; cl = dclase[n]; f = dmarcas[n]
      if (index(nom, "::")) { cl = nom; sub(/::[^:]*$/, "", cl); sub(/.*::/, "", cl); sub(/.*::/, "", nom) }
      corto = nom; sub(/^~/, "", corto)
      if (cl != "" && corto == cl) f = f (nom ~ /^~/ ? " dtor" : " ctor")
      print "D\t" archivo "\t" dlinea[n] "\t" FNR "\t" cl "\t" nom "\t" f
    }
    n--; empezar()
  }
  FNR == 1 { archivo = FILENAME; n = 0; tipo[0] = "ns"; empezar(); macro = 0 }
  # Preprocessor lines (and their continuations) are no declarations.
  macro || /^[ \t]*#/ { macro = ($0 ~ /\\$/); next }
  {
    s = $0
    while (match(s, /[{};]/)) {
      antes = substr(s, 1, RSTART - 1); ch = substr(s, RSTART, 1); s = substr(s, RSTART + 1)
      if (tipo[n] == "cuerpo" || tipo[n] == "inicial") {
        # Inside a body or an initializer only the braces matter.
        if (ch == "{") dentro[n]++
        else if (ch == "}") { if (dentro[n] > 0) dentro[n]--; else cerrar() }
        continue
      }
      anadir(antes)
      if (ch == ";") { declaracion(texto); empezar() }
      else if (ch == "{") abrir()
      else cerrar()
    }
    if (tipo[n] != "cuerpo" && tipo[n] != "inicial") anadir(s)
  }' <"$T/fuentes") >"$T/estructura"

# ---------------------------------------------------------------- class families
# Every class and the classes it derives from, ours and Qt's (Qt's headers give
# theirs on their "class Q_..._EXPORT QName : public QBase" line).
QT_INCLUDE="$(pkg-config --variable=includedir Qt6Widgets)"
{
  awk -F'\t' '$1 == "H" { print $2 "\t" $3 }' "$T/estructura"
  grep -hE '^class +Q_[A-Z0-9_]+_EXPORT +Q[A-Za-z0-9_]+ *(final *)?:' "$QT_INCLUDE"/Qt*/*.h |
    sed -E 's/^class +Q_[A-Z0-9_]+_EXPORT +([A-Za-z0-9_]+) *(final *)?: *(.*)$/\1\t\3/;
            s/(public|protected|private|virtual) +//g; s/[A-Za-z0-9_]*:://g; s/<[^>]*>//g; s/[ {]*$//; s/ *, */ /g'
} >"$T/herencia"
# derivadas ROOT...: the roots and every class that derives from one of them.
derivadas() {
  awk -F'\t' -v raices="$*" '
    { hijos[NR] = $1; padres[NR] = $2 }
    END {
      k = split(raices, r, " "); for (i = 1; i <= k; i++) en[r[i]] = 1
      do {
        nuevo = 0
        for (j = 1; j <= NR; j++) {
          if (hijos[j] in en) continue
          m = split(padres[j], p, " ")
          for (i = 1; i <= m; i++) if (p[i] in en) { en[hijos[j]] = 1; nuevo = 1; break }
        }
      } while (nuevo)
      for (c in en) print c
    }' "$T/herencia" | LC_ALL=C sort
}
derivadas QWidget >"$T/widgets"
# Datasets are the classes of the dataset base; procedures those named so.
{ derivadas DataSet; awk -F'\t' '$1 ~ /StoredProc$/ { print $1 }' "$T/herencia"; } | LC_ALL=C sort -u >"$T/datasets"

N=()    # the lines to print, in order
# cuenta NAME LIST: one line of the report, from the number of lines of LIST.
cuenta() { N+=("$1: $(grep -c . "$2" || true)"); }

# ---------------------------------------------------------------- the data module's open datasets
# Data members of TDatosComunes in a public section whose type is a dataset
# (memory lists included), a query or a stored procedure: one per name declared.
awk -F'\t' 'FNR == NR { ds[$1] = 1; next }
  $1 == "M" && $2 == "modulo/datos/ModuloDatosComunes.h" && $4 == "TDatosComunes" && $5 ~ /^public/ && ($6 in ds) {
    print $2 ":" $3 ": " $7 " (" $6 ")"
  }' "$T/datasets" "$T/estructura" >"$T/l.datasets"
cuenta "datasets públicos de TDatosComunes" "$T/l.datasets"

# ---------------------------------------------------------------- the windows reach into the data module
# A use is each mention of the global DatosComunes in code, and each call of a
# file's accessor that hands it out (TDatosComunes &D() { return *DatosComunes; }:
# every D() of that file is one). Headers and sources of the window folders.
: >"$T/l.usos"
for carpeta in modulo/contratos modulo/consultas modulo/facturacion; do
  grep -E "^$carpeta/[^/]*\.(h|cpp)\$" "$T/fuentes" >"$T/carpeta" || true
  : >"$T/usos.carpeta"
  # Two passes over the folder: the accessors of each file first, then the uses.
  [ -s "$T/carpeta" ] && (cd "$T/s" && awk '
    fase == 1 && match($0, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\([ \t]*\)[ \t]*\{[ \t]*return[ \t]*\*[ \t]*DatosComunes[ \t]*;/) {
      nombre = substr($0, RSTART); sub(/[ \t]*\(.*/, "", nombre)
      accesos[FILENAME] = accesos[FILENAME] " " nombre; definicion[FILENAME, FNR] = 1
    }
    fase == 2 {
      t = " " $0 " "
      n = gsub(/[^A-Za-z0-9_]DatosComunes[^A-Za-z0-9_]/, "&", t)
      if (!definicion[FILENAME, FNR]) {
        k = split(accesos[FILENAME], a, " ")
        for (i = 1; i <= k; i++) { t = " " $0; n += gsub("[^A-Za-z0-9_.>]" a[i] "[ \t]*\\(", "&", t) }
      }
      for (i = 1; i <= n; i++) print FILENAME ":" FNR
    }' fase=1 $(cat "$T/carpeta") fase=2 $(cat "$T/carpeta") </dev/null) >"$T/usos.carpeta"
  cat "$T/usos.carpeta" >>"$T/l.usos"
  cuenta "usos de DatosComunes en $carpeta" "$T/usos.carpeta"
  cut -d: -f1 "$T/usos.carpeta" | sort -u >"$T/ficheros"
  cuenta "ficheros de $carpeta que usan DatosComunes" "$T/ficheros"
done

# ---------------------------------------------------------------- globals
# Statements of the headers that start with extern (extern "C" blocks and
# extern templates left out): one per statement, whatever it names.
(cd "$T/s" && grep -E '\.h$' ../fuentes | xargs -r grep -HnE '^[ \t]*extern[ \t]' |
  grep -vE '^[^:]*:[0-9]+:[ \t]*extern[ \t]+(""|template[^A-Za-z0-9_])' | cut -d: -f1,2) >"$T/l.externs" || true
cuenta "extern en cabeceras" "$T/l.externs"
grep '^modulo/conexion/Varios\.h:' "$T/l.externs" >"$T/externs.varios" || true
cuenta "extern en modulo/conexion/Varios.h" "$T/externs.varios"

# ---------------------------------------------------------------- parameters by position
# A setParam( whose first argument is an integer literal binds by position; one
# whose first argument is a string (a literal, QStringLiteral, QLatin1String,
# QString...) binds by name. A variable as first argument is neither: the
# platform's own binders pass names or indexes they have read from the statement.
(cd "$T/s" && xargs -r grep -HnoE 'setParam[ \t]*\([ \t]*[0-9]+[ \t]*,' <../fuentes | cut -d: -f1,2) >"$T/l.posicionales" || true
(cd "$T/s" && xargs -r grep -HnoE 'setParam[ \t]*\([ \t]*(u8|u|L)?(""|QStringLiteral|QLatin1String|QLatin1StringView|QString)' <../fuentes |
  cut -d: -f1,2) >"$T/por.nombre" || true
for carpeta in "${CARPETAS[@]}"; do
  grep "^$carpeta/" "$T/l.posicionales" >"$T/posicionales.carpeta" || true
  cuenta "setParam por posición en $carpeta" "$T/posicionales.carpeta"
done
grep '^modulo/datos/MotorFacturacion\.cpp:' "$T/l.posicionales" >"$T/posicionales.motor" || true
cuenta "setParam por posición en modulo/datos/MotorFacturacion.cpp" "$T/posicionales.motor"
cuenta "setParam por nombre" "$T/por.nombre"

# ---------------------------------------------------------------- single-handler events
# Data members of the classes of plataforma/datos's headers whose type is a
# std::function or an alias of one (DataSetEvent): each holds one handler.
awk -F'\t' 'FNR == NR { if ($1 == "U") alias[$2] = 1; next }
  $1 == "M" && $2 ~ /^plataforma\/datos\/[^\/]*\.h$/ && ($6 == "function" || ($6 in alias)) {
    print $2 ":" $3 ": " $4 "::" $7
  }' "$T/estructura" "$T/estructura" >"$T/l.eventos"
cuenta "eventos de un solo manejador en plataforma/datos" "$T/l.eventos"

# ---------------------------------------------------------------- window parts in the open
# The windows' folders are modulo/ and analitica/. A window part is a data member
# of a class of their headers (a window, a tab, a group of controls) whose type
# is a widget (QWidget or a class derived from it, Qt's or ours) held by
# pointer; public sections (and structs) against private and protected ones.
awk -F'\t' 'FNR == NR { w[$1] = 1; next }
  $1 == "M" && $2 ~ /^(modulo|analitica)\/.*\.h$/ && ($6 in w) && $8 == 1 {
    print ($5 ~ /^public/ ? "publico" : "privado") "\t" $2 ":" $3 ": " $4 "::" $7 " (" $6 ")"
  }' "$T/widgets" "$T/estructura" >"$T/partes"
grep '^publico' "$T/partes" | cut -f2 >"$T/l.widgets" || true
grep '^privado' "$T/partes" | cut -f2 >"$T/partes.privadas" || true
cuenta "punteros a controles públicos en cabeceras de ventanas" "$T/l.widgets"
cuenta "punteros a controles privados en cabeceras de ventanas" "$T/partes.privadas"

# The tests of the windows (tests/modulo, tests/analitica): each "->Name" where
# Name is one of those public parts, against each findChild<...>(name) and each
# Control<...>(window, name) of tests/fixture/controles.h that finds a control
# by its object name (a findChild without a name is neither).
sed 's/.*:://; s/ (.*//' "$T/l.widgets" | LC_ALL=C sort -u >"$T/nombres.partes"
grep -E '^tests/(modulo|analitica)/' "$T/fuentes" >"$T/pruebas.ventanas" || true
(cd "$T/s" && xargs -r awk 'FNR == NR { parte[$1] = 1; next }
  { t = $0
    while (match(t, /->[ \t]*[A-Za-z_][A-Za-z0-9_]*/)) {
      x = substr(t, RSTART, RLENGTH); t = substr(t, RSTART + RLENGTH); sub(/^->[ \t]*/, "", x)
      if (x in parte) print FILENAME ":" FNR ": " x
    }
  }' "$T/nombres.partes" <"$T/pruebas.ventanas") >"$T/l.pruebas"
(cd "$T/s" && xargs -r grep -HnoE '(findChild[ \t]*<[^>]*>[ \t]*\([ \t]*[^ \t)]|(^|[^A-Za-z0-9_])Control[ \t]*<[^>]*>[ \t]*\()' \
  <"$T/pruebas.ventanas" | cut -d: -f1,2) >"$T/por.nombre.pruebas" || true
cuenta "usos en pruebas de controles de ventanas con ->" "$T/l.pruebas"
cuenta "controles buscados por nombre en pruebas" "$T/por.nombre.pruebas"

# ---------------------------------------------------------------- long constructors
# Constructors of the windows (classes derived from QWidget) of modulo/ and
# analitica/, from the line of their name to their closing brace; --lista gives
# them all, longest first.
awk -F'\t' 'FNR == NR { w[$1] = 1; next }
  $1 == "D" && $7 ~ /ctor/ && $2 ~ /^(modulo|analitica)\// && ($5 in w) {
    print ($4 - $3 + 1) "\t" $2 ":" $3 "-" $4 ": " $5
  }' "$T/widgets" "$T/estructura" | LC_ALL=C sort -t"$(printf '\t')" -k1,1rn >"$T/constructores"
awk -F'\t' '{ print $2 " (" $1 " líneas)" }' "$T/constructores" >"$T/l.constructores"
cuenta "constructores de ventanas" "$T/l.constructores"
awk -F'\t' '$1 > 60' "$T/constructores" >"$T/constructores.largos"
cuenta "constructores de ventanas de más de 60 líneas" "$T/constructores.largos"

# ---------------------------------------------------------------- unformatted code
# Each source against what clang-format makes of it with the repository's
# .clang-format: the lines of the source that the output does not keep as they
# are (the "<" lines of a diff), and the files that have any. clang-format
# formats copies in place, a few processes at a time, and one diff reads them.
mkdir -p "$T/f"
xargs -r cp --parents -t "$T/f" <"$T/fuentes"
[ -f .clang-format ] && cp .clang-format "$T/f/"
(cd "$T/f" && xargs -r -P "${TARVO_JOBS:-4}" -n 40 clang-format --style=file -i <../fuentes)
for carpeta in "${CARPETAS[@]}"; do diff -r "$carpeta" "$T/f/$carpeta" || true; done |
  awk -v T="$T/f/" '
    /^diff / { f = $NF; if (index(f, T) == 1) f = substr(f, length(T) + 1); next }
    /^</ { n[f]++ }
    END { for (f in n) printf "%s\t%d\n", f, n[f] }' | LC_ALL=C sort >"$T/formato"
awk -F'\t' '{ print $1 ": " $2 }' "$T/formato" >"$T/l.formato"
N+=("líneas que clang-format cambiaría: $(awk -F'\t' '{ s += $2 } END { print s + 0 }' "$T/formato")")
cuenta "ficheros que clang-format cambiaría" "$T/l.formato"
cuenta "ficheros fuente" "$T/fuentes"

# ---------------------------------------------------------------- dead functions
# Functions defined with their body in a .cpp outside tests/ whose name appears
# in no code of the programs (tests/ left out, comments too) but where it is
# declared or defined: the appearances of the name less its declarations and
# definitions, whatever class they are of, so a name that two classes share is
# alive while either is called. Left out: constructors, destructors, operators,
# main, overrides and virtuals (their callers are the base's), and Qt slots and
# signals (they may be connected by name). A function that only tests call is
# still counted, and --lista marks it "(solo pruebas)".
(cd "$T/c" && grep -v '^tests/' ../fuentes | xargs -r grep -ohE '[A-Za-z_][A-Za-z0-9_]*' |
  LC_ALL=C sort | LC_ALL=C uniq -c | awk '{ print "C\t" $2 "\t" $1 }') >"$T/palabras"
(cd "$T/c" && grep '^tests/' ../fuentes | xargs -r grep -ohE '[A-Za-z_][A-Za-z0-9_]*' |
  LC_ALL=C sort -u | awk '{ print "T\t" $1 }') >>"$T/palabras"
awk -F'\t' '
  FNR == NR { if ($1 == "C") veces[$2] = $3; else pruebas[$2] = 1; next }
  $2 ~ /^tests\// { next }
  $1 == "P" {
    sitios[$6]++
    if ($7 ~ /override|virtual/ || $5 ~ /slots|signals|Q_SIGNALS/) fuera[$4 "::" $6] = 1
    next
  }
  $1 == "D" { sitios[$6]++; if ($2 ~ /\.cpp$/) definidas[++n] = $0 }
  END {
    for (i = 1; i <= n; i++) {
      split(definidas[i], f, "\t"); nombre = f[6]; clase = f[5]
      if (nombre == "" || nombre ~ /^~/ || nombre ~ /^operator/ || nombre == "main" || f[7] ~ /ctor|dtor|override|virtual/) continue
      if ((clase "::" nombre) in fuera) continue
      if (veces[nombre] - sitios[nombre] > 0) continue
      print f[2] ":" f[3] ": " (clase != "" ? clase "::" : "") nombre (nombre in pruebas ? " (solo pruebas)" : "")
    }
  }' "$T/palabras" "$T/estructura" >"$T/l.muertas"
cuenta "funciones sin llamar" "$T/l.muertas"
grep ' (solo pruebas)$' "$T/l.muertas" >"$T/muertas.pruebas" || true
cuenta "funciones sin llamar que solo usan las pruebas" "$T/muertas.pruebas"

# ---------------------------------------------------------------- the report
if [ -n "$LISTA" ]; then
  cat "$T/l.$LISTA"
else
  printf '%s\n' "${N[@]}"
fi
