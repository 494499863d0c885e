// The paths that matter when several desktops share one database, run on the
// embedded engine and on a Firebird server of our own (localhost/PUERTO:ruta):
// `kelvo demo` makes the database and TarvoModulo edits it, the module's schema
// upgrade, two programs editing one contract, and a lock held by another user.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"

#include "modulo/conexion/ModuloSesion.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvServicios.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using tarvo::test::ServidorPruebas;

// How both the forms and the billing engine begin their notice of a record held by another user.
constexpr const char *kCoincidencia = "Coincidencia en el uso del registro";

// Database files in memory when the machine has it: the server tests write much
// and would otherwise wait on the disk.
std::unique_ptr<QTemporaryDir> carpetaDatos() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable()) {
        auto d = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarvo-servidor-XXXXXX"));
        if (d->isValid()) return d;
    }
    return std::make_unique<QTemporaryDir>();
}

using Resultado = tarvo::test::ResultadoPrograma;

// The demo database of one engine, made once per test process by `kelvo demo`.
struct BaseDemo {
    std::unique_ptr<QTemporaryDir> carpeta;
    QString fichero;
    Resultado demo;
};

// One step's answer from the second program.
struct Respuesta {
    bool ok = false;
    QStringList lineas;  // other lines it wrote
    struct Dialogo {
        QString titulo, texto, detalles;  // line breaks as \n
    };
    QList<Dialogo> dialogos;
    QString textos() const {
        QStringList t;
        for (const Dialogo &d : dialogos)
            t << d.titulo + QStringLiteral(": ") + d.texto + QStringLiteral(" / ") + d.detalles;
        return t.join(QStringLiteral(" | "));
    }
    // The one dialog shown says that another user holds the record.
    bool avisoDeBloqueo() const {
        if (dialogos.size() != 1) return false;
        const Dialogo &d = dialogos[0];
        return d.titulo == QLatin1String("Aviso") && (d.texto.startsWith(QLatin1String(kCoincidencia)) ||
                                                      d.detalles.startsWith(QLatin1String(kCoincidencia)));
    }
};

// A program of its own on the database (tests/modulo/contratos/programa_prueba.cpp).
class Programa {
public:
    bool arrancar(const QString &ruta, const QProcessEnvironment &env) {
        p_.setProcessEnvironment(env);
        p_.start(QStringLiteral(PROGRAMA_PRUEBA_BIN), {ruta});
        return leerLinea() == QLatin1String("listo");
    }
    ~Programa() {
        if (p_.state() == QProcess::NotRunning) return;
        p_.write("sal\n");
        p_.closeWriteChannel();
        if (!p_.waitForFinished(20000)) {
            p_.kill();
            p_.waitForFinished();
        }
    }
    Respuesta paso(const QString &linea) {
        p_.write((linea + QLatin1Char('\n')).toUtf8());
        Respuesta r;
        for (;;) {
            const QString l = leerLinea();
            if (l.isNull()) {
                r.lineas << QStringLiteral("(el programa ha terminado: %1)")
                                .arg(QString::fromUtf8(p_.readAllStandardError()));
                return r;
            }
            if (l.startsWith(QLatin1String("fin "))) {
                r.ok = l == QLatin1String("fin ok");
                return r;
            }
            if (l.startsWith(QLatin1String("dialogo\t"))) {
                const QStringList c = l.split(QLatin1Char('\t'));
                r.dialogos << Respuesta::Dialogo{c.value(1), c.value(2), c.value(3)};
            } else {
                r.lineas << l;
            }
        }
    }

private:
    // The next line, or a null string when the program ended or said nothing for 60 s.
    QString leerLinea() {
        QElapsedTimer t;
        t.start();
        while (!p_.canReadLine()) {
            if (p_.state() == QProcess::NotRunning || t.elapsed() > 60000) return {};
            p_.waitForReadyRead(1000);
        }
        return QString::fromUtf8(p_.readLine()).chopped(1);
    }
    QProcess p_;
};

