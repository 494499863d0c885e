/*
 * Runs the tab that lists the shipping addresses of the contracts in a date window. The
 * constructor builds the controls, binds the two dates and the grid, and only then connects the
 * handlers. Showing the tab runs the list query with the two dates. From then on a date change
 * runs it again, a title click sorts it and "Buscar" moves it to a chosen address. The rows live
 * in the shared data module, so the grid, the navigator and the handlers work on one current
 * record. The painting marks each row against the dates on screen, and a double click carries the
 * row's keys to the contract's own tab.
 */
#include "modulo/contratos/ContratosListaEnvios.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBGrid.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Dereferences the global pointer without a test, so the data module must exist before a handler
// runs. EnlazarDatos, which can run without it, tests DatosComunes first.
TDatosComunes &D() { return *DatosComunes; }

// A null value becomes an invalid QDate. Qt orders that before every valid date, which is why
// MarcaDireccionEnvio tests isValid() before it compares.
QDate Dia(const QVariant &v) { return v.isNull() ? QDate() : v.toDateTime().date(); }

// The query parameters take a date with time; midnight keeps the hour of the day out of the
// comparison.
QDateTime Medianoche(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

// Shared by the legend labels and the grid's painting, so a colour changed here changes in both.
const QColor kFondoCancelado(255, 196, 196);
const QColor kFondoVacaciones(192, 220, 192);

// The list's columns: field, width, title.
QStringList ColumnasConsulta() {
    // The titles are read as UTF-8 because some have accents; the field names and widths are plain
    // Latin-1.
    const char *const columnas[][3] = {{"PERIODO", "7", "Periodo"},
                                       {"CODIGOFORMADISTRIBUCION", "6", "Cod Distri"},
                                       {"ORDEN", "5", "Orden"},
                                       {"NOMBREDIRECCION", "30", "Nombre Direccion"},
                                       {"NIFDIRECCION", "12", "Nif Direcc"},
                                       {"PERSONACONTACTO", "25", "Persona Contacto"},
                                       {"DIRECCIONNORMAL", "30", "Direccion"},
                                       {"LOCALIDADNORMAL", "20", "Localidad"},
                                       {"PROVINCIANORMAL", "15", "Provincia"},
                                       {"PAISNORMAL", "10", "Pais"},
                                       {"TELEFONONORMAL", "12", "Teléfono"},
                                       {"CODIGOPOSTALNORMAL", "7", "C.P"},
                                       {"EMAILNORMAL", "25", "Email"},
                                       {"CODIGOCLIENTE", "8", "Cod. Cliente"},
                                       {"NOMBRECLIENTE", "30", "Cliente"},
                                       {"APLICARVACACIONESSN", "9", "Vacaciones"},
                                       {"FECHAINICIOVACACIONES", "10", "Inicio Vacaciones"},
                                       {"FECHAFINVACACIONES", "10", "Fin Vacaciones"},
                                       {"DIRECCIONVACACIONES", "30", "Direccion Vacaciones"},
                                       {"LOCALIDADVACACIONES", "20", "Localidad Vacaciones"},
                                       {"CODIGOPOSTALVACACIONES", "7", "C.P Vacaciones"},
                                       {"PROVINCIAVACACIONES", "15", "Provincia Vacaciones"},
                                       {"PAISVACACIONES", "10", "Pais Vacaciones"},
                                       {"TELEFONOVACACIONES", "12", "Telefono Vacaciones"},
                                       {"OBSERVACIONESVACACIONES", "30", "Observaciones Vacaciones"},
                                       {"OBSERVACIONES", "30", "Observaciones"},
                                       {"FECHAALTA", "18", "Fecha Alta"},
                                       {"USUARIOALTA", "10", "Usuario Alta"},
                                       {"FECHAMODIFICACION", "18", "Fecha Modificación"},
                                       {"USUARIOMODIFICACION", "10", "Usuario Modificación"},
                                       {"FECHAFIRMA", "10", "Fecha Firma"},
                                       {"FECHACANCELACION", "10", "Fecha Cancelación"},
                                       {"INICIOPERIODO", "10", "Inicio Periodo"},
                                       {"FINPERIODO", "10", "Fin Periodo"},
                                       {"CODIGOCONTRATO", "10", "Cod Contrato"},
                                       {"NOMBRECONTRATO", "30", "Noimbre Contrato"},
                                       {"EMAILVACACIONES", "25", "Email Vacaciones"},
                                       {"CODIGOFORMADISTRIBUCION", "6", "Cod Env"}};
    QStringList lineas;
    // Each entry becomes one tab-separated line: the first gives PERIODO, 7, Periodo and T.
    for (const auto &c : columnas)
        lineas
            << QStringLiteral("%1\t%2\t%3\tT").arg(QLatin1String(c[0]), QLatin1String(c[1]), QString::fromUtf8(c[2]));
    // This drops whatever entry stands last in the table, so a new column has to go before "Cod
    // Env" or it would be the one lost.
    lineas.removeLast();  // one column per field: "Cod Env" is "Cod Distri" again
    return lineas;
}

// The addresses of the company's contracts not deleted whose period meets the date window.
TqvDBEditLookup *BusquedaEnvios(QWidget *Padre) {
    // The query's period test allows one day after the end of the period: with Desde on 1 March, a
    // period that ended on 28 February still enters (28 February + 1 = 1 March) in a common year,
    // and one that ended on the 27th does not. IDENVIOS is selected but is not among the displayed
    // columns; it is there for qvDBEditLookupBuscarEnvioConfirmarCambios, which finds the chosen
    // address in the list by it.
    return CrearBusqueda(
        Padre, QStringLiteral("qvDBEditLookupBuscarEnvio"),
        {QStringLiteral("SELECT E.NIFDIRECCION,"),
         QStringLiteral("E.NOMBREDIRECCION, E.CODIGOPOSTALNORMAL, E.DIRECCIONNORMAL, E.LOCALIDADNORMAL, "
                        "E.PROVINCIANORMAL, E.TELEFONONORMAL, E.PERSONACONTACTO, C.FECHAFIRMA, C.FECHACANCELACION, "
                        "E.IDENVIOS"),
         QStringLiteral("FROM CONTRATOSENVIOS E"),
         QStringLiteral("INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA"),
         QStringLiteral("INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA"),
         QStringLiteral("INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS"),
         QStringLiteral(
             "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0 AND CAST(F.FECHAINICIO AS DATE) <= :PARFECHAHASTA "
             "AND :PARFECHADESDE <= CAST(F.FECHAFIN AS DATE) + 1"),
         QStringLiteral("ORDER BY E.NIFDIRECCION, E.NOMBREDIRECCION")},
        {QStringLiteral("NIFDIRECCION@12@Nif Direcc"), QStringLiteral("NOMBREDIRECCION@30@Nombre Direcc"),
         QStringLiteral("CODIGOPOSTALNORMAL@7@C.P Direcc"), QStringLiteral("DIRECCIONNORMAL@30@Dirección"),
         QStringLiteral("LOCALIDADNORMAL@20@Localidad"), QStringLiteral("PROVINCIANORMAL@15@Provincia"),
         QStringLiteral("TELEFONONORMAL@12@Telefono Direcc"), QStringLiteral("PERSONACONTACTO@25@Contacto"),
         QStringLiteral("FECHAFIRMA@10@Fecha Firma"), QStringLiteral("FECHACANCELACION@10@Fecha Cancel")},
        QStringLiteral("Buscar Dirección de Distribución"), {}, true);
}

}  // namespace

