/*
 * Supplies the column list of a route grid and a helper that sorts the grid's in-memory data. A
 * click on a title remembers the field and opens a menu whose two actions call Ordenar; the
 * optional corner button asks for several fields and one direction instead. Both ways post a
 * pending edit, sort the dataset and go to its first row. The remembered field also decides which
 * title is drawn as the sorted one.
 */
#include "modulo/consultas/OrdenRejillaDistribucion.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "plataforma/datos/memorydataset.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {}  // namespace

QList<ui::GridColumn> ColumnasListaRuta(const QString &CampoMarca, const QString &TituloMarca, bool RutaEditable) {
    ui::GridColumn marca;
    marca.fieldName = CampoMarca;
    // At least 6 wide, or as wide as the title has characters: a title of 4 gives 6, one of 12
    // gives 12.
    marca.width = std::max(6, static_cast<int>(TituloMarca.size()));
    marca.title = TituloMarca;
    marca.checkBox = true;
    const char *dir = "Dirección de Envío";
    QList<ui::GridColumn> c{marca,
                            ColumnaRejilla("ORDEN", 6, "Orden", !RutaEditable),
                            ColumnaRejilla("CODIGOCLIENTE", 8, "Cód. Cliente"),
                            ColumnaRejilla("NOMBRECLIENTE", 30, "Nombre Cliente"),
                            ColumnaRejilla("TIPOCONTRATO", 18, "Tipo Contrato"),
                            ColumnaRejilla("CODIGOZONACLIENTE", 6, "Zona Cliente"),
                            ColumnaRejilla("NOMBREDIRECCION", 25, "Nombre", true, dir),
                            ColumnaRejilla("DIRECCION", 30, "Dirección", true, dir),
                            ColumnaRejilla("LOCALIDAD", 18, "Localidad", true, dir),
                            ColumnaRejilla("CODPOSTAL", 8, "CPostal", true, dir),
                            ColumnaRejilla("PROVINCIA", 14, "Provincia", true, dir),
                            ColumnaRejilla("CODIGOZONADIRECCION", 6, "Zona", true, dir)};
    // An editable route opens two columns to typing: ORDEN, whose flag above is the negation of
    // RutaEditable, and these remarks, which other lists do not show at all.
    if (RutaEditable) c << ColumnaRejilla("OBSERVACIONES", 40, "Observaciones", false);
    return c;
}

// The helper is a child of the grid and is destroyed with it, so the caller need not delete it.
// The handlers below work on Datos for as long as the grid lives.
TOrdenRejillaDistribucion::TOrdenRejillaDistribucion(TqvDBGrid *Rejilla, db::MemoryDataSet &Datos, bool ConEsquina)
    : QObject(Rejilla), FRejilla(Rejilla), FDatos(Datos) {
    PopupMenuOrdenar = new QMenu(Rejilla);
    PopupMenuOrdenar->setObjectName(QStringLiteral("PopupMenuOrdenar"));
    OrdenarelCampoAscendente = PopupMenuOrdenar->addAction(QStringLiteral("Ordenar Ascendente por el Campo:   "));
    OrdenarelCampoAscendente->setObjectName(QStringLiteral("OrdenarelCampoAscendente"));
    PopupMenuOrdenar->addSeparator();
    OrdenarelCampoDescendente = PopupMenuOrdenar->addAction(QStringLiteral("Ordenar Descendente por el Campo:   "));
    OrdenarelCampoDescendente->setObjectName(QStringLiteral("OrdenarelCampoDescendente"));
    Rejilla->titleButtons = true;
    connect(OrdenarelCampoAscendente, &QAction::triggered, this, [this] { ui::guard([this] { Ordenar(true); }); });
    connect(OrdenarelCampoDescendente, &QAction::triggered, this, [this] { ui::guard([this] { Ordenar(false); }); });
    connect(Rejilla, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &campo) { ui::guard([&] { TitleButtonClick(campo); }); });
    if (ConEsquina)
        connect(Rejilla, &ui::DBGrid::cornerButtonClick, this, [this] { ui::guard([this] { CornerButtonClick(); }); });

    // These two assignments replace any handlers the grid had, so a form that needs its own
    // colours must set them after building this helper.
    Rejilla->onCalcTitleAttributes = [this](ui::DBGrid &, const QString &campo, ui::CellStyle &estilo) {
        // Field names are compared without regard to case. While no title has been clicked the
        // remembered name is empty and no title is marked.
        const bool ordenado = !CampoOrdenacion.isEmpty() && campo.compare(CampoOrdenacion, Qt::CaseInsensitive) == 0;
        estilo.foreground = ordenado ? QColor(Qt::red) : QColor(Qt::black);
        estilo.font.setPointSize(ordenado ? 10 : 9);
    };
    Rejilla->onCalcCellColors = [](ui::DBGrid &g, db::Field *, int fila, bool, ui::CellStyle &estilo) {
        // The current row stands out only while the grid has the focus; without it, that row is
        // drawn like the others.
        if (g.hasFocus() && fila == g.currentRow()) {
            estilo.background = QColor(0xA6, 0xCA, 0xF0);  // sky blue
            estilo.foreground = QColor(0, 0, 128);
            estilo.font.setBold(true);
        } else {
            estilo.foreground = QColor(Qt::black);
        }
    };
}

