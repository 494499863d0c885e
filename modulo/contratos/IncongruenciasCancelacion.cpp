/*
 * Copies the rows of a shared query into a memory list and shows them in a read-only grid. The
 * constructor defines the list's fields, then builds the heading and the grid over them. A show
 * event runs FormShow, which fills the list again and asks DatosComunes for the last generated
 * year of each contract. The choice of contracts rests with the query, as no years are compared
 * here.
 */
#include "modulo/contratos/IncongruenciasCancelacion.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "qvlib/qvDBGrid.h"

#include <QFont>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The query's columns under either of the names they are known by.
db::Field &Campo(db::DataSet &d, const char *nombre, const char *otro) {
    // If the query has both names, the first wins. It is tried with findField, whose null result
    // only means that the other name has to be looked up.
    if (db::Field *f = d.findField(QLatin1String(nombre))) return *f;
    return d.fieldByName(QLatin1String(otro));
}

// A list to look at, nothing stored from it: each text as much as its column shows.
void Cortado(db::Field &destino, const db::Field &origen) {
    // A null stays a null in the list instead of turning into an empty text.
    if (origen.isNull()) {
        destino.clear();
        return;
    }
    const QString texto = origen.asString();
    // A size of 0 means no limit. With size 35, a name of 50 characters keeps its first 35 and one
    // of 20 is copied whole.
    destino.setAsString(destino.size() > 0 ? texto.left(destino.size()) : texto);
}

}  // namespace

TFormIncongruenciasCancelacion::TFormIncongruenciasCancelacion(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormIncongruenciasCancelacion"));
    setWindowTitle(QStringLiteral("Incongruencias Cancelación"));
    // This comes before ConstruirRejilla, which binds the grid to the data source whose dataset is
    // set here. The connection below likewise needs the BotonSalir that ConstruirCabecera makes.
    DefinirLista();
    auto *raiz = new QVBoxLayout(this);
    ConstruirCabecera(raiz);
    ConstruirRejilla(raiz);
    connect(BotonSalir, &QPushButton::clicked, this,
            [this] { EjecutarConErrorGeneral([this] { BotonSalirClick(); }); });
}

// The memory list the search fills: one row a contract, its two periods side by side.
void TFormIncongruenciasCancelacion::DefinirLista() {
    db::MemoryDataSet &rx = rxIncongruenciasCancelacion;
    rx.setName(QStringLiteral("rxIncongruenciasCancelacion"));
    struct Def {
        const char *nombre;
        db::FieldType tipo;
        int tamano;
    };
    // The sizes of the three text columns are also the lengths at which Cortado cuts in FormShow,
    // so widening a column here lets more text through. The date and the two years carry 0.
    for (const Def &d :
         {Def{"CodContrato", db::FieldType::String, 30}, Def{"NombreContrato", db::FieldType::String, 35},
          Def{"Cliente", db::FieldType::String, 35}, Def{"FechaCancelacion", db::FieldType::DateTime, 0},
          Def{"PeriodoCancelacion", db::FieldType::Integer, 0},
          Def{"PeriodoMaximoGenerado", db::FieldType::Integer, 0}}) {
        // The definition and the field take the same name, type and size from one table row, so
        // the two cannot drift apart. FormShow finds the fields by these names, and so do the
        // grid's columns.
        rx.addFieldDef(QLatin1String(d.nombre), d.tipo, d.tamano);
        rx.addField(QLatin1String(d.nombre), d.tipo, db::FieldKind::Data, d.tamano);
    }
    rx.fieldByName(QStringLiteral("FechaCancelacion")).setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    for (const char *centrado : {"CodContrato", "FechaCancelacion", "PeriodoCancelacion", "PeriodoMaximoGenerado"})
        rx.fieldByName(QLatin1String(centrado)).setAlignment(Qt::AlignCenter);
    dsIncongruenciasCancelacion.setDataSet(&rxIncongruenciasCancelacion);
}

// The title, "Salir" and what the list is for.
void TFormIncongruenciasCancelacion::ConstruirCabecera(QVBoxLayout *raiz) {
    auto *cabecera = new QHBoxLayout;
    cabecera->addWidget(TituloNegrita(QStringLiteral(" Incongruencias Cancelación"), 14, this));
    cabecera->addStretch();
    BotonSalir = new QPushButton(QStringLiteral("Salir"), this);
    BotonSalir->setObjectName(QStringLiteral("BotonSalir"));
    BotonSalir->setToolTip(QStringLiteral("Cerrar Consulta"));
    cabecera->addWidget(BotonSalir);
    raiz->addLayout(cabecera);

    MemoExplicacion = new QPlainTextEdit(this);
    MemoExplicacion->setObjectName(QStringLiteral("MemoExplicacion"));
    MemoExplicacion->setReadOnly(true);
    MemoExplicacion->setPlainText(
        QStringList{QStringLiteral("La búsqueda de incongruencias en la cancelación te permite encontrar contratos "
                                   "que están "),
                    QStringLiteral("cancelados pero que tienen periodos posteriores ya generados."), QString(),
                    QStringLiteral("* Esta búsqueda es simplemente visual, si se determina que hay que eliminar "
                                   "dicho periodo "),
                    QStringLiteral("habría que hacerlo desde el Mantenimiento de Contratos.")}
            .join('\n'));
    MemoExplicacion->setMaximumHeight(110);
    raiz->addWidget(MemoExplicacion);
}

