// Two users on one template, each on a connection of their own: what one's
// save meets of the other's change or deletion, and the program's close after it.
#include "modulo/consultas/MantenimientoListados.h"
#include "modulo/datos/DemoPlantillas.h"
#include "plataforma/informes/designer.h"
#include "plataforma/informes/informes.h"
#include "qvlib/qvFormContainer.h"
#include "tests/fixture/programa.h"
#include "tests/modulo/contratos/principal_prueba.h"

#include <QApplication>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using ui::Answer;
using ui::DialogService;

namespace {

// Two users on one listing template: B edits it in the designer while A, on a
// connection of their own, stores a change of it (or deletes it); B's save is
// refused, and closing the program afterwards asks before B's template goes
// over A's (or is stored anew).
class CierrePlantillaTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        principal_->resize(1100, 700);
        arrancarConContratosDemo();
        id_ = valor(QStringLiteral("SELECT GEN_ID(GENIDLISTADOS, 1) FROM RDB$DATABASE")).toInt();
        crearPlantilla();
    }
    // The template as it stands at first.
    void crearPlantilla() {
        rpt::Report r = PlantillaDemoListado(kTipo);
        r.description = QStringLiteral("inicial");
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(
            QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, TIPOLISTADO, LISTADO, GRUPOEMPRESAS, "
                           "PRIVADO, GENERADOR) VALUES (:ID, 'Listado de contratos', :TIPO, :B, 1, 0, :G)"));
        s.setParam(QStringLiteral("ID"), id_);
        s.setParam(QStringLiteral("TIPO"), kTipo);
        s.setParam(QStringLiteral("B"), rpt::saveReport(r));
        s.setParam(QStringLiteral("G"), rpt::kGeneratorId);
        s.execute();
        t.commit();
    }
    void TearDown() override {
        rpt::setDesignerHook({});
        PrincipalPrueba::TearDown();
    }
    void registrarVentanas() override {
        crearInformes();
        RegistrarMantenimientoPlantillas();
    }
    // What the stored template says of itself; empty when it is gone.
    QString descripcionGuardada() {
        const QVariant b = valor(QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = %1").arg(id_));
        return b.isNull() ? QString() : rpt::loadReport(b.toByteArray()).description;
    }
    // The other user's change: the template with A's description, or its deletion.
    void delOtro(bool borrar) {
        if (borrar) {
            ejecutar(QStringLiteral("DELETE FROM LISTADOS WHERE IDLISTADOS = %1").arg(id_));
            return;
        }
        rpt::Report r = PlantillaDemoListado(kTipo);
        r.description = QStringLiteral("de A");
        fb::Transaction t(&db());
        t.start();
        fb::Statement s(&db(), &t);
        s.prepare(QStringLiteral("UPDATE LISTADOS SET LISTADO = :B WHERE IDLISTADOS = :ID"));
        s.setParam(QStringLiteral("B"), rpt::saveReport(r));
        s.setParam(QStringLiteral("ID"), id_);
        s.execute();
        t.commit();
    }
    // B opens the template in the designer; DelOtro (A's part) runs while B
    // edits it; then B changes its description and saves.
    void editarComoB(const std::function<void()> &DelOtro) {
        rpt::setDesignerHook([&](rpt::DesignerWindow &w) {
            DelOtro();
            rpt::Report r = w.report();
            r.description = QStringLiteral("de B");
            w.changeReport(r, QStringLiteral("descripción"));
            w.save();
        });
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({});
        principal_->AbrirMantenimientoListados(kTipo, id_);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        rpt::setDesignerHook({});
    }
    // The next round on the template as it stood at first.
    void deNuevo() {
        ejecutar(QStringLiteral("DELETE FROM LISTADOS WHERE IDLISTADOS = %1").arg(id_));
        crearPlantilla();
        principal_->show();
    }
    static constexpr int kTipo = 6000;
    int id_ = 0;
};

}  // namespace