// Tests the cancellation first, so a cancelled contract never shows as on vacation. The examples
// inside use a window from 1 March to 1 April, where Hasta itself is outside.
TMarcaEnvio MarcaDireccionEnvio(const QVariant &FechaCancelacion, const QVariant &AplicarVacacionesSN,
                                const QVariant &InicioVacaciones, const QVariant &FinVacaciones, const QDate &Desde,
                                const QDate &Hasta) {
    const QDate cancelacion = Dia(FechaCancelacion);
    // Strictly earlier: a cancellation on 31 March marks the row, one on 1 April does not.
    if (cancelacion.isValid() && cancelacion < Hasta) return TMarcaEnvio::Cancelado;
    if (AplicarVacacionesSN.isNull() || AplicarVacacionesSN.toInt() != 1) return TMarcaEnvio::Ninguna;
    const QDate s = Dia(InicioVacaciones), e = Dia(FinVacaciones);
    // A vacation that starts on 31 March counts, one that starts on 1 April does not. The end date
    // is not needed here.
    const bool empieza = s.isValid() && s >= Desde && s < Hasta;
    // The end may fall one day before the window: 28 February counts when Desde is 1 March of a
    // common year, the 27th does not. An end on 1 April fails this test and depends on the other
    // two.
    const bool acaba = e.isValid() && e >= Desde.addDays(-1) && e < Hasta;
    // Covers the vacation that neither starts nor ends inside, such as 15 February to 20 April.
    // Both dates are needed.
    const bool abarca = s.isValid() && e.isValid() && s <= Desde && e >= Hasta.addDays(-1);
    return (empieza || acaba || abarca) ? TMarcaEnvio::Vacaciones : TMarcaEnvio::Ninguna;
}

