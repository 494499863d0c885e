// The global export of templates: the index file's bytes, the template files
// left in the folder, and a failure that leaves the index as it was.
#include "modulo/datos/ExportacionPlantillas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Leer(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

void Escribir(const QString &ruta, const QByteArray &b) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// A string field as the index holds it: length byte, the Windows-1252 bytes,
// zeros up to the field's size.
QByteArray Campo(int tamano, const QByteArray &cp1252) {
    QByteArray c(tamano, '\0');
    c[0] = char(cp1252.size());
    c.replace(1, cp1252.size(), cp1252);
    return c.left(tamano);
}

TPlantillaExportacion Fila(bool sel, const char *tipoNombre, const char *nombre, const char *conjunto, const char *menu,
                           const char *obs, const QByteArray &contenido, int tipo) {
    TPlantillaExportacion f;
    f.Seleccion = sel;
    f.NombreTipo = QString::fromUtf8(tipoNombre);
    f.Nombre = QString::fromUtf8(nombre);
    f.DataSetPrincipal = QString::fromUtf8(conjunto);
    f.NombreMenu = QString::fromUtf8(menu);
    f.Observaciones = QString::fromUtf8(obs);
    f.Contenido = contenido;
    f.Tipo = tipo;
    return f;
}

TEST(ExportacionPlantillas, BytesDelIndiceYFicheros) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    // An earlier, longer export left five records and full string fields.
    Escribir(d.filePath("Listados.QRX"), QByteArray(5 * kLargoRegistroIndice, '\xAA'));
    // A file of a template that is not selected this time, and one of a selected one.
    Escribir(d.filePath("Clientes.QR2"), "viejo");
    Escribir(d.filePath("Mi-Listado.QR2"), "viejo");

    QList<TPlantillaExportacion> lista{
        Fila(false, "ContratosCabecera", "Clientes", "qContratosCabecera", "1 - Contratos / Contratos", "", "C1", 6000),
        Fila(true, "Libre", "Mi/Listado", "", "Libre", "Notas de año", "<xml/>", 0),
        Fila(true, "ConsultaNoRenovados", "Mi-listado", "qConsultasRenovacion",
             "2 - Consultas / Contratos No Renovados", "", "", 6130),
    };
    OrdenarListaExportacion(lista);
    // By type name, descending, without regard to case.
    ASSERT_EQ(lista[0].NombreTipo, "Libre");
    ASSERT_EQ(lista[1].NombreTipo, "ContratosCabecera");
    ASSERT_EQ(lista[2].NombreTipo, "ConsultaNoRenovados");

    const QList<TResultadoExportacion> r = ExportarPlantillas(dir.path(), "Listados.QRX", lista);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].Fichero, "Mi-Listado.QR2");
    EXPECT_EQ(r[1].Fichero, "Clientes.QR2");
    // "Mi-listado" meets "Mi-Listado" (case aside): a file of its own.
    EXPECT_EQ(r[2].Fichero, "Mi-listado (2).QR2");

    QByteArray esperado;
    esperado += Campo(51, "Libre") + Campo(51, "Mi-Listado") + Campo(101, "Mi-Listado.QR2") + Campo(51, "") +
                Campo(101, "Libre") + Campo(101, "Notas de a\xF1o") + QByteArray("\x01\x00\x00\x00", 4) +
                QByteArray("\x00\x00\x00\x00", 4);
    esperado += Campo(51, "ContratosCabecera") + Campo(51, "Clientes") + Campo(101, "Clientes.QR2") +
                Campo(51, "qContratosCabecera") + Campo(101, "1 - Contratos / Contratos") + Campo(101, "") +
                QByteArray("\x00\x00\x00\x00", 4) + QByteArray("\x70\x17\x00\x00", 4);
    esperado += Campo(51, "ConsultaNoRenovados") + Campo(51, "Mi-listado") + Campo(101, "Mi-listado (2).QR2") +
                Campo(51, "qConsultasRenovacion") + Campo(101, "2 - Consultas / Contratos No Renovados") +
                Campo(101, "") + QByteArray("\x01\x00\x00\x00", 4) + QByteArray("\xF2\x17\x00\x00", 4);
    ASSERT_EQ(esperado.size(), 3 * kLargoRegistroIndice);
    // The old records are gone and nothing of them shows through.
    EXPECT_EQ(Leer(d.filePath("Listados.QRX")).toHex(' '), esperado.toHex(' '));

    EXPECT_EQ(Leer(d.filePath("Mi-Listado.QR2")), "<xml/>");
    EXPECT_FALSE(QFile::exists(d.filePath("Clientes.QR2")));  // not selected: the old file goes
    EXPECT_EQ(Leer(d.filePath("Mi-listado (2).QR2")), "");    // selected without template: an empty file
}

TEST(ExportacionPlantillas, CadenasLargasSeCortan) {
    TPlantillaExportacion f = Fila(true, "", "", "", "", "", "", -1);
    f.Observaciones = QString(300, QLatin1Char('x'));
    const QByteArray r =
        RegistroIndicePlantilla(f, QString(80, QLatin1Char('n')), QString(120, QLatin1Char('f')), true);
    ASSERT_EQ(r.size(), kLargoRegistroIndice);
    EXPECT_EQ(quint8(r[51]), 50);
    EXPECT_EQ(quint8(r[102]), 100);
    EXPECT_EQ(quint8(r[355]), 100);
    EXPECT_EQ(r.mid(460, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
}

TEST(ExportacionPlantillas, UnFicheroQueNoSePuedeEscribirDejaElIndice) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    Escribir(d.filePath("Listados.QRX"), "indice anterior");
    // A folder where the template file should go cannot be replaced by a file.
    ASSERT_TRUE(d.mkpath("Bloqueo.QR2/dentro"));
    const QList<TPlantillaExportacion> lista{Fila(true, "Libre", "Primera", "", "Libre", "", "1", 0),
                                             Fila(true, "Libre", "Bloqueo", "", "Libre", "", "2", 0)};
    EXPECT_THROW(ExportarPlantillas(dir.path(), "Listados.QRX", lista), std::runtime_error);
    EXPECT_EQ(Leer(d.filePath("Primera.QR2")), "1");
    EXPECT_EQ(Leer(d.filePath("Listados.QRX")), "indice anterior");
    EXPECT_THROW(ExportarPlantillas(d.filePath("no-existe"), "Listados.QRX", lista), std::runtime_error);
}

}  // namespace