// B's designer saves after A stored or deleted the template: B is told what A
// did, and the program's close asks once before anything is stored; "No" keeps
// A's, "Sí" stores B's (the deleted one anew).
TEST_F(CierrePlantillaTest, TrasElCambioDeOtroUsuarioCerrarPreguntaAntesDeGrabarLaPlantilla) {
    struct Caso {
        const char *nombre;
        bool borrada;
        Answer respuesta;
        const char *aviso;     // what B's save is told
        const char *pregunta;  // what the close's question says of A
        const char *queda;     // the stored template's description afterwards
    } casos[] = {
        {"modificada, No", false, Answer::No, "modificado por otro usuario", "Otro usuario ha modificado", "de A"},
        {"modificada, Sí", false, Answer::Yes, "modificado por otro usuario", "Otro usuario ha modificado", "de B"},
        {"borrada, Sí", true, Answer::Yes, "borrado por otro usuario", "se guardará de nuevo", "de B"},
        {"borrada, No", true, Answer::No, "borrado por otro usuario", "se guardará de nuevo", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(principal_->FormContainer()->FormCount() == 0 || principal_->CerrarVentanas());
        editarComoB([&] { delOtro(c.borrada); });
        ASSERT_TRUE(dialogos().join('\n').contains(QString::fromUtf8(c.aviso))) << dialogos().join('\n').toStdString();
        EXPECT_EQ(descripcionGuardada(), c.borrada ? QString() : QStringLiteral("de A"));

        // The program closes: one question, which says what A did.
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({c.respuesta, Answer::Yes, Answer::Yes});
        principal_->close();
        QApplication::processEvents();
        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_TRUE(record[0].text.contains(QString::fromUtf8(c.pregunta))) << record[0].text.toStdString();
        EXPECT_EQ(descripcionGuardada(), QString::fromUtf8(c.queda));
        EXPECT_FALSE(principal_->isVisible());
        deNuevo();
    }
}

namespace {

// The other user's program, on the same database: TarvoModulo opens the
// template (the only one of the contracts' first type) from "Mantenimiento
// Listados" and either ticks "Mantener el grupo junto" in the designer's
// "Grupos..." and saves, or deletes it.
QStringList GuionDelOtro(bool Borrar) {
    QStringList g{QStringLiteral("menu Utilidades/Mantenimiento Listados"),
                  QStringLiteral("espera FormMantenimientoListados"), QStringLiteral("fila RejillaTipos1 1"),
                  QStringLiteral("fila RejillaListados 1")};
    if (Borrar)
        g << QStringLiteral("pulsa BotonBorrar");
    else
        g << QStringList{QStringLiteral("pulsa BotonEditar"),
                         QStringLiteral("espera EditorInformes"),
                         QStringLiteral("menu Informe/Grupos..."),
                         QStringLiteral("espera Grupos"),
                         QStringLiteral("marca CheckJuntos 1"),
                         QStringLiteral("pulsa Grupos/BotonAceptar"),
                         QStringLiteral("menu Archivo/Guardar y cerrar")};
    return g << QStringLiteral("salir");
}

}  // namespace

// The same with the other user (A) in a program of their own: while B has the
// template open in this program's designer, A's TarvoModulo changes it (or
// deletes it) and ends; B's save is told what A did, and closing asks once:
// "No" keeps A's template (or none), "Sí" stores B's.
TEST_F(CierrePlantillaTest, OtroProgramaCambiaOBorraLaPlantillaQueEsteTieneAbierta) {
    struct Caso {
        const char *nombre;
        bool borrada;
        Answer respuesta;
        const char *aviso;
        const char *queda;  // the stored template's description afterwards ("" when none)
        bool juntos;        // whether its group keeps together (A's change)
    } casos[] = {
        {"modificada, No", false, Answer::No, "modificado por otro usuario", "inicial", true},
        {"modificada, Sí", false, Answer::Yes, "modificado por otro usuario", "de B", false},
        {"borrada, No", true, Answer::No, "borrado por otro usuario", "", false},
    };
    const auto guardada = [&]() -> std::optional<rpt::Report> {
        const QVariant b = valor(QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = %1").arg(id_));
        if (b.isNull()) return std::nullopt;
        return rpt::loadReport(b.toByteArray());
    };
    int ronda = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(principal_->FormContainer()->FormCount() == 0 || principal_->CerrarVentanas());
        tarvo::test::TOtroUsuario otro;
        editarComoB([&] {
            otro = tarvo::test::ComoOtroUsuario(QStringLiteral(TARVO_MODULO_BIN),
                                                home() + QStringLiteral("/otro%1").arg(++ronda), fresh().path(), 3,
                                                GuionDelOtro(c.borrada), {QStringLiteral("Yes"), QStringLiteral("OK")});
        });
        ASSERT_EQ(otro.Estado, 0) << otro.Errores.toStdString() << "\n" << otro.Textos().toStdString();
        ASSERT_TRUE(dialogos().join('\n').contains(QString::fromUtf8(c.aviso))) << dialogos().join('\n').toStdString();
        // What A stored, and nothing of B's yet.
        const std::optional<rpt::Report> deA = guardada();
        ASSERT_EQ(deA.has_value(), !c.borrada);
        if (deA) {
            ASSERT_FALSE(deA->groups.empty());
            EXPECT_TRUE(deA->groups.front().keepTogether);
            EXPECT_EQ(deA->description, QStringLiteral("inicial"));
        }

        DialogService::instance().clearRecord();
        DialogService::instance().setScript({c.respuesta, Answer::Yes, Answer::Yes});
        principal_->close();
        QApplication::processEvents();
        ASSERT_EQ(DialogService::instance().record().size(), 1) << dialogos().join('\n').toStdString();
        const std::optional<rpt::Report> queda = guardada();
        EXPECT_EQ(queda ? queda->description : QString(), QString::fromUtf8(c.queda));
        if (queda) {
            EXPECT_EQ(queda->groups.front().keepTogether, c.juntos);
        }
        deNuevo();
    }
}
