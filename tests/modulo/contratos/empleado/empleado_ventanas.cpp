/*
 * Keeps one fixed list that describes each maintenance window the clerk can work in, and finds an
 * entry in it by name. The list is built once, at the first lookup, and never changes afterwards,
 * so lookups hand out pointers into it instead of copies. An entry holds only text, flags and
 * small functions that fetch a dataset. Those functions reach the datasets through the global
 * DatosComunes when they are called, so looking a window up needs no data module, but asking a
 * table for its dataset does.
 */
#include "tests/modulo/contratos/empleado/empleado_ventanas.h"

#include "tests/modulo/contratos/empleado/empleado.h"

#include "modulo/datos/ModuloDatosComunes.h"

namespace empleado {

namespace {

// Follows the global pointer anew at each call and keeps no copy of it. It must point to a live
// module by then, since nothing here tests it for null.
TDatosComunes &D() { return *DatosComunes; }

// The optional arguments go by position, so a detail table without a soft-delete column has to
// pass "" for Borrado to reach Detalle. SeGrabaEnAlta and NoSeBorraEditando are not parameters:
// they stay false unless the caller sets them on the finished entry.
TTablaModelo Tabla(const char *Nombre, std::function<db::DataSet *()> DataSet, const char *Tabla, const char *Clave,
                   const char *Borrado = "", bool Detalle = false) {
    TTablaModelo t;
    t.Nombre = QLatin1String(Nombre);
    t.DataSet = std::move(DataSet);
    t.Tabla = QLatin1String(Tabla);
    t.Clave = QLatin1String(Clave);
    t.Borrado = QLatin1String(Borrado);
    t.Detalle = Detalle;
    return t;
}

// The windows the clerk leaves its window for and comes back from.
const QStringList kOtrasVentanas = {QStringLiteral("lateral Facturar"), QStringLiteral("lateral Vencimientos")};

// What no clerk's run may start: help pages and the manual open the desktop's
// viewer, printing opens previews and printers, TarvoAnalitica is a program of
// its own.
const QStringList kNoTocar = {QStringLiteral("BotonAyuda"),        QStringLiteral("BotonImprimir"),
                              QStringLiteral("qvBotonAyudaLista"), QStringLiteral("qvBotonAyudaFicha"),
                              QStringLiteral("BotonMenuVentanas"), QStringLiteral("qvBotonAyuda"),
                              QStringLiteral("BotonAyudaAnios")};

// Each block fills one description from scratch, and what it does not set keeps the default of the
// struct: no extra buttons, no question on closing, BitBtnAceptar to store and BitBtnCancelar to
// drop.
QList<TDescripcionVentana> Descripciones() {
    QList<TDescripcionVentana> v;
    {
        TDescripcionVentana c;
        c.Nombre = QStringLiteral("Contratos");
        c.Clase = QStringLiteral("FormMantenimientoContratos");
        c.Abrir = QStringLiteral("lateral Contratos");
        // The order matters, as the flags below are set by position: 0 is the header, 1 the
        // period. A table put in front of them would take their flags. Only the header names a
        // soft-delete column, so a deleted contract stays as a row marked in BORRADO, while rows
        // of the other four go.
        c.Tablas = {
            Tabla(
                "tContratosCabecera", [] { return &D().tContratosCabecera; }, "CONTRATOSCABECERA",
                "IDCONTRATOSCABECERA", "BORRADO"),
            Tabla(
                "tContratosFicha", [] { return &D().tContratosFicha; }, "CONTRATOSFICHA", "IDCONTRATOSFICHA"),
            Tabla(
                "tLineasAlbaran", [] { return &D().tLineasAlbaran; }, "CONTRATOSLINEASALBARAN",
                "IDCONTRATOSLINEASALBARAN", "", true),
            Tabla(
                "tVencimientos", [] { return &D().tVencimientos; }, "CONTRATOSVENCIMIENTOS", "IDCONTRATOSVENCIMIENTOS",
                "", true),
            Tabla(
                "tEnvios", [] { return &D().tEnvios; }, "CONTRATOSENVIOS", "IDENVIOS", "", true),
        };
        // The header is stored at its customer step, and the first period when a line goes in.
        c.Tablas[0].SeGrabaEnAlta = true;
        c.Tablas[1].SeGrabaEnAlta = true;
        c.Otras = kOtrasVentanas;
        c.PreguntaAlCerrar = true;
        c.NoTocar = kNoTocar;
        v << c;
    }
    {
        TDescripcionVentana c;
        c.Nombre = QStringLiteral("TiposContratos");
        c.Clase = QStringLiteral("FormMantenimientoTiposContratos");
        c.Abrir = QStringLiteral("menu Contratos/Tipos Contratos");
        c.Tablas = {Tabla(
            "tTiposContratos", [] { return &D().tTiposContratos; }, "CONTRATOSTIPOS", "IDCONTRATOSTIPOS")};
        // The allowed values of the coverage forms: digits, commas and bars.
        for (const char *e : {"EditPorHoras", "EditPorCasos", "EditCoberturaHoras", "EditCoberturaDesplazamiento",
                              "EditCoberturaDietas", "EditCoberturaMateriales", "EditMixtoHoras", "EditMixtoCasos"})
            c.Admiten.insert(QLatin1String(e), QStringLiteral("0123456789,|"));
        c.Otras = kOtrasVentanas;
        c.NoTocar = kNoTocar;
        v << c;
    }
    {
        TDescripcionVentana c;
        c.Nombre = QStringLiteral("FormasDistribucion");
        c.Clase = QStringLiteral("FormMantenimientoFormaDistribucion");
        c.Abrir = QStringLiteral("menu Contratos/Formas Distribución");
        c.Tablas = {Tabla(
            "tFormasDistribucion", [] { return &D().tFormasDistribucion; }, "CONTRATOSFORMADISTRIBUCION",
            "IDCONTRATOSFORMADISTRIBUCION")};
        c.Otras = kOtrasVentanas;
        c.NoTocar = kNoTocar;
        v << c;
    }
    {
        TDescripcionVentana c;
        c.Nombre = QStringLiteral("CategoriasEstadisticas");
        c.Clase = QStringLiteral("FormCategoriasEstadisticas");
        c.Abrir = QStringLiteral("menu Contratos/Categorías Estadisticas");
        // All three tables are lists within the window and none is a main record, so each passes
        // true for Detalle.
        c.Tablas = {Tabla(
                        "tLineasProductoCat", [] { return &D().tLineasProductoCat; }, "CONTRATOSLINEAPRODUCTO",
                        "IDCONTRATOSLINEAPRODUCTO", "", true),
                    Tabla(
                        "tCEstadistica1", [] { return &D().tCEstadistica1; }, "CONTRATOS_CESTADISTICA1",
                        "IDCESTADISTICA1", "", true),
                    Tabla(
                        "tCEstadistica2", [] { return &D().tCEstadistica2; }, "CONTRATOS_CESTADISTICA2",
                        "IDCESTADISTICA2", "", true)};
        c.Botones = {QStringLiteral("BotonAnadir"), QStringLiteral("BotonEliminar"), QStringLiteral("BotonModificar"),
                     QStringLiteral("BotonSalir")};
        c.Otras = kOtrasVentanas;
        c.NoTocar = kNoTocar;
        v << c;
    }
    {
        TDescripcionVentana c;
        c.Nombre = QStringLiteral("FiltrosBusquedas");
        c.Clase = QStringLiteral("FormMantenimientoFiltrosBusquedas");
        c.Abrir = QStringLiteral("menu Utilidades/Mantenimiento Filtros Busqueda");
        c.Tablas = {Tabla(
            "tFiltrosBusquedas", [] { return &D().tFiltrosBusquedas; }, "FILTROSBUSQUEDAS", "IDFILTROSBUSQUEDAS")};
        c.Otras = kOtrasVentanas;
        c.NoTocar = kNoTocar;
        v << c;
    }
    // Two windows of the same shape share one block; what differs comes from the tuple and from
    // the flag worked out below.
    for (auto [nombre, clase, menu, tabla] :
         {std::tuple{"Listados", "FormMantenimientoListados", "menu Utilidades/Mantenimiento Listados", "LISTADOS"},
          std::tuple{"Formularios", "FormMantenimientoFormularios", "menu Utilidades/Mantenimiento Formularios",
                     "FORMULARIOS"}}) {
        TDescripcionVentana c;
        c.Nombre = QLatin1String(nombre);
        c.Clase = QLatin1String(clase);
        // Read as UTF-8, so a menu path with accents would come through whole; the name and class
        // go through Latin-1 and must stay plain ASCII.
        c.Abrir = QString::fromUtf8(menu);
        // A plain bool the dataset function can capture by value: that function outlives this turn
        // of the loop, so a reference would dangle.
        const bool listados = c.Nombre == QLatin1String("Listados");
        c.Tablas = {Tabla(
            listados ? "tListados" : "tFormularios",
            [listados]() -> db::DataSet * { return listados ? &D().tListados : &D().tFormularios; }, tabla,
            listados ? "IDLISTADOS" : "IDFORMULARIOS")};
        // Safe to take the first without a test, as the list was just given exactly one table.
        c.Tablas.first().NoSeBorraEditando = true;
        c.Botones = {QStringLiteral("BotonNuevo"), QStringLiteral("BotonBorrar"), QStringLiteral("BitBtnAceptar"),
                     QStringLiteral("BitBtnCancelar"), QStringLiteral("BitBtnSalir")};
        c.Otras = kOtrasVentanas;
        // The sum is a new list, so the names added here do not reach the other windows that share
        // kNoTocar.
        c.NoTocar = kNoTocar + QStringList{QStringLiteral("BotonEditar"),
                                           QStringLiteral("BotonVer"),
                                           QStringLiteral("BotonExportar"),
                                           QStringLiteral("BotonImportar"),
                                           QStringLiteral("BotonExportacionGlobal"),
                                           QStringLiteral("ComboBoxImpresora")};
        v << c;
    }
    return v;
}

// Built at the first call rather than at program start. As the list is constant, addresses of its
// elements hold until the program ends.
const QList<TDescripcionVentana> &Todas() {
    static const QList<TDescripcionVentana> v = Descripciones();
    return v;
}

}  // namespace

// Case is ignored, so "contratos" finds "Contratos", but the rest must match whole: "Contrato"
// gives null. The result belongs to the list and must not be deleted.
const TDescripcionVentana *DescripcionVentana(const QString &Nombre) {
    for (const TDescripcionVentana &d : Todas())
        if (d.Nombre.compare(Nombre, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

// The names come in the order the blocks above add them, from Contratos to Formularios.
QStringList NombresVentanas() {
    QStringList n;
    for (const TDescripcionVentana &d : Todas()) n << d.Nombre;
    return n;
}

}  // namespace empleado
