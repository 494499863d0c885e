/*
 * Builds the pivot layouts of the concept and customer analyses from two constant tables with one
 * entry per field. Each public configuring function passes its table and the titles of the columns
 * without a field to the shared Configurar, which creates the fields and then places them in one
 * layout call; the total options are set last. The concept table also feeds the two fact lists,
 * which keeps captions, names and fields in the same order. Source columns must match those of the
 * query behind the grid, and nothing here clears fields a grid already has, so each grid is
 * configured once.
 */
#include "analitica/ConfiguracionPivotes.h"

#include "plataforma/pivote/grid.h"

#include <utility>
#include <vector>

namespace analitica {

namespace {

// One field as designed. The pointers refer to string literals, so an entry owns nothing. The
// place counts from 0 within its own area, and hidden fields take a number too: among the concept
// filters the visible ones hold 0 to 16 and the hidden ones 17 to 47.
struct DefCampo {
    const char *nombre;
    const char *columna;  // null: the same as the name
    const char *caption;
    char area;  // 'R' row, 'C' column, 'F' filter, 'D' data
    int indice;
    bool visible;
    int ancho;            // 0: the grid's default
    const char *formato;  // null: none
};

// Grouped thousands and two fixed decimals, shared by amounts and quantities. The two Total fields
// go without it.
constexpr const char *kImporte = "#,##0.00";

// In the order of the window's components: the order saved views store them in.
const std::vector<DefCampo> &CamposConceptos() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid. The order of the entries is not the order on screen: GEOGRAFIA_PAIS is third here but
    // takes place 12 among the filters. For the facts both orders agree, 0 to 20, and the two fact
    // lists below follow the order written here, so moving a 'D' entry moves it in those lists as
    // well.
    static const std::vector<DefCampo> c = {
        {"TIEMPO_PERIODO_ANIO", nullptr, "  Periodo  ", 'R', 0, true, 0, nullptr},
        {"TIEMPO_VTO_ANIO", nullptr, "  VTO Año  ", 'R', 1, true, 0, nullptr},
        {"GEOGRAFIA_PAIS", nullptr, "  Pais  ", 'F', 12, true, 0, nullptr},
        {"GEOGRAFIA_PROVINCIA", nullptr, "  Provincia  ", 'F', 13, true, 0, nullptr},
        {"GEOGRAFIA_COMUNIDAD", nullptr, "  C. Autónoma  ", 'F', 14, true, 0, nullptr},
        {"GEOGRAFIA_CODPOSTAL", nullptr, "  Cód. Postal  ", 'F', 15, true, 0, nullptr},
        {"GEOGRAFIA_ZONA_NOM", nullptr, "  Zona Nombre  ", 'F', 16, true, 0, nullptr},
        {"CONTRATO_TIPO_COD", nullptr, "  Contrato Tipo Cód.  ", 'F', 0, true, 0, nullptr},
        {"CONTRATO_TIPO_NOM", nullptr, "  Contrato Tipo Nombre  ", 'F', 1, true, 0, nullptr},
        {"CONTRATO_FORMA", nullptr, "  Contrato Forma  ", 'F', 17, false, 0, nullptr},
        {"CONTRATO_LINPRODUCTO_COD", nullptr, "  Contrato Línea Producto Cód.  ", 'F', 18, false, 0, nullptr},
        {"CONTRATO_LINPRODUCTO_NOM", nullptr, "  Contrato Línea Producto Nombre  ", 'F', 5, true, 0, nullptr},
        {"CONTRATO_CANCELADO_TEXTO", nullptr, "  Contrato Periodo Cancelado  ", 'F', 4, true, 0, nullptr},
        {"CONTRATO_RESPONSABLE_COD", nullptr, "  Contrato Responsable Cód.  ", 'F', 19, false, 0, nullptr},
        {"CONTRATO_RESPONSABLE_NOM", nullptr, "  Contrato Responsable Nombre  ", 'F', 20, false, 0, nullptr},
        {"CONTRATO_AGENTEVENTA_COD", nullptr, "  Contrato Agente Cód.  ", 'F', 21, false, 0, nullptr},
        {"CONTRATO_AGENTEVENTA_NOM", nullptr, "  Contrato Agente Nombre  ", 'F', 22, false, 0, nullptr},
        {"CONTRATO_FORMAPAGO_COD", nullptr, "  Contrato Forma Pago Cód.  ", 'F', 23, false, 0, nullptr},
        {"CONTRATO_FORMAPAGO_NOM", nullptr, "  Contrato Forma Pago Nombre  ", 'F', 24, false, 0, nullptr},
        {"CONTRATO_ALMACEN_COD", nullptr, "  Contrato Almacén Cód.  ", 'F', 25, false, 0, nullptr},
        {"CONTRATO_ALMACEN_NOM", nullptr, "  Contrato Almacén Nombre  ", 'F', 26, false, 0, nullptr},
        {"CONCEPTO_CODIGO", nullptr, "  Concepto Cód.  ", 'F', 6, true, 0, nullptr},
        {"CONTRATO_CODIGO", nullptr, "  Contrato Cód.  ", 'F', 2, true, 0, nullptr},
        {"CONTRATO_NOMBRE", nullptr, "  Contrato Nombre  ", 'F', 3, true, 0, nullptr},
        {"CONCEPTO_NOMBRE", nullptr, "  Concepto Nombre  ", 'R', 2, true, 0, nullptr},
        {"CONCEPTO_ACTIVIDAD_COD", nullptr, "  Concepto Actividad Cód.  ", 'F', 27, false, 0, nullptr},
        {"CONCEPTO_ACTIVIDAD_NOM", nullptr, "  Concepto Actividad Nombre  ", 'F', 28, false, 0, nullptr},
        {"CONCEPTO_FAMILIA_COD", nullptr, "  Concepto Familia Cód.  ", 'F', 29, false, 0, nullptr},
        {"CONCEPTO_FAMILIA_NOM", nullptr, "  Concepto Familia Nombre  ", 'F', 30, false, 0, nullptr},
        {"CONCEPTO_GRUPO_COD", nullptr, "  Concepto Grupo Familia Cód.  ", 'F', 31, false, 0, nullptr},
        {"CONCEPTO_GRUPO_NOM", nullptr, "  Concepto Grupo Familia Nombre  ", 'F', 32, false, 0, nullptr},
        {"CONCEPTO_MARCA_COD", nullptr, "  Concepto Marca Cód.  ", 'F', 33, false, 0, nullptr},
        {"CONCEPTO_MARCA_NOM", nullptr, "  Concepto Marca Nombre  ", 'F', 34, false, 0, nullptr},
        {"CONCEPTO_GAMA_COD", nullptr, "  Concepto Gama Cód.  ", 'F', 35, false, 0, nullptr},
        {"CONCEPTO_GAMA_NOM", nullptr, "  Concepto Gama Nombre  ", 'F', 36, false, 0, nullptr},
        {"CLIENTE_CODIGO", nullptr, "  Cliente Cód.  ", 'F', 37, false, 0, nullptr},
        {"CLIENTE_NOMBRE", nullptr, "  Cliente Nombre  ", 'F', 11, true, 0, nullptr},
        {"CLIENTE_RESPONSABLE_COD", nullptr, "  Cliente Responsable Cta. Cód.  ", 'F', 38, false, 0, nullptr},
        {"CLIENTE_RESPONSABLE_NOM", nullptr, "  Cliente Responsable Cta. Nombre  ", 'F', 39, false, 0, nullptr},
        {"CLIENTE_AGENTEVENTA_COD", nullptr, "  Cliente Agente Cód.  ", 'F', 40, false, 0, nullptr},
        {"CLIENTE_AGENTEVENTA_NOM", nullptr, "  Cliente Agente Nombre  ", 'F', 41, false, 0, nullptr},
        {"CLIENTE_GRUPO_COD", nullptr, "  Cliente Grupo Cód.  ", 'F', 42, false, 0, nullptr},
        {"CLIENTE_GRUPO_NOM", nullptr, "  Cliente Grupo Nombre  ", 'F', 43, false, 0, nullptr},
        {"CLIENTE_SUBGRUPO_COD", nullptr, "  Cliente SubGrupo Cód.  ", 'F', 44, false, 0, nullptr},
        {"CLIENTE_SUBGRUPO_NOM", nullptr, "  Cliente SubGrupo Nombre  ", 'F', 45, false, 0, nullptr},
        {"CLIENTE_TIPO_COD", nullptr, "  Cliente Tipo Cód.  ", 'F', 46, false, 0, nullptr},
        {"CLIENTE_TIPO_NOM", nullptr, "  Cliente Tipo Nombre  ", 'F', 47, false, 0, nullptr},
        {"CONTABLE_CODFACTURACION", nullptr, "  Contabilidad Cod. Facturación  ", 'F', 7, true, 0, nullptr},
        {"CONTABLE_CUENTAMAYOR3", nullptr, "  Contabilidad Cuenta Mayor 3  ", 'F', 8, true, 0, nullptr},
        {"CONTABLE_CUENTAMAYOR5", nullptr, "  Contabilidad Cuenta Mayor 5  ", 'F', 9, true, 0, nullptr},
        {"CONTABLE_CUENTA", nullptr, "  Contabilidad Cuenta  ", 'F', 10, true, 0, nullptr},
        {"HECHO_IMPCONCEPTO", nullptr, "  Importe Concepto  ", 'D', 0, true, 126, kImporte},
        {"HECHO_NUMLICENCIAS", nullptr, "  Cantidad  ", 'D', 1, true, 80, kImporte},
        {"HECHO_MES01", nullptr, "  01 ENE  ", 'D', 2, true, 90, kImporte},
        {"HECHO_MES02", nullptr, "  02 FEB  ", 'D', 3, true, 90, kImporte},
        {"HECHO_MES03", nullptr, "  03 MAR  ", 'D', 4, true, 90, kImporte},
        {"HECHO_MES04", nullptr, "  04 ABR  ", 'D', 5, true, 90, kImporte},
        {"HECHO_MES05", nullptr, "  05 MAY  ", 'D', 6, true, 90, kImporte},
        {"HECHO_MES06", nullptr, "  06 JUN  ", 'D', 7, true, 90, kImporte},
        {"HECHO_MES07", nullptr, "  07 JUL  ", 'D', 8, true, 90, kImporte},
        {"HECHO_MES08", nullptr, "  08 AGO  ", 'D', 9, true, 90, kImporte},
        {"HECHO_MES09", nullptr, "  09 SEP  ", 'D', 10, true, 90, kImporte},
        {"HECHO_MES10", nullptr, "  10 OCT  ", 'D', 11, true, 90, kImporte},
        {"HECHO_MES11", nullptr, "  11 NOV  ", 'D', 12, true, 90, kImporte},
        {"HECHO_MES12", nullptr, "  12 DIC  ", 'D', 13, true, 90, kImporte},
        {"HECHO_SEMESTRE1", nullptr, "  1 Semestre  ", 'D', 14, false, 110, kImporte},
        {"HECHO_SEMESTRE2", nullptr, "  2 Semestre  ", 'D', 15, false, 110, kImporte},
        {"HECHO_TRIMESTRE1", nullptr, "  1 Trimestre  ", 'D', 16, false, 100, kImporte},
        {"HECHO_TRIMESTRE2", nullptr, "  2 Trimestre  ", 'D', 17, false, 100, kImporte},
        {"HECHO_TRIMESTRE3", nullptr, "  3 Trimestre  ", 'D', 18, false, 100, kImporte},
        {"HECHO_TRIMESTRE4", nullptr, "  4 Trimestre  ", 'D', 19, false, 100, kImporte},
        {"HECHO_CONTADOR", nullptr, "  Total  ", 'D', 20, false, 90, nullptr},
    };
    return c;
}

const std::vector<DefCampo> &CamposClientes() {
    // Here names and columns differ: the name identifies the field, while the column has to be an
    // alias returned by the customer query, so renaming an alias there means changing it here. The
    // unit price starts hidden among the filters yet carries the amount format, which it keeps if
    // it is moved to the data area.
    static const std::vector<DefCampo> c = {
        {"DBPivotGridFieldCodCliente", "CODIGOCLIENTE", "  Cód. Cliente  ", 'F', 4, true, 0, nullptr},
        {"DBPivotGridFieldNomCliente", "NOMBRECLIENTE", "  Nombre Cliente  ", 'R', 1, true, 0, nullptr},
        {"DBPivotGridFieldPeriodo", "ANIO", "  Periodo  ", 'R', 0, true, 0, nullptr},
        {"DBPivotGridFieldArticulo", "ARTICULO", "  Concepto  ", 'R', 2, true, 0, nullptr},
        {"DBPivotGridFieldCantidad", "CANTIDAD", "  Cantidad Línea  ", 'D', 0, true, 120, kImporte},
        {"DBPivotGridFieldPrecio", "PRECIO", "  Precio Línea  ", 'F', 14, false, 0, kImporte},
        {"DBPivotGridFieldCodTipoContrato", "CODIGOTIPOCONTRATO", "  Cod. Tipo Contrato  ", 'F', 0, false, 0, nullptr},
        {"DBPivotGridFieldNombreTipoContrato", "NOMBRETIPOCONTRATO", "  Tipo Contrato  ", 'F', 1, true, 0, nullptr},
        {"DBPivotGridFieldLocalidadCliente", "LOCALIDADCLIENTE", "  Localidad Cliente  ", 'F', 8, false, 0, nullptr},
        {"DBPivotGridFieldProvinciaCliente", "PROVINCIACLIENTE", "  Provincia Cliente  ", 'F', 5, true, 0, nullptr},
        {"DBPivotGridFieldActividad", "ACTIVIDAD", "  Actividad  ", 'F', 10, false, 0, nullptr},
        {"DBPivotGridFieldGrupoFamilia", "GRUPOFAMILIA", "  Grupo Familia  ", 'F', 11, false, 0, nullptr},
        {"DBPivotGridFieldFamilia", "FAMILIA", "  Familia  ", 'F', 12, false, 0, nullptr},
        {"DBPivotGridFieldGama", "GAMA", "  Gama  ", 'F', 13, false, 0, nullptr},
        {"DBPivotGridFieldCodPostal", "CODIGOPOSTALCLIENTE", "  Cod. Postal Cliente  ", 'F', 9, false, 0, nullptr},
        {"DBPivotGridFieldAgente", "NOMBREAGENTE", "  Agente  ", 'F', 6, true, 0, nullptr},
        {"DBPivotGridFieldNombreContrato", "NOMBRECONTRATOCABECERA", "  Nombre Contrato  ", 'F', 2, true, 0, nullptr},
        {"DBPivotGridFieldFormaPago", "NOMBREFORMAPAGO", "  Forma Pago  ", 'F', 7, false, 0, nullptr},
        {"DBPivotGridFieldImporte", "IMPORTELINEA", "  Importe Línea  ", 'D', 1, true, 120, kImporte},
        {"DBPivotGridFieldPeriodoCancelado", "PERIODO_CANCELADO", "  Periodo Cancelado  ", 'F', 15, false, 0, nullptr},
        {"DBPivotGridFieldMesCancelacion", "MESCANCELACION", "  Mes Cancelación  ", 'F', 3, true, 0, nullptr},
        {"DBPivotGridFieldLineaProducto", "LINEAPRODUCTO", "  Línea Producto  ", 'F', 16, true, 0, nullptr},
        {"DBPivotGridFieldCodFacturacion", "CONTRATO_CODFACTURACION", "  Cod. Facturación  ", 'F', 17, true, 0,
         nullptr},
        {"DBPivotGridFieldTotal", "CONTADOR", "  Total  ", 'D', 2, true, 120, nullptr},
    };
    return c;
}

// Captions of the columns of each analysis that have no field, for the rows behind a cell.
const std::vector<std::pair<const char *, const char *>> &TitulosSinCampoConceptos() {
    // The concept query selects these two columns as well, so they arrive with the rows but have
    // no field to lend them a caption.
    static const std::vector<std::pair<const char *, const char *>> t = {{"GEOGRAFIA_ZONA_COD", "Zona Cód."},
                                                                         {"CONTRATO_CANCELADO", "Contrato Cancelado"}};
    return t;
}

const std::vector<std::pair<const char *, const char *>> &TitulosSinCampoClientes() {
    // With the 24 columns used by CamposClientes, these 24 make up the 48 that the customer query
    // returns, and no column is in both lists. IMPORTE is the total of the whole period repeated
    // on each of its lines: a period of three lines brings it three times, so adding it up over
    // the rows would triple it. IMPORTELINEA is the amount that belongs to the line.
    static const std::vector<std::pair<const char *, const char *>> t = {
        {"IDARTICULO", "Id. Concepto"},
        {"IDCONTRATOSFICHA", "Id. Periodo"},
        {"NOMBREARTICULO", "Descripción Línea"},
        {"IDCONTRATOSLINEASALBARAN", "Id. Línea"},
        {"IDALMACENLINEA", "Id. Almacén Línea"},
        {"FECHAINICIO", "Inicio Periodo"},
        {"IMPORTE", "Importe Periodo"},
        {"IDCLIENTE", "Id. Cliente"},
        {"IDCONTRATOSCABECERA", "Id. Contrato"},
        {"IDCONTRATOSTIPOS", "Id. Tipo Contrato"},
        {"CODIGO", "Cód. Contrato"},
        {"FECHACANCELACION", "Fecha Cancelación"},
        {"FECHAFIRMA", "Fecha Firma"},
        {"OBSERVACIONES", "Observaciones"},
        {"FECHAALTA", "Fecha Alta"},
        {"FECHAMODIFICACION", "Fecha Modificación"},
        {"CANCELADO", "Cancelado"},
        {"BORRADO", "Borrado"},
        {"USUARIOALTA", "Usuario Alta"},
        {"USUARIOMODIFICACION", "Usuario Modificación"},
        {"RAZONSOCIALCLIENTE", "Razón Social Cliente"},
        {"DIRECCIONCLIENTE", "Dirección Cliente"},
        {"TELEFONOCLIENTE", "Teléfono Cliente"},
        {"NIFCLIENTES", "N.I.F. Cliente"}};
    return t;
}

// Shared by both analyses. With soloDatosLosHechos the facts are confined to the data area and the
// other fields are kept out of it; without it no restriction is set and a field keeps the areas
// the grid gives it. The grid must outlive the call only, since the tables are static and nothing
// here keeps a reference to it.
void Configurar(pivot::PivotGrid &g, const std::vector<DefCampo> &defs, bool soloDatosLosHechos,
                const std::vector<std::pair<const char *, const char *>> &sinCampo) {
    // Column names are plain ASCII, so Latin-1 is enough for them; the titles carry accents and
    // have to be read as UTF-8.
    for (const auto &[columna, titulo] : sinCampo)
        g.setColumnCaption(QLatin1String(columna), QString::fromUtf8(titulo));
    pivot::PivotEngine &m = g.engine();
    // Fields and places go in as one change. Each beginUpdate needs its endUpdate, so an early
    // return added between the two would leave the engine inside the update.
    m.beginUpdate();
    // Places are gathered here and applied after the loop because they may point beyond the fields
    // created so far: when GEOGRAFIA_PAIS is added for place 12, it is the first filter field
    // there is.
    std::vector<pivot::LayoutEntry> inicial;
    for (const DefCampo &d : defs) {
        const QString nombre = QString::fromUtf8(d.nombre);
        // A null column stands for the field's own name, as in the whole concept table:
        // HECHO_MES01 reads the column HECHO_MES01. The customer table gives a column in every
        // entry.
        const QString columna = d.columna ? QString::fromUtf8(d.columna) : nombre;
        // A letter other than R, C or D ends up in the filter area, so a mistyped one shows as a
        // misplaced field and not as an error. Neither table uses C: no field starts in the column
        // area.
        const pivot::Area area = d.area == 'R'   ? pivot::Area::Row
                                 : d.area == 'C' ? pivot::Area::Column
                                 : d.area == 'D' ? pivot::Area::Data
                                                 : pivot::Area::Filter;
        pivot::Field *f = g.addField(nombre, columna, QString::fromUtf8(d.caption), area, d.visible);
        const bool hecho = d.area == 'D';
        // The | binds tighter than the ?:, so a fact gets AllowData alone and any other field gets
        // row, column and filter together.
        if (soloDatosLosHechos)
            f->setAllowedAreas(hecho ? pivot::AllowData : pivot::AllowRow | pivot::AllowColumn | pivot::AllowFilter);
        // Width 0 and a null format mean that the setter is not called at all, which leaves the
        // grid's own default in force.
        if (d.ancho > 0) f->setWidth(d.ancho);
        if (d.formato) f->setDisplayFormat(QString::fromUtf8(d.formato));
        // The entry refers to the field by name, not by column, and carries the area as the code
        // used for storing it. In the customer analysis the two differ: DBPivotGridFieldPeriodo,
        // not ANIO.
        inicial.push_back({nombre, pivot::storedAreaCode(area), d.indice, d.visible});
    }
    // The design's places within each area, as a saved view would give them.
    m.applyLayout(inicial, false);
    // Closes the update only after the layout is applied, so the fields are not left for a moment
    // in the order of the table.
    m.endUpdate();
}

}  // namespace

