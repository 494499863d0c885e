/*
 * Sets up, feeds and times a contract import outside the dialog. The three functions run in order
 * against one database path and one folder: the first inserts the rows the import refers to, the
 * second writes the two tab-separated files, and the third opens a session, runs the import and
 * returns the elapsed milliseconds. The run hands its session and data module to the globals
 * DatosSesion and DatosTraspasos, so two runs must not overlap.
 */
#include "tests/modulo/consultas/traspaso_medida.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/ModuloTraspasos.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/codepage.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/conexion/contexto_prueba.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tarvo::test {

// Call it once per database: the ids are literals, so a second call would insert the same ones
// again. The 900 of the contract type must stay equal to kTipoTraspaso, and 'MSJ' equal to field
// 44 of the contract records.
void PrepararDestinoTraspaso(const QString &Ruta) {
    fb::Database db;
    db.setPath(Ruta);
    db.attach(QLatin1String(kUser), QLatin1String(kPassword));
    db.executeImmediate(QStringLiteral(
        "INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
        "IDARTICULOPRINCIPAL, IDALMACENFICHA, REFERENCIAALBARAN, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, "
        "DETALLARALBARANSN, TEXTOFACTURA) VALUES (900, 'KV', 'Contado Kelvo', 1, 1, 1, 2, 'REF-KV', 1, 1, 1, "
        "'Texto del tipo')"));
    db.executeImmediate(
        QStringLiteral("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, "
                       "CODIGO, EMPRESA) VALUES (900, 'Mensajero', 'MSJ', 1)"));
    db.detach();
}

void EscribirFicherosTraspaso(const QString &carpeta, int contratos) {
    QFile c(carpeta + QStringLiteral("/XCONTRAT.TXT"));
    QFile v(carpeta + QStringLiteral("/XLCONTRA.TXT"));
    if (!c.open(QIODevice::WriteOnly) || !v.open(QIODevice::WriteOnly))
        throw std::runtime_error("no se pueden escribir los ficheros del traspaso");
    const QStringList clientes{"00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008"};
    const QStringList articulos{"MANT-ASC", "MANT-CLIMA", "MANT-CAL", "NOEXISTE"};
    for (int i = 1; i <= contratos; ++i) {
        // Starts as 48 null strings, so the positions not set below (20 to 37) are still written
        // as empty fields and the later ones keep their column.
        QStringList r(48);
        const QString numero = QString::number(100000 + i);
        r[0] = QStringLiteral("CTR");
        r[1] = numero;
        r[2] = QStringLiteral("2025");
        r[3] = clientes[i % clientes.size()] + QStringLiteral(".1");
        r[4] = QStringLiteral("Cliente de mantenimiento nº %1").arg(i);
        r[5] = QStringLiteral("15/01/2020");
        r[6] = QStringLiteral("01/01/2025");
        r[7] = QStringLiteral("31/12/2025");
        r[8] = QStringLiteral("4");
        r[9] = QStringLiteral("Mantenimiento anual del contrato %1").arg(numero);
        r[10] = i % 2 ? QStringLiteral("S") : QStringLiteral("N");
        // Three groups of article, text and amount from field 11 on. Contract 1 gets MANT-CLIMA,
        // MANT-CAL and NOEXISTE with 101,0, 101,25 and 101,50; the unknown article is absent only
        // when i is a multiple of 4.
        for (int n = 0; n < 3; ++n) {
            r[11 + 3 * n] = articulos[(i + n) % articulos.size()];
            r[12 + 3 * n] = QStringLiteral("Revisión periódica %1").arg(n + 1);
            r[13 + 3 * n] = QStringLiteral("%1,%2").arg(100 + i % 900).arg(n * 25);
        }
        r[38] = QStringLiteral("0049");
        r[39] = QStringLiteral("00/00/0000");
        r[40] = QString();
        r[41] = QStringLiteral("%1,50").arg(1000 + i % 5000);
        r[42] = QStringLiteral("Observaciones del contrato %1").arg(numero);
        r[43] = QStringLiteral("MANT-CAL");
        r[44] = QStringLiteral("MSJ");
        r[45] = QStringLiteral("mensual");
        r[46] = QStringLiteral("N");
        r[47] = QStringLiteral("T30");
        c.write(sys::toWindows1252(r.join(QLatin1Char('\t'))) + "\r\n");
        for (int k = 0; k < kVencimientosPorContratoTraspaso; ++k) {
            // The number and year repeat fields 1 and 2 of the contract. k gives the first of
            // January, April, July and October; a fifth due date would ask for month 13, an
            // invalid QDate that prints as empty text.
            const QStringList vto{QStringLiteral("CTR"),
                                  numero,
                                  QStringLiteral("2025"),
                                  QDate(2025, 1 + 3 * k, 1).toString(QStringLiteral("dd/MM/yyyy")),
                                  QStringLiteral("%1,13").arg(250 + i % 700),
                                  k == 0 ? QStringLiteral("10") : "0"};
            v.write(sys::toWindows1252(vto.join(QLatin1Char('\t'))) + "\r\n");
        }
    }
}

double TraspasarComoElDialogo(const QString &Ruta, const QString &carpeta, long long *Paginas) {
    FijarContextoPrueba(Ruta);
    auto sesion = std::make_unique<TDatosSesion>();
    sesion->TerminarPrograma = [] {};
    DatosSesion = sesion.get();
    sesion->AbrirBaseDeDatos(RutaBaseDatos, NombreUsuario, Password);
    double ms = 0;
    {
        TDatosTraspasos datos(sesion.get());
        DatosTraspasos = &datos;
        datos.RutaEnlace = carpeta;
        datos.IdTipoContado = kTipoTraspaso;
        // Both page readings stay outside the timed stretch, so their own cost is not in the
        // milliseconds, while the commit is.
        const long long antes = Paginas ? PaginasLeidas(sesion->BaseDatosKelvo) : 0;
        QElapsedTimer t;
        t.start();
        datos.TraspasarContratos();
        if (datos.IBTransaccionTraspasos.isActive()) datos.IBTransaccionTraspasos.commit();
        ms = double(t.nsecsElapsed()) / 1e6;
        if (Paginas) *Paginas = PaginasLeidas(sesion->BaseDatosKelvo) - antes;
        DatosTraspasos = nullptr;
    }
    // The existence of a log is enough to fail, whatever it holds, so a partly rejected import
    // does not pass as a measurement.
    for (const char *log : {"/ErrorContratos.Log", "/ErrorVtos.Log"})
        if (QFile::exists(carpeta + QLatin1String(log)))
            throw std::runtime_error(std::string("el traspaso dejó errores en ") + log);
    sesion.reset();
    DatosSesion = nullptr;
    return ms;
}

}  // namespace tarvo::test