// The order matters: the bindings and connections use the controls that the first three calls
// create, and the dates are set before their handlers are connected. The widgets have this tab as
// parent or ancestor, so Qt deletes them with it.
TPestanaEnvios::TPestanaEnvios(TFormMantenimientoContratos &Ventana, QWidget *Padre) : QWidget(Padre), v_(Ventana) {
    setObjectName(QStringLiteral("TabSheetEnvios"));
    auto *raiz = new QVBoxLayout(this);
    ConstruirCabecera(raiz);
    ConstruirRejilla(raiz);
    ConstruirBuscarEnvio();
    EnlazarDatos();
    ConectarRejilla();
    ConectarControles();
}

// ---------------------------------------------------------------- layout

// The title, the date window and the search on one line; the colour legend on
// a line of its own under it, so that the tab fits a small container beside
// the date window.
void TPestanaEnvios::ConstruirCabecera(QVBoxLayout *Raiz) {
    auto *cabecera = new QHBoxLayout;
    qvBotonAyudaEnvios = BotonAyudaPequeno(this, QStringLiteral("qvBotonAyudaEnvios"));
    cabecera->addWidget(qvBotonAyudaEnvios);
    auto *titulo = new QLabel(QStringLiteral("Direcc. Envio Distribución"), this);
    titulo->setObjectName(QStringLiteral("LabelTituloEnvios"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11pt;"));
    cabecera->addWidget(titulo);
    // Made here but placed below the header line. The layout has no owner until Raiz->addLayout
    // takes it, so there must be no early return in between.
    QHBoxLayout *leyendas = ConstruirLeyendas();
    cabecera->addStretch();
    ConstruirFechaConsulta(cabecera);
    BotonBuscarConsulta = new QPushButton(QStringLiteral("  Buscar"), this);
    BotonBuscarConsulta->setObjectName(QStringLiteral("BotonBuscarConsulta"));
    BotonBuscarConsulta->setToolTip(QStringLiteral("Buscar Cliente de Envio"));
    cabecera->addWidget(BotonBuscarConsulta);
    Raiz->addLayout(cabecera);
    // The stretch takes the spare width and keeps the labels at the left.
    leyendas->addStretch();
    Raiz->addLayout(leyendas);
}

// The two marks' colours, as the grid paints them.
QHBoxLayout *TPestanaEnvios::ConstruirLeyendas() {
    auto *leyendas = new QHBoxLayout;
    // Makes one label and adds it to the row. The colour goes into the style sheet as text:
    // kFondoVacaciones (192, 220, 192) becomes #c0dcc0.
    auto leyenda = [&](const char *nombre, const char *texto, const QColor &fondo, const QString &pista) {
        auto *l = new QLabel(QString::fromUtf8(texto), this);
        l->setObjectName(QLatin1String(nombre));
        l->setAutoFillBackground(true);
        l->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray; padding: 2px 8px;").arg(fondo.name()));
        l->setToolTip(pista);
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        leyendas->addWidget(l, 0, Qt::AlignVCenter);
    };
    leyenda("LabelVacaciones", "   VACACIONES", kFondoVacaciones,
            QStringLiteral("Clientes de envio que en el periodo de seleccion estan de vacaciones"));
    leyenda("LabelCancelacion", "  CANCELACIÓN", kFondoCancelado,
            QStringLiteral("Contratos cuya fecha de cancelación es anterior a la fecha \"Hasta\""));
    return leyendas;
}

// " Fecha Consulta": Desde and Hasta.
void TPestanaEnvios::ConstruirFechaConsulta(QHBoxLayout *Cabecera) {
    auto *grupo = new QGroupBox(QStringLiteral(" Fecha Consulta"), this);
    auto *lg = new QHBoxLayout(grupo);
    // Takes the member pointer by reference, so that the call also fills in the field the handlers
    // read later.
    auto fecha = [&](QDateEdit *&p, const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), grupo);
        p = new ui::DateEdit(grupo);
        p->setObjectName(QLatin1String(nombre));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->setCalendarPopup(true);
        l->setBuddy(p);
        lg->addWidget(l);
        lg->addWidget(p);
    };
    fecha(DateTimePickerFechaConsultaDesde, "DateTimePickerFechaConsultaDesde", "Desde");
    fecha(DateTimePickerFechaConsultaHasta, "DateTimePickerFechaConsultaHasta", "Hasta");
    Cabecera->addWidget(grupo);
}