class RutaServidorTest : public tarvo::test::TarvoTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        tarvo::test::TarvoTest::SetUp();
        if (GetParam()) {
            TARVO_SERVIDOR_PRUEBAS(s);
            srv_ = s;
        }
    }

    bool servidor() const { return GetParam(); }
    QString ruta(const QString &fichero) const { return srv_ ? srv_->ruta(fichero) : fichero; }
    QString usuario() const { return srv_ ? srv_->usuario : QLatin1String(tarvo::test::kUser); }
    QString clave() const { return srv_ ? srv_->clave : QLatin1String(tarvo::test::kPassword); }

    // This engine's user and password for the programs started on it.
    QProcessEnvironment credenciales() const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("KELVO_USUARIO"), usuario());
        env.insert(QStringLiteral("KELVO_CLAVE"), clave());
        return env;
    }
    QProcessEnvironment entorno(const QString &casa) const {
        return tarvo::test::EntornoPrograma(casa, credenciales());
    }

    Resultado kelvo(const QStringList &args, const QString &casa, const QStringList &guion = {}) const {
        return tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, casa, guion, {}, credenciales(), 180000);
    }

    // The demo database of this engine; made on first use.
    BaseDemo &base() {
        static std::map<bool, BaseDemo> bases;
        BaseDemo &b = bases[servidor()];
        if (!b.carpeta) {
            b.carpeta = carpetaDatos();
            b.fichero = b.carpeta->path() + QStringLiteral("/KELVO.FDB");
            QDir().mkpath(b.carpeta->path() + QStringLiteral("/casa"));
            b.demo = kelvo({QStringLiteral("demo"), ruta(b.fichero)}, b.carpeta->path() + QStringLiteral("/casa"));
        }
        return b;
    }
    // The demo database, or the test stops when it could not be made.
    QString demo() {
        BaseDemo &b = base();
        EXPECT_EQ(b.demo.estado, 0) << b.demo.errores.toStdString();
        return b.demo.estado == 0 ? ruta(b.fichero) : QString();
    }

    std::unique_ptr<fb::Database> conectar(const QString &bd) const {
        auto db = std::make_unique<fb::Database>();
        db->setPath(bd);
        db->attach(usuario(), clave());
        return db;
    }
    QVariant valor(const QString &bd, const QString &sql) const {
        auto db = conectar(bd);
        fb::Transaction tr(db.get());
        tr.start();
        QVariant v;
        {
            fb::Statement q(db.get(), &tr);
            q.prepare(sql);
            q.open();
            if (q.fetch()) v = q.value(0);
            q.close();
        }
        tr.commit();
        db->detach();
        return v;
    }
    QString texto(const QString &bd, const QString &columna, const QString &tabla, const QString &donde) const {
        return valor(bd, QStringLiteral("SELECT CAST(%1 AS VARCHAR(200)) FROM %2 WHERE %3").arg(columna, tabla, donde))
            .toString()
            .trimmed();
    }

    // Another user holding rows: statements of a transaction left open.
    struct Ocupante {
        std::unique_ptr<fb::Database> db;
        std::unique_ptr<fb::Transaction> tr;
        void ejecutar(const QString &sql) {
            fb::Statement s(db.get(), tr.get());
            s.prepare(sql);
            s.execute();
        }
        void soltar() {
            if (tr && tr->isActive()) tr->rollback();
        }
        ~Ocupante() {
            soltar();
            tr.reset();
            if (db) db->detach();
        }
    };
    std::unique_ptr<Ocupante> ocupante(const QString &bd) const {
        auto o = std::make_unique<Ocupante>();
        o->db = conectar(bd);
        o->tr = std::make_unique<fb::Transaction>(o->db.get());
        o->tr->start();
        return o;
    }

    const ServidorPruebas *srv_ = nullptr;
};

}  // namespace

