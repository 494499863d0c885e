#!/usr/bin/env bash
# scripts/cuentas.sh on a small tree whose counts are known (each count's rule:
# what it takes and what it leaves out, comments and strings included), then on
# the repository, where every line must be there with a number (the figures
# themselves change as the code does).
set -euo pipefail
RAIZ="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CUENTAS="$RAIZ/scripts/cuentas.sh"
ARBOL="$(mktemp -d "${TMPDIR:-/tmp}/cuentas-prueba.XXXXXX")"
trap 'rm -rf "$ARBOL"' EXIT
fallos=0

# ---------------------------------------------------------------- the small tree
cp "$RAIZ/.clang-format" "$ARBOL/"
mkdir -p "$ARBOL"/plataforma/datos "$ARBOL"/qvlib "$ARBOL"/modulo/conexion "$ARBOL"/modulo/datos \
  "$ARBOL"/modulo/contratos "$ARBOL"/tests/modulo/contratos
cd "$ARBOL"

cat >plataforma/datos/dataset.h <<'FIN'
#pragma once
#include <functional>
namespace db {
class DataSet;
using DataSetEvent = std::function<void(DataSet &)>;
class DataSet {
public:
    virtual ~DataSet() = default;
    // Two events by alias, one spelt out; a parameter of that type is none.
    DataSetEvent beforeOpen, afterOpen;
    std::function<void(DataSet &, bool &accept)> onFilterRecord;
    void readRow(int index, const std::function<void()> &fn);
};
class Query : public DataSet {};
class MemoryDataSet : public DataSet {};
}  // namespace db
FIN
cat >qvlib/qvIBQuery.h <<'FIN'
#pragma once
#include "plataforma/datos/dataset.h"
class TqvIBQuery : public db::Query {};
class TqvRxMemoryData : public db::MemoryDataSet {};
class TqvIBStoredProc {};
FIN
cat >modulo/datos/ModuloDatosComunes.h <<'FIN'
#pragma once
#include "qvlib/qvIBQuery.h"
class TSentenciaSQL {};
class TDatosComunes {
public:
    TqvIBQuery qUno, qDos;
    TqvRxMemoryData RxTres;
    TqvIBStoredProc sCuatro;
    TSentenciaSQL IBSQLNoEsDataset;
    int NoEsDataset = 0;
    void Operacion();

private:
    TqvIBQuery qPrivada;
};
extern TDatosComunes *DatosComunes;
FIN
cat >modulo/datos/MotorFacturacion.cpp <<'FIN'
#include "modulo/datos/ModuloDatosComunes.h"
struct TSentencia {
    void setParam(int, int) {}
};
void Motor() {
    TSentencia s;
    s.setParam(2, 3);
}
void TDatosComunes::Operacion() { Motor(); }
FIN
cat >modulo/conexion/Varios.h <<'FIN'
#pragma once
#include <QString>
extern int EmpresaActiva;
extern QString NombreUsuario, Password;
// extern int EnUnComentario;
extern "C" {
int funcionDeC();
}
FIN
cat >modulo/contratos/Ventana.h <<'FIN'
#pragma once
#include <QWidget>
class QLabel;
class QPushButton;
class TFormVentana : public QWidget {
    Q_OBJECT
public:
    explicit TFormVentana(QWidget *parent = nullptr);
    QPushButton *BotonUno = nullptr, *BotonDos = nullptr;
    QLabel *Etiqueta = nullptr;
    int NoEsControl = 0;
    void Hacer();
    void Llamada();
    void NuncaLlamada();
    void SoloPrueba();

public slots:
    void PorNombre();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLabel *oculta_ = nullptr;
};
class TFormCorta : public QWidget {
public:
    explicit TFormCorta(QWidget *parent = nullptr) : QWidget(parent) {}
};
FIN
{
  cat <<'FIN'
#include "modulo/contratos/Ventana.h"

#include "modulo/datos/ModuloDatosComunes.h"

#include <QLabel>
#include <QPushButton>

namespace {
TDatosComunes &D() { return *DatosComunes; }
}  // namespace

TFormVentana::TFormVentana(QWidget *parent) : QWidget(parent) {
FIN
  for i in $(seq 1 60); do echo "    setProperty(\"p$i\", $i);"; done
  cat <<'FIN'
    Hacer();
}

void TFormVentana::Hacer() {
    if (!DatosComunes) return;
    D().Operacion();
    TDatosComunes &d = D();
    d.Operacion();
    // DatosComunes in a comment is no use, nor "DatosComunes" in a string.
    setObjectName(QStringLiteral("DatosComunes"));
    struct {
        void setParam(int, int) {}
        void setParam(const QString &, int) {}
    } s;
    s.setParam(0, 1);
    s.setParam(QStringLiteral("NOMBRE"), 2);
    Llamada();
}

void TFormVentana::Llamada() {}
void TFormVentana::NuncaLlamada() {}
void TFormVentana::SoloPrueba() {}
void TFormVentana::PorNombre() {}
void TFormVentana::showEvent(QShowEvent *e) { QWidget::showEvent(e); }
FIN
} >modulo/contratos/Ventana.cpp
cat >tests/modulo/contratos/test_ventana.cpp <<'FIN'
#include "modulo/contratos/Ventana.h"