// The grid is the only item of the layout with a stretch factor, so it takes the height that the
// two lines above leave free.
void TPestanaEnvios::ConstruirRejilla(QVBoxLayout *Raiz) {
    qvDBGridConsulta = new TqvDBGrid(this);
    qvDBGridConsulta->setObjectName(QStringLiteral("qvDBGridConsulta"));
    qvDBGridConsulta->gridReadOnly = true;
    qvDBGridConsulta->titleButtons = true;
    ColumnasRejilla(qvDBGridConsulta, ColumnasConsulta());
    Raiz->addWidget(qvDBGridConsulta, 1);
}

// The hidden search of "Buscar".
void TPestanaEnvios::ConstruirBuscarEnvio() {
    // It stays hidden because only its search window is used; BotonBuscarConsultaClick opens that.
    qvDBEditLookupBuscarEnvio = BusquedaEnvios(this);
    qvDBEditLookupBuscarEnvio->hide();
}

// ---------------------------------------------------------------- bindings

// A month from today, and the list's rows; before the handlers, so that setting
// the dates opens nothing.
void TPestanaEnvios::EnlazarDatos() {
    // Takes the day from the data module when there is one, otherwise from this computer's clock.
    const QDate hoy = DatosComunes ? D().Hoy() : QDate::currentDate();
    DateTimePickerFechaConsultaDesde->setDate(hoy);
    // addMonths stays within the month it reaches: 31 January gives the last day of February.
    DateTimePickerFechaConsultaHasta->setDate(hoy.addMonths(1));
    // Without the data module the grid stays unbound and the tab can still be built.
    if (DatosComunes) qvDBGridConsulta->setDataSource(&D().dsListaEnvios);
}

// ---------------------------------------------------------------- handlers' connections

void TPestanaEnvios::ConectarRejilla() {
    // A callback member and not a signal, so it is assigned; the grid passes the style by
    // reference for the handler to change.
    qvDBGridConsulta->onCalcCellColors = [this](ui::DBGrid &g, db::Field *f, int fila, bool r, ui::CellStyle &e) {
        qvDBGridConsultaCalcCellColors(g, f, fila, r, e);
    };
    connect(qvDBGridConsulta, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guard([&] { qvDBGridConsultaDblClick(); }); });
    connect(qvDBGridConsulta, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &c) { ui::guard([&] { qvDBGridConsultaTitleButtonClick(c); }); });
}

// The dates, "Buscar" and its search, and the help.
void TPestanaEnvios::ConectarControles() {
    // Both dates share one handler, although its name mentions only Desde. Setting both from code
    // after this point runs it twice.
    for (QDateEdit *p : {DateTimePickerFechaConsultaDesde, DateTimePickerFechaConsultaHasta})
        connect(p, &QDateEdit::dateChanged, this,
                [this](QDate) { ui::guard([&] { DateTimePickerFechaConsultaDesdeChange(); }); });
    connect(BotonBuscarConsulta, &QPushButton::clicked, this,
            [this] { ui::guard([&] { BotonBuscarConsultaClick(); }); });
    connect(qvBotonAyudaEnvios, &QToolButton::clicked, this,
            [this] { ui::guard([&] { v_.qvBotonAyudaFichaClick(); }); });
    qvDBEditLookupBuscarEnvio->OnConfirmarCambios = [this](QObject *) { qvDBEditLookupBuscarEnvioConfirmarCambios(); };
}

