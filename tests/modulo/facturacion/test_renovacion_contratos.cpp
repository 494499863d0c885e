// The contracts not renewed for a year and the renewal run over them, on
// fresh demo databases.
#include "modulo/datos/DemoContratos.h"
#include "modulo/facturacion/ConsultasRenovacion.h"
#include "modulo/datos/IncrementoIPC.h"
#include "modulo/facturacion/RenovacionContratos.h"
#include "modulo/facturacion/RenovacionesContratos.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvPanelEspera.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include "tests/modulo/datos/datoscomunes_prueba.h"
#include "tests/fixture/controles.h"

#include <gtest/gtest.h>

#include <functional>

using tarvo::test::Control;

namespace {

class RenovacionContratosTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GE(CrearContratosDemo(*comunes_), 8);
        DatosSesion->IBTransaccion.commitRetaining();
        anio_ = contar("SELECT MAX(ANIO) FROM CONTRATOSFICHA") + 1;
    }
    int contrato(const QString &codigo) {
        return contar(QString("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo));
    }
    QStringList listados(const TSeleccionRenovacion &s, std::vector<int> *ids = nullptr) {
        const TConsultaVencimientos c = ConsultaRenovacion(s);
        QStringList codigos;
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement q(&db(), &t);
            q.prepare(c.Lineas.join('\n'));
            q.setParam(QStringLiteral("EMPRESA"), 1);
            for (const auto &[n, v] : c.Parametros) q.setParam(n, v);
            q.open();
            while (q.fetch()) {
                codigos << q.value(QStringLiteral("CODIGO")).toString();
                if (ids) ids->push_back(q.value(QStringLiteral("IDCONTRATOSCABECERA")).toInt());
            }
        }
        t.commit();
        return codigos;
    }
    // The codes listed, whatever the order by type.
    QStringList ordenados(const TSeleccionRenovacion &s) {
        QStringList c = listados(s);
        c.sort();
        return c;
    }
    int periodos(const QString &codigo, int anio) {
        return contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND ANIO = %2")
                          .arg(contrato(codigo))
                          .arg(anio));
    }
    int anio_ = 0;
};

}  // namespace

TEST_F(RenovacionContratosTest, NoRenovadosPorAnioYPeriodicidad) {
    // A two-yearly contract whose last period is the year before last.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET ANIO = %1, TIPOVENCIMIENTOS = 102 WHERE IDCONTRATOSCABECERA = %2")
                 .arg(anio_ - 2)
                 .arg(contrato("DEMO-002")));
    ejecutar(QString("UPDATE CONTRATOSCABECERA SET BORRADO = 1 WHERE CODIGO = 'DEMO-003'"));
    ejecutar(QString("UPDATE CONTRATOSCABECERA SET CANCELADO = 1 WHERE CODIGO = 'DEMO-004'"));
    // Renewed already: it has the year's period.
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', 1)")
                 .arg(contrato("DEMO-005"))
                 .arg(anio_));
    TSeleccionRenovacion s;
    s.Anio = anio_;
    // DEMO-006 is two-yearly with its last period last year: not due yet.
    EXPECT_EQ(ordenados(s), (QStringList{"DEMO-001", "DEMO-002", "DEMO-007", "DEMO-008"}));
    s.TodosCancelados = true;
    EXPECT_EQ(ordenados(s), (QStringList{"DEMO-001", "DEMO-002", "DEMO-004", "DEMO-007", "DEMO-008"}));
    s.TodosCancelados = false;
    s.SoloCancelados = true;
    EXPECT_EQ(listados(s), QStringList{"DEMO-004"});
    // A range of contract codes with only its upper end.
    TSeleccionRenovacion r;
    r.Anio = anio_;
    r.Contratos = {false, QString(), QStringLiteral("DEMO-002")};
    EXPECT_EQ(ordenados(r), (QStringList{"DEMO-001", "DEMO-002"}));
    // The year after: nothing was in force the year before.
    TSeleccionRenovacion despues;
    despues.Anio = anio_ + 3;
    EXPECT_TRUE(listados(despues).isEmpty());
}

