// The fault table of the yearly and billing runs: each run (billing, owed-CPI
// notes, CPI apply, renewal) meets each fault (the server lost, a record another
// user holds, a deadlock, a full disk) at its first write of the table it
// fills, made real by the engine. No dialog may carry the engine's own words;
// a lost server or a full disk stops the run at once with one message after the
// question that started it.
#include "modulo/datos/DemoContratos.h"
#include "modulo/facturacion/ConsultasGeneracionAlbaranesIPC.h"
#include "modulo/facturacion/ConsultasIncrementoIPC.h"
#include "modulo/facturacion/ConsultasRenovacion.h"
#include "modulo/facturacion/ListaVencimientosFacturar.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "modulo/facturacion/RenovacionContratos.h"
#include "modulo/facturacion/RenovacionesContratos.h"
#include "qvlib/qvButton.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/fallos.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using tarvo::test::Control;
using tarvo::test::Fallo;

namespace {

constexpr int kAnioIPC = 2030;

class FallosProcesos : public tarvo::test::ConFallos<DatosComunesPrueba> {
protected:
    void SetUp() override {
        ConFallos::SetUp();
        if (IsSkipped()) return;
        ASSERT_GE(CrearContratosDemo(*comunes_), 8);
        DatosSesion->IBTransaccion.commitRetaining();
        comunes_->AbrirFicheroIncidencias = [](const QString &) {};
    }
    // The fault at Tabla's first write; the run's statements are prepared again
    // after it, as one prepared before the trigger existed would not fire it.
    std::unique_ptr<tarvo::test::FalloEnTabla> provocar(const QString &Tabla) {
        auto f = ConFallos::provocar(Tabla);
        comunes_->Motor().Olvidar();
        return f;
    }
    int periodo(const QString &codigo) {
        return contar(QString("SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                              "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1' ORDER BY F.ANIO")
                          .arg(codigo));
    }
};

// Closes the renewal's incidents window whenever it is the modal one, keeping
// what it showed, and starts the renewal in its options dialog.
struct TModalesRenovacion {
    QStringList Incidencias;
    QTimer Reloj;
    TModalesRenovacion() {
        Reloj.setInterval(20);
        QObject::connect(&Reloj, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (auto *i = qobject_cast<TFormIncidenciasRenovacion *>(m); i && i->isVisible()) {
                Incidencias << Control<QPlainTextEdit>(i, "MemoIncidencias")->toPlainText();
                i->reject();
            } else if (auto *d = qobject_cast<TFormRenovacionContratos *>(m); d && d->isVisible() && !empezada_) {
                empezada_ = true;
                // Queued: this clock must keep ticking for the windows the run opens.
                QMetaObject::invokeMethod(
                    d, [d] { d->btnRenovarClick(); }, Qt::QueuedConnection);
            }
        });
        Reloj.start();
    }

private:
    bool empezada_ = false;
};

}  // namespace

TEST_P(FallosProcesos, LaFacturacion) {
    auto w = std::make_unique<TFormMantenimientoGenerarAlbaranes>();
    w->FormShow();
    Control<QCheckBox>(w, "CheckBoxFechasVenciTodas")->click();
    w->SpeedButtonSeleccionConsultaClick();
    comunes_->CargarVencimientosFacturar();
    TFormListaFacturarVencimientos lista;
    db::DataSet &rx = comunes_->RxVencimientosFacturar;
    int marcados = 0;
    for (rx.first(); !rx.eof() && marcados < 4; rx.next(), ++marcados) {
        rx.edit();
        rx.fieldByName("SELECCIONADO").setValue(1);
        rx.post();
    }
    ASSERT_EQ(marcados, 4);
    auto fallo = provocar("ALBARANESVENTA");
    ui::DialogService::instance().setScript(
        {ui::Answer::OK, ui::Answer::OK, ui::Answer::OK, ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    lista.GenerarAlbaranes();
    terminar(*fallo);
    comprobar(0);
}

TEST_P(FallosProcesos, LosAlbaranesDelIpcAtrasado) {
    for (const char *c : {"DEMO-002", "DEMO-004", "DEMO-005"})
        ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 7, "
                         "IPC_FECHAAPLICADO = '2027-01-20' WHERE IDCONTRATOSFICHA = %1")
                     .arg(periodo(QLatin1String(c))));
    TFormConsultasGeneracionAlbaranesIPC w;
    w.show();
    db::DataSet &rx = comunes_->RxConsultasGeneracionAlbaranesIPC;
    ASSERT_EQ(rx.recordCount(), 3);
    for (rx.first(); !rx.eof(); rx.next()) {
        rx.edit();
        rx.fieldByName("SELECCIONAR").setValue(1);
        rx.post();
    }
    // The period's owed amount cleared, each note's first write.
    auto fallo = provocar("CONTRATOSFICHA");
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    terminar(*fallo);
    comprobar(1);
}

TEST_P(FallosProcesos, LaAplicacionDelIpc) {
    // Three monthly periods of the CPI year, none billed.
    for (const char *codigo : {"DEMO-001", "DEMO-002", "DEMO-004"}) {
        const int p = periodo(QLatin1String(codigo));
        ejecutar(QString("DELETE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(p));
        ejecutar(QString("DELETE FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(p));
        ejecutar(QString("UPDATE CONTRATOSFICHA SET ANIO = %1, FECHAINICIO = '%1-01-01', FECHAFIN = '%1-12-31', "
                         "TOTALPORVENCIMIENTOSN = 1, TIPOVENCIMIENTOS = 12, TOTALALBARAN = 100, IPC_APLICADOSN = 0, "
                         "IPC_NOAPLICARLOSN = 0 WHERE IDCONTRATOSFICHA = %2")
                     .arg(kAnioIPC)
                     .arg(p));
        for (int m = 1; m <= 12; ++m)
            ejecutar(QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                             "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, "
                             "100, '%2-%3-15', 0, %2)")
                         .arg(p)
                         .arg(kAnioIPC)
                         .arg(m));
        ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                         "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO) VALUES "
                         "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, 3, 'Cuota', 1, 1, 100, 0, 100, %2)")
                     .arg(p)
                     .arg(kAnioIPC));
        ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                         "FECHAFIN, IDSERIE, TOTALALBARAN) SELECT IDCONTRATOSCABECERA, GEN_ID(GENIDCONTRATOSFICHA, 1), "
                         "%1, '%1-01-01', '%1-12-31', 1, 100 FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %2")
                     .arg(kAnioIPC - 1)
                     .arg(p));
    }
    TFormConsultasIncrementoIPC w;
    w.EstablecerIPC(kAnioIPC - 1, 0, "3", 0);
    w.show();
    ASSERT_EQ(comunes_->RxConsultasIncrementoIPC.recordCount(), 3);
    auto fallo = provocar("CONTRATOSVENCIMIENTOS");
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    terminar(*fallo);
    comprobar(1);
}

TEST_P(FallosProcesos, LaRenovacion) {
    const int anio = contar("SELECT MAX(ANIO) FROM CONTRATOSFICHA") + 1;
    TFormConsultasRenovacion w;
    w.EstablecerAnioActual(anio);
    ASSERT_GE(Interior::qConsultasRenovacion(*comunes_).recordCount(), 3);
    auto fallo = provocar("CONTRATOSFICHA");
    TModalesRenovacion modales;
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    w.SpeedButtonRenovarClick();
    terminar(*fallo);
    comprobar(1, modales.Incidencias);
}

TARVO_CASOS_FALLOS(FallosProcesos);
