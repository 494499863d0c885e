// PrepararBusquedas: the working context reaches every lookup edit of a window.
#include "modulo/conexion/Varios.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvDBEditLookupSrc.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh working context: company 3 and group 40. The two differ from each other
// and from the -1 that the tests put in the edits, so the value found afterwards tells whether the
// company, the group or nothing was copied. The context and the dialog service are shared between
// tests, so both are cleaned again on the way out.
class PrepararBusquedasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReiniciarContexto();
        EmpresaActiva = 3;
        GrupoEmpresasActivo = 40;
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        ui::DialogService::instance().clearScript();
        ReiniciarContexto();
    }
};

// Builds one edit per case, makes a single call for the whole window, then checks the edits by
// index; `edits` and `casos` must therefore keep the same order.
TEST_F(PrepararBusquedasTest, EtiquetaSetentaYSieteYOpcionesDeFiltro) {
    struct Caso {
        const char *nombre;
        int tag;
        TConjuntoOpciones opciones;
        bool conParametro;
        int valorGrupo;    // ValorGrupoEmpresas afterwards
        QVariant empresa;  // the search's "Empresa" parameter afterwards
    };
    // An empty last value is an invalid QVariant, meaning the parameter was left unset. Without
    // tag 77 the group value takes 40 when filtering by group and 3 otherwise, even with no
    // options; with tag 77 it stays at -1 and the company 3 goes to the parameter.
    const QList<Caso> casos{
        {"por grupo", 0, {Filtrar_por_Grupo_de_Empresas}, true, 40, {}},
        {"por empresa", 0, {Filtrar_por_Empresa}, true, 3, {}},
        {"sin opciones", 5, {}, false, 3, {}},
        // The company goes to its parameter even when it filters by group.
        {"77 por grupo", 77, {Filtrar_por_Grupo_de_Empresas}, true, -1, 3},
        {"77 por empresa", 77, {Filtrar_por_Empresa}, true, -1, 3},
    };
    QWidget ventana;
    auto *panel = new QWidget(&ventana);  // edits inside panels are the window's too
    QList<TqvDBEditLookup *> edits;
    for (const Caso &c : casos) {
        // The size is read before the edit is added, so cases 0, 2 and 4 hang from the window and
        // 1 and 3 from the panel. The parents own the edits.
        auto *e = new TqvDBEditLookup(edits.size() % 2 ? panel : &ventana);
        e->Tag = c.tag;
        e->SetOpcionesBusqueda(c.opciones);
        e->ValorGrupoEmpresas = -1;
        e->SetSQL(c.conParametro ? QStringList{"SELECT CODIGO, NOMBRE FROM CLIENTES", "WHERE EMPRESA = :Empresa"}
                                 : QStringList{"SELECT CODIGO, NOMBRE FROM CLIENTES"});
        edits << e;
    }
    TqvDBEditLookup fuera;  // another window's edit is left alone
    fuera.ValorGrupoEmpresas = -1;

    PrepararBusquedas(&ventana);

    for (int i = 0; i < casos.size(); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(edits[i]->ValorGrupoEmpresas, c.valorGrupo);
        if (c.conParametro) {
            db::Param *p = edits[i]->ParametrosSQL().findParam("Empresa");
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->value(), c.empresa);
        }
    }
    EXPECT_EQ(fuera.ValorGrupoEmpresas, -1);
    // The case without options has no "Empresa" in its SQL either, yet must raise no message,
    // since its tag is not 77.
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// A tag 77 edit whose search has no "Empresa": its own error message, nothing more.
TEST_F(PrepararBusquedasTest, SinParametroEmpresaSoloAvisaLaBusqueda) {
    QWidget ventana;
    auto *e = new TqvDBEditLookup(&ventana);
    e->Tag = 77;
    e->ValorGrupoEmpresas = -1;
    e->SetSQL({"SELECT CODIGO FROM ZONAS"});
    EXPECT_NO_THROW(PrepararBusquedas(&ventana));
    EXPECT_EQ(e->ValorGrupoEmpresas, -1);
    const auto &rec = ui::DialogService::instance().record();
    // Stops the test here if there is no message, because the next line reads the first entry.
    ASSERT_EQ(rec.size(), 1);
    EXPECT_TRUE(rec[0].text.startsWith("Error en ParamByName")) << rec[0].text.toStdString();
    // A null window is accepted and simply does nothing that throws.
    EXPECT_NO_THROW(PrepararBusquedas(nullptr));
}

}  // namespace
