// The registry of listing and form types, its tabs, and the designer's
// preparation per type over a fresh demo database.
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// One pass over the table gathers types and default files, so the checks after the loop compare
// whole columns, while the checks on single entries rely on lookups by type number.
TEST(TiposListado, TablaFijaConSusNombresYConjuntos) {
    // Every listing type of the system is there, in order, with distinct default files.
    QList<int> tipos;
    QStringList ficheros;
    for (const TTipoListado &t : TiposListado()) {
        tipos << t.Tipo;
        // Type 0 is left out here and in the dataset checks, so the 17 types give 16 file names; a
        // shared default file would drop the count below tipos.size() - 1.
        if (t.Tipo != 0) ficheros << t.FicheroDefecto;
        // The main dataset is always among the designer's datasets, after qEmpresas.
        if (t.Tipo != 0) {
            // value(0) gives an empty string on an empty list, so an entry without datasets fails
            // the comparison instead of indexing out of range.
            EXPECT_EQ(t.DataSetsDisenador.value(0), "qEmpresas") << t.Tipo;
            EXPECT_TRUE(t.DataSetsDisenador.contains(t.DataSetPrincipal)) << t.Tipo;
        }
    }
    // The comparison is exact in content and order, so adding, removing or moving a type in the
    // table means updating this list too.
    EXPECT_EQ(tipos, (QList<int>{0, 6000, 6010, 6020, 6030, 6040, 6050, 6060, 6070, 6080, 6090, 6100, 6110, 6111, 6120,
                                 6130, 6200}));
    ficheros.removeDuplicates();
    EXPECT_EQ(ficheros.size(), tipos.size() - 1);

    const TTipoListado *e = BuscarTipoListado(6111);
    // Must be an ASSERT: the lines below dereference the pointer, and BuscarTipoListado returns
    // null for types not in the table.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->NombreLista, "DireccionesEnvioOrden");
    EXPECT_EQ(e->NombreRegistro, "Consulta-Direcciones Envio-Orden");
    EXPECT_EQ(e->NombreMenu, "2 - Consultas / Direcciones Envio Orden");
    EXPECT_EQ(e->DataSetsDisenador, (QStringList{"qEmpresas", "qUsuarios", "RxDireccionesRutaOrden"}));
    EXPECT_EQ(e->FicheroDefecto, "cListadoConsultaDireccionesEnvioOrden.qr2");
    // Names that repeat are part of the table.
    EXPECT_EQ(BuscarTipoListado(6000)->NombreExportacion, BuscarTipoListado(6020)->NombreExportacion);
    // A type inside a range but not in the table is free.
    EXPECT_EQ(BuscarTipoListado(6025), nullptr);
    // The fallback lookup still yields a usable entry where BuscarTipoListado gives null: names
    // read "Libre" and the main dataset is empty.
    EXPECT_EQ(TipoListadoOLibre(6025).NombreLista, "Libre");
    EXPECT_EQ(TipoListadoOLibre(6025).NombreExportacion, "Libre");
    EXPECT_TRUE(TipoListadoOLibre(6025).DataSetPrincipal.isEmpty());
    EXPECT_EQ(TextoTipoListado(6120), "Consulta-Direcciones Envio-Etiquetas");
}

TEST(TiposListado, PestanasYTipoInicial) {
    QStringList titulos;
    for (const TPestanaListados &p : PestanasListados()) titulos << p.Titulo;
    EXPECT_EQ(titulos, (QStringList{"Contratos", "Listados libres", "Consultas", "Facturación"}));
    // The pairs sit on the range edges: 6000 to 6029 give tab 1, 6030 to 6199 tab 2, 6200 to 6999
    // tab 3, and anything outside, such as 5999 or 7000, falls back to 1. Types missing from the
    // table, such as 6199, still get the tab of their range.
    const std::pair<int, int> casos[] = {{0, 1},    {6000, 1}, {6025, 1}, {6029, 1}, {6030, 2}, {6120, 2},
                                         {6199, 2}, {6200, 3}, {6999, 3}, {7000, 1}, {5999, 1}};
    for (auto [tipo, pestana] : casos) EXPECT_EQ(PestanaDeTipoListado(tipo), pestana) << tipo;
}

TEST(TiposListado, TiposDeFormulario) {
    EXPECT_EQ(NombreListaTipoFormulario(0), "Libre");
    EXPECT_EQ(NombreListaTipoFormulario(6000), "Contratos");
    // An unlisted form type is called "Otros" in the list, yet its export and menu names below are
    // "Libre", the list name of type 0.
    EXPECT_EQ(NombreListaTipoFormulario(6001), "Otros");
    const TTipoFormulario otros = TipoFormularioUOtros(6001);
    EXPECT_EQ(otros.NombreExportacion, "Libre");
    EXPECT_EQ(otros.NombreMenu, "Libre");
    EXPECT_TRUE(otros.DataSetPrincipal.isEmpty());
    EXPECT_EQ(BuscarTipoFormulario(6000)->FicheroDefecto, "FormularioContrato.qr2");
    EXPECT_EQ(PestanaFormularios(1).Titulo, "Tipos de Formularios");
}

