// TarvoAnalitica's selection dialogs over the demo: every lookup edit hands its
// search window column formats it reads, each field a column of its query.
#include "tests/analitica/analitica_prueba.h"

#include "analitica/SeleccionDatos_AnaliticaContratosMtoClientes.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"
#include "modulo/conexion/Varios.h"
#include "tests/qvlib/busquedas_empresa.h"
#include "tests/qvlib/formatos_busqueda.h"

#include <QDialog>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

class BusquedasAnalitica : public AnaliticaPrueba {};

TEST_F(BusquedasAnalitica, CadaBusquedaDeLasSeleccionesDaColumnasQueLaVentanaDeBusquedaLee) {
    const std::function<QDialog *()> dialogos[] = {
        [] { return new analitica::TFormSeleccionDatos_AnaliticaContratosMtoClientes(1); },
        [] { return new analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos(1); },
    };
    int total = 0;
    for (const auto &crear : dialogos) {
        std::unique_ptr<QDialog> d(crear());
        const QList<TCustomQvDBEditLookup *> edits = d->findChildren<TCustomQvDBEditLookup *>();
        EXPECT_FALSE(edits.isEmpty()) << d->objectName().toStdString();
        total += edits.size();
        for (TCustomQvDBEditLookup *e : edits) {
            const QStringList fallos = busquedas::FallosFormatos(e);
            EXPECT_TRUE(fallos.isEmpty()) << d->objectName().toStdString() << "/" << e->objectName().toStdString()
                                          << ": " << fallos.join(QLatin1Char('\n')).toStdString();
        }
    }
    // The two dialogs hold the program's 56 lookups between them.
    EXPECT_GE(total, 40);
}

// The run in the demo's second company, which the test moves to a group of its
// own (as TarvoModulo hands both over): every lookup of both selection dialogs
// over a company's or a group's table lists that company's rows only (or its
// group's), each searched as the clerk searches it.
TEST_F(BusquedasAnalitica, CadaBusquedaOfreceSoloLasFilasDeLaEmpresaDeLaSesion) {
    ejecutar(QStringLiteral(
        "INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Grupo de prueba')"));
    ejecutar(QStringLiteral("UPDATE EMPRESAS SET GRUPOEMPRESAS = 2 WHERE IDEMPRESAS = 2"));
    // The working context the main window sets from its parameters.
    EmpresaActiva = 2;
    GrupoEmpresasActivo = 2;
    const QMap<QString, QString> tablas = busquedas::TablasDeEmpresa(db());
    const std::function<QDialog *()> dialogos[] = {
        [] { return new analitica::TFormSeleccionDatos_AnaliticaContratosMtoClientes(2); },
        [] { return new analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos(2); },
    };
    QStringList fallos;
    QSet<QString> vistas;
    for (const auto &crear : dialogos) {
        std::unique_ptr<QDialog> d(crear());
        for (TCustomQvDBEditLookup *e : d->findChildren<TCustomQvDBEditLookup *>()) {
            const QString tabla = busquedas::TablaDeBusqueda(e->SQL()).Tabla;
            if (!tablas.contains(tabla)) continue;
            vistas.insert(tabla);
            // Company 2 and group 2 alike.
            for (const QString &f : busquedas::FallosEmpresa(e, tablas, 2))
                fallos << d->objectName() + QLatin1Char('/') + e->objectName() + QStringLiteral(" (") + tabla +
                              QStringLiteral("): ") + f;
        }
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join(QLatin1Char('\n')).toStdString();
    for (const char *t : {"CLIENTES", "AGENTESVENTA", "FORMASPAGO"})
        EXPECT_TRUE(vistas.contains(QLatin1String(t))) << t;
}

}  // namespace