// The list, with the periods in bold and the last one generated in red.
void TFormIncongruenciasCancelacion::ConstruirRejilla(QVBoxLayout *raiz) {
    qvDBGridIncongruencias = new TqvDBGrid(this);
    qvDBGridIncongruencias->setObjectName(QStringLiteral("qvDBGridIncongruencias"));
    qvDBGridIncongruencias->gridReadOnly = true;
    qvDBGridIncongruencias->setDataSource(&dsIncongruenciasCancelacion);
    const auto col = [](const char *campo, const char *titulo, int ancho) {
        return ColumnaSoloLectura(campo, ancho, titulo);
    };
    qvDBGridIncongruencias->setColumns({col("CodContrato", "CODIGO", 12), col("NombreContrato", "CONTRATO", 35),
                                        col("Cliente", "CLIENTE", 35), col("FechaCancelacion", "CANCELACION", 18),
                                        col("PeriodoCancelacion", "AÑO CANCELACION", 19),
                                        col("PeriodoMaximoGenerado", "AÑO MAXIMO GENERADO", 23)});
    // Cells are recognised by field name, not by position, so the columns can be reordered without
    // touching this. A cell may come without a field, hence the null test before the name is read.
    // PeriodoMaximoGenerado meets both conditions and gets the bold and the colour.
    qvDBGridIncongruencias->onCalcCellColors = [](ui::DBGrid &, db::Field *campo, int, bool, ui::CellStyle &estilo) {
        if (!campo) return;
        const QString &n = campo->fieldName();
        if (n == QLatin1String("PeriodoCancelacion") || n == QLatin1String("PeriodoMaximoGenerado"))
            estilo.font.setBold(true);
        if (n == QLatin1String("PeriodoMaximoGenerado")) estilo.foreground = QColor(255, 0, 0);
    };
    raiz->addWidget(qvDBGridIncongruencias, 1);
    // The container centres the window at its own size: it takes the room its
    // grid's columns and its explanation need.
    const int columnas = qvDBGridIncongruencias->verticalHeader()->sizeHint().width() +
                         qvDBGridIncongruencias->horizontalHeader()->length() +
                         2 * qvDBGridIncongruencias->frameWidth() + 24;
    // This has to follow setColumns, since the header's length is the sum of the column widths.
    // The largest of the three widths wins: columns of 900 with margins of 9 on each side ask for
    // 918, while columns of 600 ask for 618 and give way to the minimum of 760. The height is
    // never below 460.
    resize(std::max(
               {columnas + raiz->contentsMargins().left() + raiz->contentsMargins().right(), sizeHint().width(), 760}),
           std::max(sizeHint().height(), 460));
}

// The data source and the memory list are members, destroyed before the QWidget base deletes its
// child widgets. The grid is such a child, so it lets go of the data source while that still
// exists.
TFormIncongruenciasCancelacion::~TFormIncongruenciasCancelacion() { qvDBGridIncongruencias->setDataSource(nullptr); }

void TFormIncongruenciasCancelacion::showEvent(QShowEvent *e) {
    // The base class handles the event first; the list is then filled inside
    // EjecutarConErrorGeneral, as the click on BotonSalir is handled.
    QWidget::showEvent(e);
    EjecutarConErrorGeneral([this] { FormShow(); });
}

void TFormIncongruenciasCancelacion::FormShow() {
    db::DataSet &rx = rxIncongruenciasCancelacion;
    rx.close();
    rx.open();
    db::DataSet &q = DatosComunes->qIncongruenciasCancelacion;
    if (!q.active()) q.open();
    while (!q.eof()) {
        // Each query row becomes one appended row, which is posted before the query moves on.
        rx.append();
        Cortado(rx.fieldByName(QStringLiteral("CodContrato")), Campo(q, "CODIGOCONTRATO", "CODIGO"));
        Cortado(rx.fieldByName(QStringLiteral("NombreContrato")), Campo(q, "NOMBRECONTRATO", "NOMBRE"));
        Cortado(rx.fieldByName(QStringLiteral("Cliente")), q.fieldByName(QStringLiteral("NOMBRECLIENTE")));
        rx.fieldByName(QStringLiteral("FechaCancelacion"))
            .setValue(q.fieldByName(QStringLiteral("FECHACANCELACION")).value());
        rx.fieldByName(QStringLiteral("PeriodoCancelacion"))
            .setValue(q.fieldByName(QStringLiteral("ANIOCANCELACION")).value());
        // This year is not a column of the query: it is asked for once per row, by the contract's
        // IDCONTRATOSCABECERA. A contract cancelled in 2021 with periods generated up to 2023
        // shows 2021 beside 2023.
        rx.fieldByName(QStringLiteral("PeriodoMaximoGenerado"))
            .setValue(DatosComunes->UltimoAnioContrato(q.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value()));
        rx.post();
        q.next();
    }
    // After the loop the list stands on the last row appended; this takes the grid back to the
    // top.
    rx.first();
}

void TFormIncongruenciasCancelacion::BotonSalirClick() { VolverFormularioAnterior(this); }

void RegistrarIncongruenciasCancelacion() {
    // Only a factory is registered, so no window is built at this point. Each call of it makes a
    // new window, owned by padre through Qt's parent and child rule.
    RegistroVentanas::instancia().Registrar(clases::IncongruenciasCancelacion,
                                            [](QWidget *padre) { return new TFormIncongruenciasCancelacion(padre); });
}