#include <QLabel>
#include <QPushButton>

void Prueba(TFormVentana *w) {
    w->BotonUno->click();
    w->SoloPrueba();
    w->findChild<QLabel *>("Etiqueta");
    w->findChild<QLabel *>();
    tarvo::test::Control<QPushButton>(w, "BotonUno");
}
FIN
# Everything above as clang-format writes it; one file that it would change on two lines.
find plataforma qvlib modulo tests -type f -print0 | xargs -0 clang-format --style=file -i
printf 'int  uno=1;\nint dos = 2;\nint   tres=3;\n' >modulo/conexion/Mal.cpp

esperado="datasets públicos de TDatosComunes: 4
usos de DatosComunes en modulo/contratos: 4
ficheros de modulo/contratos que usan DatosComunes: 1
usos de DatosComunes en modulo/consultas: 0
ficheros de modulo/consultas que usan DatosComunes: 0
usos de DatosComunes en modulo/facturacion: 0
ficheros de modulo/facturacion que usan DatosComunes: 0
extern en cabeceras: 3
extern en modulo/conexion/Varios.h: 2
setParam por posición en plataforma: 0
setParam por posición en qvlib: 0
setParam por posición en modulo: 2
setParam por posición en tests: 0
setParam por posición en modulo/datos/MotorFacturacion.cpp: 1
setParam por nombre: 1
eventos de un solo manejador en plataforma/datos: 3
punteros a controles públicos en cabeceras de ventanas: 3
punteros a controles privados en cabeceras de ventanas: 1
usos en pruebas de controles de ventanas con ->: 1
controles buscados por nombre en pruebas: 2
constructores de ventanas: 2
constructores de ventanas de más de 60 líneas: 1
líneas que clang-format cambiaría: 2
ficheros que clang-format cambiaría: 1
ficheros fuente: 9
funciones sin llamar: 2
funciones sin llamar que solo usan las pruebas: 1"
salida="$(bash "$CUENTAS" "$ARBOL")"
if [ "$salida" != "$esperado" ]; then
  echo "cuentas.sh cuenta mal el árbol pequeño:"
  diff <(echo "$esperado") <(echo "$salida") || true
  fallos=1
fi
corta="$(grep -n 'explicit TFormCorta' modulo/contratos/Ventana.h | cut -d: -f1)"
grep -qxF "modulo/contratos/Ventana.h:$corta-$corta: TFormCorta (1 líneas)" <<<"$(bash "$CUENTAS" --lista constructores "$ARBOL")" ||
  { echo "--lista constructores no da el constructor de una línea de TFormCorta en la línea $corta"; fallos=1; }
muertas="$(bash "$CUENTAS" --lista "$ARBOL")"
for linea in "modulo/contratos/Ventana.cpp:.*: TFormVentana::NuncaLlamada$" \
             "modulo/contratos/Ventana.cpp:.*: TFormVentana::SoloPrueba (solo pruebas)$"; do
  grep -q "$linea" <<<"$muertas" || { echo "--lista no da $linea:"; echo "$muertas"; fallos=1; }
done

# ---------------------------------------------------------------- the repository
salida="$(bash "$CUENTAS")"
for nombre in "datasets públicos de TDatosComunes" \
              "usos de DatosComunes en modulo/contratos" "ficheros de modulo/contratos que usan DatosComunes" \
              "usos de DatosComunes en modulo/consultas" "ficheros de modulo/consultas que usan DatosComunes" \
              "usos de DatosComunes en modulo/facturacion" "ficheros de modulo/facturacion que usan DatosComunes" \
              "extern en cabeceras" "extern en modulo/conexion/Varios.h" \
              "setParam por posición en plataforma" "setParam por posición en qvlib" \
              "setParam por posición en modulo" "setParam por posición en analitica" \
              "setParam por posición en anfitrion" "setParam por posición en tests" \
              "setParam por posición en modulo/datos/MotorFacturacion.cpp" "setParam por nombre" \
              "eventos de un solo manejador en plataforma/datos" \
              "punteros a controles públicos en cabeceras de ventanas" \
              "punteros a controles privados en cabeceras de ventanas" \
              "usos en pruebas de controles de ventanas con ->" "controles buscados por nombre en pruebas" \
              "constructores de ventanas" "constructores de ventanas de más de 60 líneas" \
              "líneas que clang-format cambiaría" "ficheros que clang-format cambiaría" "ficheros fuente" \
              "funciones sin llamar" "funciones sin llamar que solo usan las pruebas"; do
  [ "$(grep -cxE "$(sed 's/[.]/[.]/g' <<<"$nombre"): [0-9]+" <<<"$salida")" = 1 ] ||
    { echo "cuentas.sh no da una línea «$nombre: N»"; fallos=1; }
done
[ "$(wc -l <<<"$salida")" = 29 ] || { echo "cuentas.sh da líneas de más:"; echo "$salida"; fallos=1; }
exit $fallos