// Facts stay in the data area here, which is what the true asks for.
void ConfigurarPivoteConceptos(pivot::PivotGrid &Rejilla) {
    Configurar(Rejilla, CamposConceptos(), true, TitulosSinCampoConceptos());
    // The option is a member assigned directly, so the engine has to be told afterwards through
    // optionsChanged.
    Rejilla.engine().showRowTotals = true;
    Rejilla.engine().optionsChanged();
}

// Keeps the data entries in table order, so position n is the same fact as position n of
// NombresHechosConceptos: position 2 is January in both. A caller that turns a choice in the combo
// into a field relies on that match.
QStringList CaptionsHechosConceptos() {
    QStringList r;
    for (const DefCampo &d : CamposConceptos())
        if (d.area == 'D') {
            // Only the trailing blanks go: "  01 ENE  " becomes "  01 ENE", with its two leading
            // blanks. The field's own caption keeps all of them, so this text does not equal it
            // and cannot serve to look the field up; the name does.
            QString c = QString::fromUtf8(d.caption);
            while (c.endsWith(QLatin1Char(' '))) c.chop(1);
            r << c;
        }
    return r;
}

// Uses the same table and the same test as the captions. A filter added to one of the two
// functions has to be added to the other, or the positions stop matching.
QStringList NombresHechosConceptos() {
    QStringList r;
    for (const DefCampo &d : CamposConceptos())
        if (d.area == 'D') r << QString::fromUtf8(d.nombre);
    return r;
}

void ConfigurarPivoteClientes(pivot::PivotGrid &Rejilla) {
    // Every field of the customer analysis may stand in any area, its facts as much as its members.
    Configurar(Rejilla, CamposClientes(), false, TitulosSinCampoClientes());
    // Set after the fields exist and followed by optionsChanged, in the same sequence as the
    // concept analysis.
    Rejilla.engine().rowTotalsLocation = pivot::TotalsLocation::Tree;
    Rejilla.engine().optionsChanged();
}

}  // namespace analitica
