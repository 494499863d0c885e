// Base of the import tests: a fresh demo database with DatosSesion connected
// for company 1, user 2, the import's data module over it, a contract type
// that receives the imported contracts and a folder for the export files.
#pragma once

#include "modulo/consultas/ModuloTraspasos.h"
#include "plataforma/sistema/codepage.h"
#include "tests/modulo/conexion/contexto_prueba.h"
#include "tests/modulo/datos/modulosdatos_prueba.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

// A test builds records with contrato and vencimiento, stores them with escribir, runs traspasar
// and then looks at the database or at log and existe. The same data module serves all the runs of
// one test, so a second traspasar works on what the first one left.
class TraspasoPrueba : public ModulosDatosPrueba {
protected:
    static constexpr int kTipo = 900;

    // The order matters: the base prepares the database, the context is fixed on its path before
    // the session opens, and the data module is built over that open session.
    void SetUp() override {
        ModulosDatosPrueba::SetUp();
        tarvo::test::FijarContextoPrueba(fresh().path());
        PasswordSYSDBA = QStringLiteral("clave");
        crearSesion();
        sesion_->AbrirBaseDeDatos(RutaBaseDatos, NombreUsuario, Password);
        traspasos_ = std::make_unique<TDatosTraspasos>(sesion_.get());
        DatosTraspasos = traspasos_.get();
        // The literal 900 has to match kTipo, the type traspasar passes by default, and 'MSJ'
        // below is the code that field 44 of contrato names.
        ejecutar(QStringLiteral(
            "INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
            "IDARTICULOPRINCIPAL, IDALMACENFICHA, REFERENCIAALBARAN, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, "
            "DETALLARALBARANSN, TEXTOFACTURA) VALUES (900, 'KV', 'Contado Kelvo', 1, 1, 1, 2, 'REF-KV', 1, 1, 1, "
            "'Texto del tipo')"));
        ejecutar(
            QStringLiteral("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, CODIGO, "
                           "EMPRESA) VALUES (900, 'Mensajero', 'MSJ', 1)"));
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its folder.
        ASSERT_TRUE(carpeta_.isValid());
    }
    // The reverse of SetUp: the global is cleared first, then the module goes while the base has
    // not yet torn down, because it was built over sesion_.
    void TearDown() override {
        DatosTraspasos = nullptr;
        traspasos_.reset();
        ModulosDatosPrueba::TearDown();
    }

    // A record of the contract file: these values, with Cambios replacing some.
    static QString contrato(const std::map<int, QString> &Cambios = {}) {
        // Fields absent from both maps stay empty. The concept groups start at 11, 14, 17 and 20,
        // so the default record has a gap at 17 to 19 between its second and third concepts, and
        // its second one has an unknown article and no amount.
        QStringList v(48);
        const std::map<int, QString> base = {{0, "CTR"},
                                             {1, "501"},
                                             {2, "2025"},
                                             {3, "00001.1"},
                                             {4, "Hotel Las Arenas"},
                                             {5, "15/01/2020"},
                                             {6, "01/01/2025"},
                                             {7, "31/12/2025"},
                                             {8, "4"},
                                             {9, "Mantenimiento anual"},
                                             {10, "S"},
                                             {11, "MANT-ASC"},
                                             {12, "Revisión ascensor"},
                                             {13, "1200,50"},
                                             {14, "NOEXISTE"},
                                             {15, "Visita extra"},
                                             {16, ""},
                                             {20, "MANT-CLIMA"},
                                             {21, "Climatización"},
                                             {22, "300"},
                                             {38, "0049"},
                                             {39, "00/00/0000"},
                                             {40, "ninguno"},
                                             {41, "1500,50"},
                                             {42, "Observación ñ"},
                                             {43, "MANT-CAL"},
                                             {44, "MSJ"},
                                             {45, "mensual"},
                                             {46, "N"},
                                             {47, "T30"}};
        for (const auto &[i, t] : base) v[i] = t;
        // Applied after the defaults, so a change wins: contrato({{1, "502"}}) alters just the
        // number, and an empty text blanks a field. Keys must lie between 0 and 47, the bounds of
        // the list.
        for (const auto &[i, t] : Cambios) v[i] = t;
        return v.join(QLatin1Char('\t'));
    }
    // The year is fixed at 2025 to agree with field 2 of contrato; Numero has to equal field 1 of
    // the contract it belongs to, "501" by default.
    static QString vencimiento(const QString &Numero, const QString &Fecha, const QString &Importe,
                               const QString &Cobrado) {
        return QStringList{"CTR", Numero, "2025", Fecha, Importe, Cobrado}.join(QLatin1Char('\t'));
    }

    // Writes a file of the export folder in Windows-1252 with CR LF breaks.
    void escribir(const QString &Nombre, const QStringList &Registros) {
        QFile f(carpeta_.filePath(Nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &r : Registros) f.write(sys::toWindows1252(r) + "\r\n");
    }
    // A missing file and an empty one both give an empty list; existe tells them apart. Skipping
    // empty parts drops the piece after the last line break, so two terminated lines give two
    // entries.
    QStringList log(const QString &Nombre) {
        QFile f(carpeta_.filePath(Nombre));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return sys::fromWindows1252(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    bool existe(const QString &Nombre) { return QFile::exists(carpeta_.filePath(Nombre)); }

    // One run as the transfer dialog makes it, committed at the end.
    void traspasar(bool Sobreescribir = false, int Tipo = kTipo) {
        traspasos_->RutaEnlace = carpeta_.path();
        traspasos_->IdTipoContado = Tipo;
        traspasos_->Sobreescribir = Sobreescribir;
        traspasos_->TraspasarContratos();
        // Skipped when the import has already ended its transaction; otherwise the commit makes
        // the rows visible to other transactions.
        if (traspasos_->IBTransaccionTraspasos.isActive()) traspasos_->IBTransaccionTraspasos.commit();
    }

    std::unique_ptr<TDatosTraspasos> traspasos_;
    // The folder and its files are deleted with the fixture object, which the framework creates
    // anew for each test.
    QTemporaryDir carpeta_;
};