TEST_F(RenovacionContratosTest, LaRenovacionDesdeUnaListaViejaNoDuplicaYCadaPasadaDaSusIncidencias) {
    TSeleccionRenovacion s;
    s.Anio = anio_;
    std::vector<int> ids;
    const QStringList lista = listados(s, &ids);
    ASSERT_GE(lista.size(), 3);
    // After the list was read, another user renews the second.
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', 1)")
                 .arg(ids[1])
                 .arg(anio_));
    TOpcionesRenovacion o;
    o.Anio = anio_;
    o.CambiarReferencia = true;
    o.ReferenciaNueva = QStringLiteral("REN-%1").arg(anio_);
    int pasos = 0;
    const TResultadoRenovacion r = RenovarContratos(ids, o, [&](int hechos, const QString &) { pasos = hechos; });
    const QString &incidencias = r.Incidencias;
    EXPECT_EQ(pasos, static_cast<int>(ids.size()));
    EXPECT_EQ(r.Contratos, static_cast<int>(ids.size()));
    EXPECT_EQ(r.Renovados, static_cast<int>(ids.size()) - 1);
    for (int i = 0; i < lista.size(); ++i) {
        SCOPED_TRACE(lista[i].toStdString());
        EXPECT_EQ(periodos(lista[i], anio_), 1);
    }
    EXPECT_EQ(
        contar(
            QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1 AND REFERENCIAALBARAN = 'REN-%1'").arg(anio_)),
        lista.size() - 1);
    EXPECT_EQ(incidencias.count("\r\n"), 1) << incidencias.toStdString();
    EXPECT_TRUE(incidencias.contains("Contrato " + lista[1] + " - ")) << incidencias.toStdString();
    EXPECT_TRUE(incidencias.contains(QString::fromUtf8("ya tiene el periodo del año %1").arg(anio_)));
    // The ids stay in the contract list, in the list's order.
    db::DataSet &rx = comunes_->RxContratosCabecera;
    std::vector<int> quedan;
    for (rx.first(); !rx.eof(); rx.next()) quedan.push_back(rx.fieldByName("IDCONTRATOSCABECERA").asInteger());
    EXPECT_EQ(quedan, ids);
    // The renewed contracts leave the list.
    EXPECT_TRUE(listados(s).isEmpty());

    // A second run over a contract still to renew shows only its own incidents.
    TSeleccionRenovacion siguiente;
    siguiente.Anio = anio_ + 1;
    std::vector<int> otros;
    const QStringList segunda = listados(siguiente, &otros);
    ASSERT_FALSE(segunda.isEmpty());
    o.Anio = anio_ + 1;
    EXPECT_TRUE(RenovarContratos({otros.front()}, o).Incidencias.isEmpty());
    EXPECT_EQ(periodos(segunda.front(), anio_ + 1), 1);
}

// A run over the list leaves the window's thread no wait for the disk: every
// transaction it starts or ends (the reading of the contracts' names, each
// renewal's own) is started and ended in the background while the window
// keeps painting, as the run's window has it.
TEST_F(RenovacionContratosTest, LaRenovacionNoEmpiezaNiTerminaTransaccionesEnElHiloDeLaVentana) {
    TSeleccionRenovacion s;
    s.Anio = anio_;
    std::vector<int> ids;
    const QStringList lista = listados(s, &ids);
    ASSERT_GE(lista.size(), 3);
    TOpcionesRenovacion o;
    o.Anio = anio_;
    TResultadoRenovacion r;
    long long enLaVentana = 0;
    {
        const TqvEnSegundoPlano segundoPlano;
        const long long antes = fb::transactionBoundariesOnThisThread();
        r = RenovarContratos(ids, o);
        enLaVentana = fb::transactionBoundariesOnThisThread() - antes;
    }
    EXPECT_EQ(enLaVentana, 0);
    EXPECT_EQ(r.Renovados, static_cast<int>(ids.size())) << r.Incidencias.toStdString();
    for (const QString &c : lista) EXPECT_EQ(periodos(c, anio_), 1) << c.toStdString();
    // An incident still names the contract by its code and name.
    const TResultadoRenovacion otra = RenovarContratos({ids.front()}, o);
    EXPECT_TRUE(otra.Incidencias.startsWith("Contrato " + lista.front() + " - ")) << otra.Incidencias.toStdString();
}

namespace {

QStringList Dialogos() {
    QStringList v;
    for (const auto &d : ui::DialogService::instance().record()) v << d.title.trimmed() + ": " + d.text;
    return v;
}

// Closes the incidents window whenever it is the modal one, keeping what it showed.
struct TCierreIncidencias {
    QStringList Vistas;
    QTimer Reloj;
    TCierreIncidencias() {
        Reloj.setInterval(20);
        QObject::connect(&Reloj, &QTimer::timeout, [this] {
            auto *i = qobject_cast<TFormIncidenciasRenovacion *>(QApplication::activeModalWidget());
            if (!i || !i->isVisible()) return;
            Vistas << Control<QPlainTextEdit>(i, "MemoIncidencias")->toPlainText();
            i->reject();
        });
        Reloj.start();
    }
};

}  // namespace