// The data source belongs to the data module and not to this tab, so the grid lets go of it before
// the grid is destroyed.
TPestanaEnvios::~TPestanaEnvios() { qvDBGridConsulta->setDataSource(nullptr); }

// Runs the list again from the start with the dates now on screen. It does not remember the
// current address; a caller that wants to keep it has to locate it afterwards.
void TPestanaEnvios::AbrirLista() {
    TqvIBQuery &q = D().qListaEnvios;
    // Closed first so that the open below runs the query with the new values.
    q.close();
    q.paramByName(QStringLiteral("PARFECHADESDE")).setValue(Medianoche(DateTimePickerFechaConsultaDesde->date()));
    q.paramByName(QStringLiteral("PARFECHAHASTA")).setValue(Medianoche(DateTimePickerFechaConsultaHasta->date()));
    // The server sorts every address of the window before the first row: with the
    // busy bar, in the background; the rows are then read as the grid shows them.
    v_.ConEspera([&] { q.open(); });
}

// Called when this tab is shown. The list opens first; then the window's navigator is pointed at
// it, so that its buttons move through these rows.
void TPestanaEnvios::PageControlChange() {
    AbrirLista();
    v_.PaginaActual = 3;
    v_.wwDBNavegador->setDataSource(&D().dsListaEnvios);
    v_.StaticTextLista->hide();
    // The grid takes the focus only if the window has its data pages and page 0 could be made
    // active.
    if (v_.PageControlDatos && v_.PageControlDatos->setActivePage(0)) {
        try {
            qvDBGridConsulta->setFocus();
        } catch (...) {
            // Only the focus: the list is open already.
        }
    }
}

void TPestanaEnvios::DateTimePickerFechaConsultaDesdeChange() {
    // Before the tab is first shown the list is closed, and a new date is just kept:
    // PageControlChange reads it when it opens the list.
    if (!D().qListaEnvios.active()) return;
    AbrirLista();
}

// Paints in layers: first the mark of the row, then the highlight over its background. The values
// come from the dataset's current record; fila only serves to recognise the grid's current row.
void TPestanaEnvios::qvDBGridConsultaCalcCellColors(ui::DBGrid &g, db::Field *, int fila, bool resaltado,
                                                    ui::CellStyle &e) {
    db::DataSet *d = g.dataSet();
    if (!d) return;
    const db::Field *id = d->findField(QStringLiteral("IDENVIOS"));
    // Without the focus, the current row is painted with its mark like the others.
    const bool actual = fila == g.currentRow() && g.hasFocus();
    // A null IDENVIOS means there is no address to mark, as in an empty list.
    if (id && !id->isNull() && !actual) {
        // A field missing from the query reads as null, which MarcaDireccionEnvio takes as no date
        // or as the switch off.
        auto v = [&](const char *n) {
            const db::Field *f = d->findField(QLatin1String(n));
            return f ? f->value() : QVariant();
        };
        switch (MarcaDireccionEnvio(v("FECHACANCELACION"), v("APLICARVACACIONESSN"), v("FECHAINICIOVACACIONES"),
                                    v("FECHAFINVACACIONES"), DateTimePickerFechaConsultaDesde->date(),
                                    DateTimePickerFechaConsultaHasta->date())) {
            case TMarcaEnvio::Cancelado:
                e.foreground = Qt::red;
                e.background = kFondoCancelado;
                break;
            case TMarcaEnvio::Vacaciones:
                e.foreground = QColor(0, 98, 0);
                e.background = kFondoVacaciones;
                break;
            case TMarcaEnvio::Ninguna:
                break;
        }
    }
    // Comes last so that it replaces the mark's background. The text colour is left alone: a
    // highlighted cancelled row that is not the focused current one keeps its red letters on blue.
    if (actual || resaltado) e.background = QColor(166, 202, 240);
}