void TOrdenRejillaDistribucion::TitleButtonClick(const QString &Campo) {
    const int columna = FRejilla->columnOf(Campo);
    // A field that has no column in the grid is ignored, and the previous choice stays.
    if (columna < 0) return;
    FRejilla->setCurrentColumn(columna);
    // Stored before the menu opens, because Ordenar takes its field from here. The title is
    // therefore marked as soon as it is clicked, even if the menu is then closed without a choice.
    CampoOrdenacion = Campo;
    const QString titulo = FRejilla->columns().at(columna).title;
    // The text is rebuilt from its fixed part each time, so titles of earlier clicks do not pile
    // up.
    OrdenarelCampoAscendente->setText(QStringLiteral("Ordenar Ascendente por el Campo:   ") + titulo);
    OrdenarelCampoDescendente->setText(QStringLiteral("Ordenar Descendente por el Campo:   ") + titulo);
    FRejilla->viewport()->update();
    MostrarMenuEmergente(PopupMenuOrdenar);
}

void TOrdenRejillaDistribucion::Ordenar(bool Ascendente) {
    if (CampoOrdenacion.isEmpty() || !FDatos.active()) return;
    // A pending edit is stored first: its new value then takes part in the sort, and the row is
    // not moved while half edited.
    if (FDatos.isEditing()) FDatos.post();
    // The last argument asks for descending order, so Ordenar(true) passes false.
    FDatos.sortOnFields(CampoOrdenacion, true, !Ascendente);
    FDatos.first();
}

void TOrdenRejillaDistribucion::CornerButtonClick() {
    QStringList campos;
    SeleccionarOrdenColumnas(FRejilla->selected(), campos, FRejilla);
    // An empty list means that no field was chosen; the question about the direction is then not
    // asked.
    if (campos.isEmpty() || !FDatos.active()) return;
    const bool ascendente =
        ConfirmarProcesoBotones(QStringLiteral(" Ordenar "), QStringLiteral("¿Como desea ordenar los campos?"),
                                QStringLiteral("Ascendente"), QStringLiteral("Descendente"), 0);
    if (FDatos.isEditing()) FDatos.post();
    // One direction serves all the fields. ORDEN and LOCALIDAD become "ORDEN; LOCALIDAD", where
    // rows are compared by the first and then, if equal, by the second.
    FDatos.sortOnFields(campos.join(QStringLiteral("; ")), true, !ascendente);
    FDatos.first();
}