TEST_P(RutaServidorTest, KelvoDemoCreaLaBaseYTarvoModuloLaEdita) {
    const QString bd = demo();
    ASSERT_FALSE(bd.isEmpty());
    EXPECT_TRUE(base().demo.salida.contains(QStringLiteral("Contratos de demostración: 40")))
        << base().demo.salida.toStdString();
    EXPECT_EQ(valor(bd, QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA")).toInt(), 40);
    // The postal codes beside it, reached the same way.
    const QString cp = ruta(QFileInfo(base().fichero).absolutePath() + QStringLiteral("/CODIGOS_POSTALES.FDB"));
    EXPECT_GT(valor(cp, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0")).toInt(), 0);

    // TarvoModulo, started as the host does, edits a contract type and saves it.
    const QString nombre = servidor() ? QStringLiteral("Tipo por el servidor") : QStringLiteral("Tipo embebido");
    const Resultado r = kelvo(
        {QStringLiteral("lanzar"), bd}, home(),
        {QStringLiteral("menu Contratos/Tipos Contratos"), QStringLiteral("espera FormMantenimientoTiposContratos"),
         QStringLiteral("pulsa TabSheetLista"), QStringLiteral("fila qvDBGridLista 2"),
         QStringLiteral("pulsa TabSheetFicha"), QStringLiteral("valor qvDBEditCodigo"),
         QStringLiteral("pulsa wwDBNavegador/Edit"), QStringLiteral("escribe qvDBEditNombre ") + nombre,
         QStringLiteral("pulsa wwDBNavegador/Post"), QStringLiteral("salir")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    ASSERT_TRUE(r.salida.startsWith(QStringLiteral("qvDBEditCodigo\t"))) << r.salida.toStdString();
    const QString codigo = r.salida.section(QLatin1Char('\t'), 1).trimmed();
    EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSTIPOS"),
                    QStringLiteral("CODIGO = '%1' AND EMPRESA = 1").arg(codigo)),
              nombre);
}

TEST_P(RutaServidorTest, ElEsquemaDelModuloSeSubeEnteroYUnaSolaVez) {
    auto carpeta = carpetaDatos();
    const QString bd = ruta(carpeta->path() + QStringLiteral("/KELVO.FDB"));
    const Resultado crear = kelvo({QStringLiteral("crear"), bd}, home());
    ASSERT_EQ(crear.estado, 0) << crear.errores.toStdString();
    // A host database without the module's tables.
    EXPECT_EQ(
        valor(bd, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONTRATOSCABECERA'"))
            .toInt(),
        0);
    ASSERT_NO_THROW(tarvo::test::subirEsquemaModulo(bd, home(), usuario(), clave()));
    EXPECT_EQ(valor(bd, QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA")).toInt(), 0);

    // Opened again, nothing is left to run and no password is asked for.
    ui::DialogService::instance().setScript({});
    ui::DialogService::instance().clearRecord();
    {
        TDatosSesion otra;
        otra.TerminarPrograma = [] { throw fb::Error(QStringLiteral("fin forzado")); };
        otra.CarpetaRegistros = home();
        ASSERT_NO_THROW(otra.AbrirBaseDeDatos(bd, usuario(), clave()));
        for (const TResultadoLote &lote : otra.ResultadoActualizacion())
            EXPECT_FALSE(lote.Ejecutado) << lote.NombreMarca.toStdString();
    }
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
    ui::DialogService::instance().clearScript();
}

// Each program writes only the fields it changed; the same field changed by the
// other meanwhile is refused, not overwritten.
TEST_P(RutaServidorTest, DosProgramasEditanUnContratoCadaUnoSusCampos) {
    const QString bd = demo();
    ASSERT_FALSE(bd.isEmpty());
    Programa a, b;
    ASSERT_TRUE(a.arrancar(bd, entorno(home())));
    ASSERT_TRUE(b.arrancar(bd, entorno(home())));
    for (Programa *p : {&a, &b}) ASSERT_TRUE(p->paso(QStringLiteral("abre DEMO-001")).ok);
    const QString contrato = QStringLiteral("CODIGO = 'DEMO-001'");
    const QString periodo = QStringLiteral(
        "IDCONTRATOSFICHA = (SELECT MAX(IDCONTRATOSFICHA) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'DEMO-001')");

    ASSERT_TRUE(a.paso(QStringLiteral("edita cabecera NOMBRE Nombre de A")).ok);
    ASSERT_TRUE(b.paso(QStringLiteral("edita cabecera OBSERVACIONES Notas de B")).ok);
    ASSERT_TRUE(a.paso(QStringLiteral("edita periodo TEXTOFACTURA Texto de A")).ok);
    ASSERT_TRUE(b.paso(QStringLiteral("edita periodo OBSERVACIONES Periodo de B")).ok);
    Respuesta r = a.paso(QStringLiteral("guarda cabecera"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    r = b.paso(QStringLiteral("guarda cabecera"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    r = b.paso(QStringLiteral("guarda periodo"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    r = a.paso(QStringLiteral("guarda periodo"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato), "Nombre de A");
    EXPECT_EQ(texto(bd, QStringLiteral("OBSERVACIONES"), QStringLiteral("CONTRATOSCABECERA"), contrato), "Notas de B");
    EXPECT_EQ(texto(bd, QStringLiteral("TEXTOFACTURA"), QStringLiteral("CONTRATOSFICHA"), periodo), "Texto de A");
    EXPECT_EQ(texto(bd, QStringLiteral("OBSERVACIONES"), QStringLiteral("CONTRATOSFICHA"), periodo), "Periodo de B");

    // Both change the name; the second to save is told and writes nothing.
    ASSERT_TRUE(a.paso(QStringLiteral("edita cabecera NOMBRE Otra vez A")).ok);
    ASSERT_TRUE(b.paso(QStringLiteral("edita cabecera NOMBRE Nombre de B")).ok);
    r = a.paso(QStringLiteral("guarda cabecera"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    r = b.paso(QStringLiteral("guarda cabecera"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.textos().contains(QStringLiteral("El registro ha sido modificado por otro usuario.")))
        << r.textos().toStdString();
    EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato), "Otra vez A");
    EXPECT_EQ(texto(bd, QStringLiteral("OBSERVACIONES"), QStringLiteral("CONTRATOSCABECERA"), contrato), "Notas de B");
}

// The contract saved as the window saves it (its navigation row), while another
// user commits a change of the same field, or the connection is cut: the user is
// told, and what was typed stays in edit; after a conflict a retry stores it.
TEST_P(RutaServidorTest, UnaGrabacionQueFallaLoDiceYDejaLoTecleadoEnEdicion) {
    const QString bd = demo();
    ASSERT_FALSE(bd.isEmpty());
    const QString contrato = QStringLiteral("CODIGO = 'DEMO-004'");
    for (const bool cortar : {false, true}) {
        SCOPED_TRACE(cortar ? "conexión cortada" : "otro usuario lo cambió");
        Programa b;
        ASSERT_TRUE(b.arrancar(bd, entorno(home())));
        ASSERT_TRUE(b.paso(QStringLiteral("abre DEMO-004")).ok);
        ASSERT_TRUE(b.paso(QStringLiteral("edita lista")).ok);
        ASSERT_TRUE(b.paso(QStringLiteral("edita cabecera NOMBRE Tecleado por B")).ok);
        const QString antes = texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato);
        if (cortar) {
            Respuesta c = b.paso(QStringLiteral("conexion"));
            ASSERT_TRUE(c.ok && c.lineas.size() == 1) << c.textos().toStdString();
            auto otro = conectar(bd);
            otro->executeImmediate(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ") +
                                   c.lineas[0].mid(9));
            otro->detach();
        } else {
            auto otro = conectar(bd);
            otro->executeImmediate(QStringLiteral("UPDATE CONTRATOSCABECERA SET NOMBRE = 'Cambiado por A' WHERE ") +
                                   contrato);
            otro->detach();
        }
        Respuesta r = b.paso(QStringLiteral("guarda lista"));
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(r.dialogos.size(), 1) << r.textos().toStdString();
        EXPECT_EQ(r.dialogos[0].titulo, QStringLiteral("Aviso"));
        EXPECT_TRUE(
            r.dialogos[0].texto.contains(cortar ? QStringLiteral("Se ha perdido la conexión con la base de datos")
                                                : QStringLiteral("El registro ha sido modificado por otro usuario.")))
            << r.textos().toStdString();
        r = b.paso(QStringLiteral("muestra cabecera NOMBRE"));
        EXPECT_EQ(r.lineas, QStringList{QStringLiteral("muestra Edit Tecleado por B")}) << r.textos().toStdString();
        EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato),
                  cortar ? antes : QStringLiteral("Cambiado por A"));
        if (cortar) continue;
        r = b.paso(QStringLiteral("guarda lista"));
        EXPECT_TRUE(r.ok) << r.textos().toStdString();
        EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato), "Tecleado por B");
    }
}

// A row held by another user's open transaction: the save and the billing unit
// are refused with the lock notice, leave nothing written, and go through once
// the row is free.
TEST_P(RutaServidorTest, ConflictoDeBloqueoSinNadaAMedias) {
    const QString bd = demo();
    ASSERT_FALSE(bd.isEmpty());
    Programa b;
    ASSERT_TRUE(b.arrancar(bd, entorno(home())));
    const QString contrato = QStringLiteral("CODIGO = 'DEMO-002'");
    const QString antes = texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato);

    auto otro = ocupante(bd);
    otro->ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET OBSERVACIONES = 'ocupado' WHERE ") + contrato);
    ASSERT_TRUE(b.paso(QStringLiteral("abre DEMO-002")).ok);
    ASSERT_TRUE(b.paso(QStringLiteral("edita cabecera NOMBRE Nombre de B")).ok);
    Respuesta r = b.paso(QStringLiteral("guarda cabecera"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.avisoDeBloqueo()) << r.textos().toStdString();
    EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato), antes);
    otro->soltar();
    r = b.paso(QStringLiteral("guarda cabecera"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    EXPECT_EQ(texto(bd, QStringLiteral("NOMBRE"), QStringLiteral("CONTRATOSCABECERA"), contrato), "Nombre de B");
    EXPECT_NE(texto(bd, QStringLiteral("OBSERVACIONES"), QStringLiteral("CONTRATOSCABECERA"), contrato), "ocupado");

    // Billing a due date the other user holds: no note, no number taken.
    ASSERT_TRUE(b.paso(QStringLiteral("abre H1-013")).ok);
    r = b.paso(QStringLiteral("vencimiento"));
    ASSERT_TRUE(r.ok && r.lineas.size() == 1 && r.lineas[0].startsWith(QLatin1String("id ")))
        << r.textos().toStdString();
    const int vencimiento = r.lineas[0].mid(3).toInt();
    const QString elVencimiento = QStringLiteral("IDCONTRATOSVENCIMIENTOS = %1").arg(vencimiento);
    const auto contar = [&](const QString &sql) { return valor(bd, sql).toLongLong(); };
    const qint64 notas = contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA"));
    const qint64 lineas = contar(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA"));
    const qint64 numeros = contar(QStringLiteral("SELECT SUM(ULTIMONUMERO) FROM SERIESDOCUMENTOS"));
    otro = ocupante(bd);
    otro->ejecutar(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET OBSERVACIONES = 'ocupado' WHERE ") + elVencimiento);
    r = b.paso(QStringLiteral("factura"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.avisoDeBloqueo()) << r.textos().toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")), notas);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA")), lineas);
    EXPECT_EQ(contar(QStringLiteral("SELECT SUM(ULTIMONUMERO) FROM SERIESDOCUMENTOS")), numeros);
    EXPECT_EQ(contar(QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE ") + elVencimiento), 0);
    otro->soltar();

    // Free again: the whole note.
    r = b.paso(QStringLiteral("factura"));
    EXPECT_TRUE(r.ok) << r.textos().toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")), notas + 1);
    EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA")), lineas);
    EXPECT_EQ(contar(QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE ") + elVencimiento), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDALBARAN IS NOT NULL AND ") +
                     elVencimiento),
              1);
}

INSTANTIATE_TEST_SUITE_P(Motor, RutaServidorTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? std::string("Servidor") : std::string("Embebido");
                         });

// A wrong password at the start is refused by the server in its own words; the
// program tells it as the start tells its errors, in Spanish, without it. The
// embedded engine checks no password: the server alone.
class ContrasenaServidorTest : public RutaServidorTest {};

TEST_P(ContrasenaServidorTest, UnaContrasenaEquivocadaSeDiceEnCastellano) {
    const QString bd = demo();
    ASSERT_FALSE(bd.isEmpty());
    const QString equivocada = clave() + QStringLiteral("-equivocada");
    TDatosSesion sesion;
    sesion.TerminarPrograma = [] { throw fb::Error(QStringLiteral("fin forzado")); };
    sesion.CarpetaRegistros = home();
    try {
        sesion.AbrirBaseDeDatos(bd, usuario(), equivocada);
        ADD_FAILURE() << "se ha conectado con una contraseña equivocada";
    } catch (...) {
        const QString texto = qv::TextoError(std::current_exception());
        EXPECT_EQ(texto, QStringLiteral("No se puede conectar con la base de datos: el usuario o la contraseña no son "
                                        "correctos."));
        EXPECT_FALSE(texto.contains(equivocada));
    }
}

INSTANTIATE_TEST_SUITE_P(Motor, ContrasenaServidorTest, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool> &) { return std::string("Servidor"); });