TEST_F(RenovacionContratosTest, LaVentanaListaElAnioYLasOpcionesValidanAntesDeRenovar) {
    TFormConsultasRenovacion w;
    w.EstablecerAnioActual(anio_);
    TSeleccionRenovacion s;
    s.Anio = anio_;
    std::vector<int> ids;
    const QStringList lista = listados(s, &ids);
    ASSERT_GE(lista.size(), 3);
    TqvIBQuery &q = Interior::qConsultasRenovacion(*comunes_);
    ASSERT_TRUE(q.active());
    QStringList vistos;
    for (q.first(); !q.eof(); q.next()) vistos << q.fieldByName("CODIGO").asString();
    EXPECT_EQ(vistos, lista);
    // The cancelled ones only, then every one.
    w.Cancelados->Primero->setChecked(true);
    Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_TRUE(q.isEmpty());
    w.Cancelados->Todos->setChecked(true);
    Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_EQ(q.recordCount(), lista.size());

    struct Caso {
        const char *nombre;
        bool cambiarSerie, cambiarReferencia;
        QList<ui::ScriptedAnswer> respuestas;
        QStringList dialogos;  // titles shown
    } casos[] = {
        {"serie sin elegir", true, false, {ui::Answer::OK}, {"No se puede, faltan datos"}},
        {"referencia vacía, cancelada", false, true, {ui::Answer::Cancel}, {"Aviso."}},
        {"confirmación cancelada",
         false,
         false,
         {ui::Answer::Cancel},
         {QString::fromUtf8("Atención Iniciar Renovación.")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        TFormRenovacionContratos d;
        d.AnioRenovacion = anio_;
        d.FormShow();
        Control<QRadioButton>(d, "rbSerieCambiar")->setChecked(c.cambiarSerie);
        Control<QRadioButton>(d, "rbReferenciaCambiar")->setChecked(c.cambiarReferencia);
        ui::DialogService::instance().setScript(c.respuestas);
        ui::DialogService::instance().clearRecord();
        d.btnRenovarClick();
        QStringList titulos;
        for (const QString &t : Dialogos()) titulos << t.section(": ", 0, 0);
        EXPECT_EQ(titulos, c.dialogos);
        EXPECT_EQ(periodos(lista[0], anio_), 0);
    }

    // After the list was made, another user renews the second contract: the
    // run renews the others with the new reference and shows that one as an incident.
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', 1)")
                 .arg(ids[1])
                 .arg(anio_));
    TCierreIncidencias cierre;
    {
        TFormRenovacionContratos d;
        d.AnioRenovacion = anio_;
        d.FormShow();
        Control<QRadioButton>(d, "rbReferenciaCambiar")->setChecked(true);
        EXPECT_TRUE(Control<QLineEdit>(d, "EditReferenciaAlbaran")->isEnabled());
        Control<QLineEdit>(d, "EditReferenciaAlbaran")->setText(QStringLiteral("REN-%1").arg(anio_));
        ui::DialogService::instance().setScript({ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        d.btnRenovarClick();
        EXPECT_EQ(Dialogos().size(), 1);
        ASSERT_EQ(cierre.Vistas.size(), 1);
        EXPECT_TRUE(cierre.Vistas[0].contains("Contrato " + lista[1] + " - ")) << cierre.Vistas[0].toStdString();
        EXPECT_EQ(d.Incidencias.count("\r\n"), 1);
    }
    for (const QString &c : lista) EXPECT_EQ(periodos(c, anio_), 1) << c.toStdString();
    EXPECT_EQ(
        contar(
            QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1 AND REFERENCIAALBARAN = 'REN-%1'").arg(anio_)),
        lista.size() - 1);

    // The list made again is empty; a run over it renews nothing and says so.
    Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_TRUE(q.isEmpty());
    {
        TFormRenovacionContratos d;
        d.AnioRenovacion = anio_;
        d.FormShow();
        ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        d.btnRenovarClick();
        ASSERT_EQ(Dialogos().size(), 2);
        EXPECT_EQ(Dialogos()[1], QString::fromUtf8("Proceso Terminado.: Proceso Terminado.\n\rLa lista no tenía ningún "
                                                   "contrato que renovar: no se ha renovado ninguno."));
        EXPECT_TRUE(d.Incidencias.isEmpty());
    }
    EXPECT_EQ(cierre.Vistas.size(), 1);
    ui::DialogService::instance().clearScript();
}

// How the run ends when it reports no incidents: the contracts it renewed, a
// list with none, or its window closed during the moment it waits to start.
TEST_F(RenovacionContratosTest, ElFinDeLaRenovacionDiceLoQuePaso) {
    TFormConsultasRenovacion w;
    w.EstablecerAnioActual(anio_);
    TqvIBQuery &q = Interior::qConsultasRenovacion(*comunes_);
    ASSERT_TRUE(q.active());
    const int listados = q.recordCount();
    ASSERT_GE(listados, 3);
    const QString delAnio = QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1").arg(anio_);

    // Closed (Esc) while it waits to start: nothing renewed, and the message says so.
    {
        struct TCierreEnEspera {
            int Cerradas = 0;
            QTimer Reloj;
            TCierreEnEspera() {
                Reloj.setInterval(5);
                QObject::connect(&Reloj, &QTimer::timeout, [this] {
                    auto *r = qobject_cast<TFormRenovacionesContratos *>(QApplication::activeModalWidget());
                    if (!r || !r->isVisible() || !r->Timer1->isActive()) return;
                    ++Cerradas;
                    // As Esc does.
                    static_cast<QDialog *>(r)->reject();
                });
                Reloj.start();
            }
        } cierre;
        TFormRenovacionContratos d;
        d.AnioRenovacion = anio_;
        d.FormShow();
        ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        d.btnRenovarClick();
        EXPECT_EQ(cierre.Cerradas, 1);
        ASSERT_EQ(Dialogos().size(), 2);
        EXPECT_EQ(Dialogos()[1],
                  QString::fromUtf8("Renovación no iniciada.: Se cerró la ventana de la renovación antes "
                                    "de empezar: no se ha renovado ningún contrato."));
        EXPECT_EQ(contar(delAnio), 0);
    }

    // A whole run over a list read only in part (two rows of a chunk): every
    // contract it lists is renewed, in its order, and it says how many.
    std::vector<int> enLista;
    for (q.first(); !q.eof(); q.next()) enLista.push_back(q.fieldByName("IDCONTRATOSCABECERA").asInteger());
    q.setBufferChunks(2);
    Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
    ASSERT_LT(q.cachedCount(), listados);
    {
        TFormRenovacionContratos d;
        d.AnioRenovacion = anio_;
        d.FormShow();
        ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        d.btnRenovarClick();
        ASSERT_EQ(Dialogos().size(), 2);
        EXPECT_EQ(Dialogos()[1], QString::fromUtf8("Proceso Terminado.: Proceso Terminado.\n\rSe han renovado %1 "
                                                   "contratos al año %2.")
                                     .arg(listados)
                                     .arg(anio_));
        EXPECT_EQ(contar(delAnio), listados);
    }
    std::vector<int> renovados;
    {
        fb::Transaction t(&db());
        t.start();
        fb::Statement f(&db(), &t);
        f.prepare(QString("SELECT IDCONTRATOSCABECERA FROM CONTRATOSFICHA WHERE ANIO = %1 ORDER BY IDCONTRATOSFICHA")
                      .arg(anio_));
        f.open();
        while (f.fetch()) renovados.push_back(f.value(0).toInt());
        f.close();
        t.commit();
    }
    EXPECT_EQ(renovados, enLista);

    struct Caso {
        TFinRenovacion fin;
        const char *titulo, *texto;
    } casos[] = {
        {{true, 1, 1, 2027}, "  Proceso Terminado.", "Proceso Terminado.\n\rSe ha renovado 1 contrato al año 2027."},
        {{true, 2500, 2040, 2027},
         "  Proceso Terminado.",
         "Proceso Terminado.\n\rSe han renovado 2.040 contratos al año 2027."},
        {{true, 0, 0, 2027},
         "  Proceso Terminado.",
         "Proceso Terminado.\n\rLa lista no tenía ningún contrato que renovar: no se ha renovado ninguno."},
        {{false, 0, 0, 2027},
         "  Renovación no iniciada.",
         "Se cerró la ventana de la renovación antes de empezar: no se ha renovado ningún contrato."},
    };
    for (const Caso &c : casos) {
        const TMensajeFinRenovacion m = MensajeFinRenovacion(c.fin);
        EXPECT_EQ(m.Titulo, QString::fromUtf8(c.titulo));
        EXPECT_EQ(m.Texto, QString::fromUtf8(c.texto));
    }
    ui::DialogService::instance().clearScript();
}

namespace {

QVariant ligado(const TConsultaVencimientos &c, const QString &nombre) {
    for (const auto &[n, v] : c.Parametros)
        if (n == nombre) return v;
    return {};
}
// A selection of the year 2025 with a range of types and signature days.
template <class Seleccion>
Seleccion conFirma(const TSeleccionVencimientos::TRango &tipos, bool todas, QDate desde, QDate hasta) {
    Seleccion s;
    s.Anio = 2025;
    s.Tipos = tipos;
    s.TodasFirmas = todas;
    s.FirmaDesde = desde;
    s.FirmaHasta = hasta;
    return s;
}
bool ligaAlgo(const TConsultaVencimientos &c, const QString &prefijo) {
    for (const auto &p : c.Parametros)
        if (p.first.startsWith(prefijo)) return true;
    return false;
}

}  // namespace

// Both lists of the yearly round bound their code ranges and signature days alike.
TEST(ListasDelAnio, RangosYDiasDeFirmaComoValoresLigados) {
    struct Caso {
        const char *lista;
        std::function<TConsultaVencimientos(const TSeleccionVencimientos::TRango &, bool, QDate, QDate)> consulta;
        QString firma;  // the signature column
    };
    const Caso casos[] = {
        {"renovacion",
         [](const TSeleccionVencimientos::TRango &r, bool todas, QDate d, QDate h) {
             return ConsultaRenovacion(conFirma<TSeleccionRenovacion>(r, todas, d, h));
         },
         QStringLiteral("CONTRATOSCABECERA.FECHAFIRMA")},
        {"incremento IPC",
         [](const TSeleccionVencimientos::TRango &r, bool todas, QDate d, QDate h) {
             return ConsultaIncrementoIPC(conFirma<TSeleccionIncrementoIPC>(r, todas, d, h));
         },
         QStringLiteral("C.FECHAFIRMA")},
    };
    const QDate abiertoDesde(1899, 12, 30), abiertoHasta(2099, 12, 30);
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.lista);
        // Only the typed end of a range; nothing with "Todos" whatever is typed.
        TConsultaVencimientos c =
            k.consulta({false, QString(), QStringLiteral("T9")}, true, abiertoDesde, abiertoHasta);
        EXPECT_FALSE(ligado(c, QStringLiteral("PARTIPODESDE")).isValid());
        EXPECT_EQ(ligado(c, QStringLiteral("PARTIPOHASTA")).toString(), QStringLiteral("T9"));
        EXPECT_FALSE(ligaAlgo(c, QStringLiteral("PARFIRMA")));
        c = k.consulta({true, QStringLiteral("T1"), QStringLiteral("T9")}, true, abiertoDesde, abiertoHasta);
        EXPECT_FALSE(ligaAlgo(c, QStringLiteral("PARTIPO")));
        // Whole days: from the first one's start to before the day after the last.
        c = k.consulta({}, false, QDate(2024, 2, 1), QDate(2024, 2, 29));
        EXPECT_EQ(ligado(c, QStringLiteral("PARFIRMADESDE")).toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
        EXPECT_EQ(ligado(c, QStringLiteral("PARFIRMAHASTA")).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        EXPECT_TRUE(c.Lineas.contains(QStringLiteral("AND(%1 < :PARFIRMAHASTA)").arg(k.firma)))
            << c.Lineas.join('\n').toStdString();
        // A bound left open is no condition.
        c = k.consulta({}, false, abiertoDesde, QDate(2024, 2, 29));
        EXPECT_FALSE(ligado(c, QStringLiteral("PARFIRMADESDE")).isValid());
        EXPECT_TRUE(ligado(c, QStringLiteral("PARFIRMAHASTA")).isValid());
        c = k.consulta({}, false, QDate(2024, 2, 1), abiertoHasta);
        EXPECT_TRUE(ligado(c, QStringLiteral("PARFIRMADESDE")).isValid());
        EXPECT_FALSE(ligado(c, QStringLiteral("PARFIRMAHASTA")).isValid());
    }
    // The cancellation bounds of the renewal keep the contracts never cancelled.
    TSeleccionRenovacion s;
    s.Anio = 2025;
    s.TodasCancelaciones = false;
    s.CancelDesde = QDate(2024, 1, 1);
    const TConsultaVencimientos c = ConsultaRenovacion(s);
    EXPECT_TRUE(
        c.Lineas.contains(QStringLiteral("AND((CONTRATOSCABECERA.FECHACANCELACION >= :PARCANCELDESDE) OR "
                                         "(CONTRATOSCABECERA.FECHACANCELACION IS NULL))")))
        << c.Lineas.join('\n').toStdString();
    EXPECT_EQ(ligado(c, QStringLiteral("PARCANCELDESDE")).toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(ligado(c, QStringLiteral("PARCANCELHASTA")).isValid());
}
