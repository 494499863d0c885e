// Two users on one record: every editable dataset of the contract data module
// writes only what its user changed, and refuses to overwrite what the other
// user changed in the same column meanwhile.
#include "modulo/datos/DemoContratos.h"
#include "plataforma/ui/silentabort.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

class EdicionConcurrenteTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_EQ(CrearContratosDemo(*comunes_), 8);
        otro_ = fresh().attach();
    }
    void TearDown() override {
        otro_.reset();
        DatosComunesPrueba::TearDown();
    }

    // The other user: a statement committed at once on an attachment of their own.
    void delOtro(const QString &sql) { otro_->executeImmediate(sql); }

    // Opens the contract chain on a demo contract, as the contract window does.
    void abrirContrato(const char *codigo) {
        TDatosComunes &d = *comunes_;
        d.CargarContratosCabecera();
        ASSERT_TRUE(d.RxContratosCabecera.locate(
            "IDCONTRATOSCABECERA",
            contar(QString("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo))));
        d.ReabrirContratos();
    }

    // A record to edit: the dataset's first, or a new one stored through it
    // (with a code: the coded lists refuse a record without one).
    void conFila(TqvIBDataSet &t) {
        if (!t.isEmpty()) return;
        t.append();
        if (db::Field *codigo = t.findField(QStringLiteral("CODIGO")); codigo && codigo->isNull())
            codigo->setValue(QStringLiteral("PRUEBA"));
        for (const db::FieldDef &def : t.fieldDefs()) {
            db::Field *f = t.findField(def.name);
            if (!def.required || !f || f->fieldKind() != db::FieldKind::Data || !f->isNull() || f->readOnly()) continue;
            if (db::isTextType(f->dataType()))
                f->setValue(QStringLiteral("Prueba"));
            else if (db::isNumericType(f->dataType()))
                f->setValue(0);
            else
                f->setValue(QDateTime::currentDateTime());
        }
        t.post();
    }

    std::unique_ptr<fb::Database> otro_;
};

struct CasoConjunto {
    const char *nombre;
    std::function<TqvIBDataSet &(TDatosComunes &)> conjunto;
    std::function<void(TDatosComunes &)> abrir;  // leaves the dataset open
    const char *nuestra;                         // the column we edit (text)
    const char *suya;                            // the column the other user changes meanwhile
};

TEST_F(EdicionConcurrenteTest, CadaConjuntoEditableEscribeSoloLoSuyoYNoPisaAlOtro) {
    auto abrirContratoEnEdicion = [this](TDatosComunes &d) {
        abrirContrato("DEMO-001");
        // Lines and due dates are edited with their period in edit.
        d.tContratosFicha.edit();
        if (!d.tVencimientos.active()) d.tVencimientos.open();
        // A billed due date may not be changed at all.
        d.tVencimientos.locate("FACTURADO", 0);
    };
    auto reabrir = [](db::DataSet &t) {
        t.close();
        t.open();
    };
    const CasoConjunto casos[] = {
        {"cabecera", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tContratosCabecera; },
         [this](TDatosComunes &) { abrirContrato("DEMO-001"); }, "NOMBRE", "OBSERVACIONES"},
        {"periodo", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tContratosFicha; },
         [this](TDatosComunes &) { abrirContrato("DEMO-002"); }, "TEXTOFACTURA", "OBSERVACIONES"},
        {"lineas", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tLineasAlbaran; }, abrirContratoEnEdicion,
         "NOMBREARTICULO", "OBSERVACIONES"},
        {"vencimientos", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tVencimientos; }, abrirContratoEnEdicion,
         "OBSERVACIONES", "IMPORTE"},
        {"direcciones", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tEnvios; },
         [this](TDatosComunes &d) {
             abrirContrato("DEMO-003");
             if (!d.tEnvios.active()) d.tEnvios.open();
         },
         "NOMBREDIRECCION", "OBSERVACIONES"},
        {"una direccion", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tEnvio; },
         [this](TDatosComunes &d) {
             d.tEnvio.close();
             d.tEnvio.paramByName("PARIDENVIOS").setValue(contar("SELECT MAX(IDENVIOS) FROM CONTRATOSENVIOS"));
             d.tEnvio.open();
         },
         "PERSONACONTACTO", "DIRECCIONNORMAL"},
        {"tipos", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tTiposContratos; },
         [reabrir](TDatosComunes &d) { reabrir(d.tTiposContratos); }, "NOMBRE", "TEXTOFACTURA"},
        {"formas de distribucion", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tFormasDistribucion; },
         [reabrir](TDatosComunes &d) { reabrir(d.tFormasDistribucion); }, "NOMBRE", "CODIGO"},
        {"lineas de producto", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tLineasProducto; },
         [reabrir](TDatosComunes &d) { reabrir(d.tLineasProducto); }, "NOMBRE", "CODIGO"},
        {"lineas de producto de la categoria", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tLineasProductoCat; },
         [reabrir](TDatosComunes &d) { reabrir(d.tLineasProductoCat); }, "NOMBRE", "CODIGO"},
        {"estadistica 1", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tCEstadistica1; },
         [reabrir](TDatosComunes &d) { reabrir(d.tCEstadistica1); }, "NOMBRE", "CODIGO"},
        {"estadistica 2", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tCEstadistica2; },
         [reabrir](TDatosComunes &d) { reabrir(d.tCEstadistica2); }, "NOMBRE", "CODIGO"},
        {"filtros guardados", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tFiltrosBusquedas; },
         [reabrir](TDatosComunes &d) { reabrir(d.tFiltrosBusquedas); }, "NOMBREFILTRO", "OBSERVACIONES"},
        {"formularios", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tFormularios; },
         [reabrir](TDatosComunes &d) { reabrir(d.tFormularios); }, "NOMBRE", "OBSERVACIONES"},
        {"listados", [](TDatosComunes &d) -> TqvIBDataSet & { return d.tListados; },
         [reabrir](TDatosComunes &d) { reabrir(d.tListados); }, "NOMBRE", "OBSERVACIONES"},
    };
    TDatosComunes &d = *comunes_;
    static const QRegularExpression update(
        R"(^\s*UPDATE\s+(\w+)\s+SET.*WHERE\s+(\w+)\s*=\s*:OLD_\w+\s*$)",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const CasoConjunto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        // The saved filters ask before they store a change: the user says yes.
        ui::DialogService::instance().setScript(QList<ui::ScriptedAnswer>(8, ui::Answer::Yes));
        c.abrir(d);
        TqvIBDataSet &t = c.conjunto(d);
        ASSERT_TRUE(t.active());
        conFila(t);
        ASSERT_FALSE(t.isEmpty());
        const QRegularExpressionMatch m = update.match(t.modifySQL().text());
        ASSERT_TRUE(m.hasMatch()) << t.modifySQL().text().toStdString();
        const QString tabla = m.captured(1), clave = m.captured(2);
        const QString id = t.fieldByName(clave).asString();
        const QString fila = QString(" FROM %1 WHERE %2 = %3").arg(tabla, clave, id);
        db::Field &nuestra = t.fieldByName(c.nuestra);
        db::Field &suya = t.fieldByName(c.suya);
        const bool suyaEsTexto = db::isTextType(suya.dataType());
        const QString suyaEnSql = suyaEsTexto ? QString("CAST(%1 AS VARCHAR(200))").arg(c.suya) : QString(c.suya);

        // The other user changes another column; our save keeps it.
        delOtro(QString("UPDATE %1 SET %2 = %3 WHERE %4 = %5")
                    .arg(tabla, c.suya, suyaEsTexto ? QString("'Suyo'") : QString("%1 + 1").arg(c.suya), clave, id));
        const QString suyaDespues = valor("SELECT " + suyaEnSql + fila).toString();
        t.edit();
        nuestra.setValue(QString("Nuestro").left(nuestra.size() > 0 ? nuestra.size() : 7));
        t.post();
        EXPECT_EQ(valor("SELECT " + QString(c.nuestra) + fila).toString(), nuestra.asString());
        EXPECT_EQ(valor("SELECT " + suyaEnSql + fila).toString(), suyaDespues);

        // The other user changes our column: our save does not replace it.
        delOtro(QString("UPDATE %1 SET %2 = 'Ajeno' WHERE %3 = %4").arg(tabla, c.nuestra, clave, id));
        t.edit();
        nuestra.setValue(QString("Otra vez").left(nuestra.size() > 0 ? nuestra.size() : 8));
        const QString tecleado = nuestra.asString();
        EXPECT_THROW(t.post(), db::RecordChangedError);
        EXPECT_EQ(valor("SELECT " + QString(c.nuestra) + fila).toString(), "Ajeno");
        // What was typed stays in edit; the record under it was read again.
        EXPECT_TRUE(t.isEditing());
        EXPECT_EQ(nuestra.asString(), tecleado);
        t.cancel();
        ASSERT_TRUE(t.locate(clave, id));
        EXPECT_EQ(t.fieldByName(c.nuestra).asString(), "Ajeno");

        if (d.tContratosFicha.active() && d.tContratosFicha.isEditing()) d.tContratosFicha.cancel();
        t.close();
    }
}