// Goes down from contract to period to address, since each step depends on the record reached
// before. The three keys are copied first, before any dataset or page moves.
void TPestanaEnvios::qvDBGridConsultaDblClick() {
    TDatosComunes &d = D();
    db::DataSet &l = d.qListaEnvios;
    if (!l.active() || l.isEmpty()) return;
    const QVariant contrato = l.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value();
    const QVariant periodo = l.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    const QVariant envio = l.fieldByName(QStringLiteral("IDENVIOS")).value();
    try {
        // If the contract is not among those loaded, nothing has changed yet and the user stays on
        // this tab.
        if (!d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), contrato)) return;
        // Stays raised while the page and the period change, and has to be lowered on every way
        // out: after the inner try, and in the outer catch.
        d.CambiandoPeriodoSN = true;
        bool hallado = false;
        try {
            v_.PageControl->setActivePage(v_.TabSheetFicha);
            hallado = d.qListaAnios.locate(QStringLiteral("IDCONTRATOSFICHA"), periodo);
        } catch (...) {
            // A period that cannot be reached leaves the contract shown as it is.
        }
        d.CambiandoPeriodoSN = false;
        // Reached also when the inner try failed, since hallado is then still false.
        if (!hallado) return;
        // Opened again once the period has been located, so that its record is read for the new
        // position.
        d.tContratosFicha.close();
        d.tContratosFicha.open();
        v_.SeleccionarPestanaDatos(v_.TabSheetDirecciones);
        db::DataSet &e = d.tEnvios;
        // The addresses are read again only if they are closed or the current one belongs to
        // another period.
        if (!e.active() || e.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value() != periodo) {
            e.close();
            e.open();
        }
        if (!e.locate(QStringLiteral("IDENVIOS"), envio))
            MostrarDialogo(QStringLiteral("Posicionamiento Erroneo"),
                           QStringLiteral("No se localizó la dirección correcta"), 4, 1);
    } catch (...) {
        // The contract may be left halfway shown: the user learns why.
        d.CambiandoPeriodoSN = false;
        // Passed on to the ui::guard around the double click's connection.
        throw;
    }
}

// Sorts the list by the clicked column and returns to the address that was current.
void TPestanaEnvios::qvDBGridConsultaTitleButtonClick(const QString &Campo) {
    TqvIBQuery &q = D().qListaEnvios;
    const int columna = qvDBGridConsulta->columnOf(Campo);
    // A field that is not a column of the grid gives a negative index and leaves the current
    // column as it was.
    if (columna >= 0) qvDBGridConsulta->setCurrentColumn(columna);
    // Kept before sorting, because the sort can move the current record. It stays null when the
    // list is closed or empty, and then nothing is located afterwards.
    const QVariant envio = q.active() && !q.isEmpty() ? q.fieldByName(QStringLiteral("IDENVIOS")).value() : QVariant();
    v_.ConEspera([&] {
        OrdenarConsulta(true, TFormMantenimientoFacturacion::OrigenOrden(q.findField(Campo), &q), &q, 0, QString());
        if (!envio.isNull() && q.active()) q.locate(QStringLiteral("IDENVIOS"), envio);
    });
}

// Gives the search the same dates as the list. They are read at each click, so a changed date
// needs no other step here.
void TPestanaEnvios::BotonBuscarConsultaClick() {
    TqvDBEditLookup *b = qvDBEditLookupBuscarEnvio;
    // Removes the previous choice before a new search.
    b->clear();
    // Each parameter is set only if the search's query has it.
    if (db::Param *p = b->ParamByName(QStringLiteral("PARFECHADESDE")))
        p->setValue(Medianoche(DateTimePickerFechaConsultaDesde->date()));
    if (db::Param *p = b->ParamByName(QStringLiteral("PARFECHAHASTA")))
        p->setValue(Medianoche(DateTimePickerFechaConsultaHasta->date()));
    if (db::Param *p = b->ParamByName(QStringLiteral("EMPRESA"))) p->setAsInteger(EmpresaActiva);
    b->AbrirScan(0);
}

// Runs when the search is confirmed and moves the list, and with it the grid, to the chosen
// address. Nothing moves if no address was chosen or the list is closed.
void TPestanaEnvios::qvDBEditLookupBuscarEnvioConfirmarCambios() {
    const QVariant envio = ValorBusqueda(qvDBEditLookupBuscarEnvio, QStringLiteral("IDENVIOS"));
    TqvIBQuery &q = D().qListaEnvios;
    if (envio.isNull() || !q.active()) return;
    // An address that is not in the open list leaves the user on the first row.
    if (!q.locate(QStringLiteral("IDENVIOS"), envio)) q.first();
}
