#!/usr/bin/env bash
# Every statement site that writes to the database (INSERT, UPDATE, DELETE,
# MERGE, a procedure executed or a stored-procedure component named) is listed
# in tests/escrituras.lista with the rule it follows against another user's
# change. A site that is not listed, a listed one that is gone, or one listed
# without a known rule fails, naming it: a new write says how it meets a
# concurrent change before it lands.
#
# A site is a file and the statement's kind and table (the number of times it
# appears there counts), so that moving lines does not change the list.
set -euo pipefail
raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lista="${1:-$raiz/tests/escrituras.lista}"

inventario() {
    cd "$raiz"
    # The schema's procedure bodies and DDL are not sites: they run inside the statement that calls them.
    find modulo analitica qvlib plataforma anfitrion \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort |
        while read -r f; do
            [ "$f" = modulo/conexion/Constantes.cpp ] && continue
            awk -v f="$f" '
                index($0, "R\"SQL(") { dentro = 1 }
                dentro { if (index($0, ")SQL\"")) dentro = 0; next }
                /^[ \t]*\/\// { next }
                {
                    l = toupper($0)
                    while (match(l, /"[ \t]*(INSERT[ \t]+INTO|UPDATE[ \t]+OR[ \t]+INSERT[ \t]+INTO|UPDATE|DELETE[ \t]+FROM|EXECUTE[ \t]+PROCEDURE|MERGE[ \t]+INTO)[ \t]+[A-Z0-9_%]+/)) {
                        s = substr(l, RSTART + 1, RLENGTH - 1)
                        gsub(/^[ \t]+/, "", s); gsub(/[ \t]+/, " ", s)
                        print f "\t" s
                        l = substr(l, RSTART + RLENGTH)
                    }
                    while (match(l, /SETSTOREDPROCNAME\(QSTRINGLITERAL\("[A-Z0-9_]+"/)) {
                        s = substr(l, RSTART, RLENGTH); sub(/.*\("/, "", s); sub(/"$/, "", s)
                        print f "\tPROCEDURE " s
                        l = substr(l, RSTART + RLENGTH)
                    }
                }' "$f"
        done | LC_ALL=C sort | uniq -c | awk '{ n = $1; sub(/^[ \t]*[0-9]+ /, ""); print $0 "\t" n }'
}

reglas='^(clave-y-valores|reclamo-condicionado|en-la-unidad|bloquea-y-compara|fila-nueva|recalcula-derivados|paso-sobre-lo-guardado|del-usuario|solo-clave)$'

encontrado=$(inventario)
listado=$(grep -v '^#' "$lista" | grep -v '^[[:space:]]*$' || true)
fallos=0
while IFS=$'\t' read -r f s n regla; do
    [ -z "$f" ] && continue
    if ! [[ "$regla" =~ $reglas ]]; then
        echo "Sin regla conocida: $f $s ($regla)"
        fallos=1
    fi
done <<< "$listado"
faltan=$(LC_ALL=C comm -23 <(printf '%s\n' "$encontrado") <(printf '%s\n' "$listado" | cut -f1-3 | LC_ALL=C sort))
sobran=$(LC_ALL=C comm -13 <(printf '%s\n' "$encontrado") <(printf '%s\n' "$listado" | cut -f1-3 | LC_ALL=C sort))
if [ -n "$faltan" ]; then
    echo "Sentencias que escriben y no están en $(basename "$lista") (o con otra cuenta):"
    printf '  %s\n' "$faltan"
    fallos=1
fi
if [ -n "$sobran" ]; then
    echo "En $(basename "$lista") y ya no en las fuentes (o con otra cuenta):"
    printf '  %s\n' "$sobran"
    fallos=1
fi
if [ "$fallos" = 0 ]; then echo "$(printf '%s\n' "$encontrado" | wc -l) sitios de escritura, cada uno con su regla."; fi
exit "$fallos"