// Three outcomes for both listings and forms: type 0 empties the proposed name, a type in the
// table replaces it with its default file, and an unlisted type keeps the previous name.
TEST(TiposListado, FicherosPropuestos) {
    EXPECT_EQ(TDatosInformes::FicheroDefectoListado(0, "anterior.qr2"), "");
    EXPECT_EQ(TDatosInformes::FicheroDefectoListado(6200, "anterior.qr2"), "cListadoFacturacionListaVenci.qr2");
    EXPECT_EQ(TDatosInformes::FicheroDefectoListado(6025, "anterior.qr2"), "anterior.qr2");
    EXPECT_EQ(TDatosInformes::FicheroDefectoFormulario(0, "anterior.qr2"), "");
    EXPECT_EQ(TDatosInformes::FicheroDefectoFormulario(6000, "anterior.qr2"), "FormularioContrato.qr2");
    EXPECT_EQ(TDatosInformes::FicheroDefectoFormulario(6001, "anterior.qr2"), "anterior.qr2");
}

// Slashes and backslashes become hyphens, control characters vanish, and leading dots and spaces
// and trailing spaces are trimmed. "Plantilla" stands in only when nothing is left, so "..." gives
// it but "///" stays as "---".
TEST(NombreFicheroPlantilla, NombresQueNoSonFicheros) {
    const std::pair<const char *, const char *> casos[] = {
        {"Contratos/Clientes", "Contratos-Clientes"},
        {"a\\b", "a-b"},
        {"..oculto", "oculto"},
        {" . raro", "raro"},
        {"con\ttab\x01ulador", "contabulador"},
        {"", "Plantilla"},
        {"///", "---"},
        {"...", "Plantilla"},
        {"Año 2025 € ", "Año 2025 €"},
    };
    for (auto [entrada, salida] : casos)
        EXPECT_EQ(NombreFicheroPlantilla(QString::fromUtf8(entrada)), QString::fromUtf8(salida)) << entrada;
}

class PrepararDisenador : public DatosComunesPrueba {
protected:
    // GoogleTest calls only the most derived SetUp, so the base one has to be invoked explicitly,
    // before anything here relies on its data.
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        informes_ = std::make_unique<TDatosInformes>();
    }
    std::unique_ptr<TDatosInformes> informes_;
};

// The calls share one pair of objects, so each check of an unchanged pointer depends on the call
// before it; reordering the steps changes what they prove.
TEST_F(PrepararDisenador, CadaTipoAbreSuConjuntoYLoEnlaza) {
    TDatosComunes &d = *comunes_;
    TDatosInformes &i = *informes_;
    ASSERT_TRUE(PrepararDisenadorListado(d, i, 6010));
    EXPECT_EQ(i.DataSetListado, &d.qContratosAnios);
    EXPECT_TRUE(d.qContratosAnios.active());
    EXPECT_TRUE(d.tContratosFicha.active());
    EXPECT_EQ(i.GeneradorListados.AvailableDatasetNames,
              (QStringList{"qEmpresas", "qContratosAnios", "tContratosCabecera", "tContratosFicha"}));

    // A type outside the table changes nothing.
    EXPECT_FALSE(PrepararDisenadorListado(d, i, 6025));
    EXPECT_EQ(i.DataSetListado, &d.qContratosAnios);

    // The labels are the printing window's: 6120 neither opens nor rebuilds them.
    d.RxEtiquetas.close();
    ASSERT_TRUE(PrepararDisenadorListado(d, i, 6120));
    // The set was closed just before the call, so an inactive state here shows that the
    // preparation did not open it, though it is still linked below.
    EXPECT_FALSE(d.RxEtiquetas.active());
    EXPECT_EQ(i.DataSetListado, &d.RxEtiquetas);

    ASSERT_TRUE(PrepararDisenadorListado(d, i, 6111));
    EXPECT_EQ(d.qUsuarios.fieldByName("IDUSUARIOS").asInteger(), UsuarioActivo);

    // Type 0 is accepted, unlike 6025: it returns true and clears the link and the dataset names
    // left by 6111.
    ASSERT_TRUE(PrepararDisenadorListado(d, i, 0));
    EXPECT_EQ(i.DataSetListado, nullptr);
    EXPECT_TRUE(i.GeneradorListados.AvailableDatasetNames.isEmpty());

    ASSERT_TRUE(PrepararDisenadorFormulario(d, i, 6000));
    EXPECT_EQ(i.DataSetFormulario, &d.tContratosFicha);
    EXPECT_TRUE(d.tContratosCabecera.active());
    EXPECT_FALSE(PrepararDisenadorFormulario(d, i, 6001));
    // The rejected type 6001 leaves the link made by 6000 in place.
    EXPECT_EQ(i.DataSetFormulario, &d.tContratosFicha);
    ASSERT_TRUE(PrepararDisenadorFormulario(d, i, 0));
    EXPECT_EQ(i.DataSetFormulario, nullptr);
}

TEST_F(PrepararDisenador, NoRenovadosTomaElAnioSoloAlAbrirse) {
    TDatosComunes &d = *comunes_;
    TqvIBQuery &q = Interior::qConsultasRenovacion(d);
    // Closing first sends the preparation down the path that fills in the years; an already open
    // query would keep its own.
    q.close();
    ASSERT_TRUE(PrepararDisenadorListado(d, *informes_, 6130));
    const int anio = QDate::currentDate().year();
    EXPECT_EQ(q.paramByName("PARANIOACTUAL").value().toInt(), anio);
    EXPECT_EQ(q.paramByName("PARANIOANTERIOR").value().toInt(), anio - 1);
    // Open with other years: they are kept.
    q.close();
    // Years that differ from the current one make an overwrite visible: had the second preparation
    // reset them, the last check would not find 2020.
    q.paramByName("PARANIOACTUAL").setValue(2020);
    q.paramByName("PARANIOANTERIOR").setValue(2019);
    q.open();
    ASSERT_TRUE(PrepararDisenadorListado(d, *informes_, 6130));
    EXPECT_EQ(q.paramByName("PARANIOACTUAL").value().toInt(), 2020);
}

}  // namespace