// A due date in edit (or about to be deleted) that another user bills
// meanwhile: the save or the delete is refused as their change, the record read
// again shows it billed, and a retry meets the rule of a billed due date.
TEST_F(EdicionConcurrenteTest, UnVencimientoQueOtroFacturaEntretantoNoSeCambiaNiSeBorra) {
    TDatosComunes &d = *comunes_;
    // The other user's billing: the engine on their attachment, with its own unit.
    fb::Transaction transaccionOtro(otro_.get());
    TMotorFacturacion motorOtro(*otro_, transaccionOtro, d.ContextoSesion());
    TOpcionesFacturacion opciones;
    opciones.AsignarAgente = false;
    opciones.CobrarIPCPendiente = false;
    struct Caso {
        const char *nombre;
        bool borrar;
        const char *campo;  // what we change (amount or remarks) when not deleting
    };
    const Caso casos[] = {
        {"importe", false, "IMPORTE"}, {"observaciones", false, "OBSERVACIONES"}, {"borrado", true, nullptr}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        abrirContrato("DEMO-001");
        d.tContratosFicha.edit();
        if (!d.tVencimientos.active()) d.tVencimientos.open();
        TqvIBDataSet &v = d.tVencimientos;
        ASSERT_TRUE(v.locate("FACTURADO", 0));
        const int id = v.fieldByName("IDCONTRATOSVENCIMIENTOS").asInteger();
        const QString fila = QString(" FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id);
        const double importe = v.fieldByName("IMPORTE").asFloat();
        const QString sinCambiar = QString(" AND FACTURADO = 1 AND ABS(IMPORTE - %1) < 0.001").arg(importe, 0, 'f', 4);
        const TVencimientoFacturar suyo = d.VencimientoDeContrato();
        if (!c.borrar) {
            v.edit();
            if (QString(c.campo) == "IMPORTE")
                v.fieldByName(c.campo).setValue(importe + 5);
            else
                v.fieldByName(c.campo).setValue(QStringLiteral("Nuestras"));
        }
        const TResultadoFacturacion facturado = motorOtro.Facturar(suyo, opciones);
        ASSERT_TRUE(facturado.Facturado) << facturado.Error.toStdString();

        EXPECT_THROW(c.borrar ? v.remove() : v.post(), db::RecordChangedError);
        // Nothing of ours was written; the record read again shows it billed, with its note.
        EXPECT_EQ(contar("SELECT COUNT(*)" + fila + sinCambiar +
                         " AND OBSERVACIONES IS DISTINCT FROM 'Nuestras' AND IDALBARAN = " +
                         QString::number(facturado.IdAlbaran)),
                  1);
        EXPECT_EQ(v.fieldByName("IDCONTRATOSVENCIMIENTOS").asInteger(), id);
        EXPECT_EQ(v.fieldByName("FACTURADO").asInteger(), 1);
        EXPECT_EQ(v.fieldByName("IDALBARAN").asInteger(), facturado.IdAlbaran);
        EXPECT_EQ(v.isEditing(), !c.borrar);
        // Tried again: the rule of a billed due date, which discards the change.
        EXPECT_THROW(c.borrar ? v.remove() : v.post(), ui::SilentAbort);
        EXPECT_FALSE(v.isEditing());
        const auto dialogos = ui::DialogService::instance().record();
        ASSERT_EQ(dialogos.size(), 1);
        EXPECT_EQ(dialogos[0].title, "Esta Facturado");
        EXPECT_TRUE(dialogos[0].text.startsWith(c.borrar ? "No se puede borrar un vencimiento que esta facturado"
                                                         : "No se puede modificar un vencimiento que esta facturado"))
            << dialogos[0].text.toStdString();
        EXPECT_EQ(contar("SELECT COUNT(*)" + fila + sinCambiar), 1);
        d.tContratosFicha.cancel();
        v.close();
    }
}

}  // namespace
