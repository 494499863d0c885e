/*
 * Builds the window that lists the contracts having a period in one year, writes its query, and
 * registers the factories of the six query windows. The constructor lays out the year box, the
 * columns and the filter groups, then connects the box and sets the current year, so that each new
 * year text runs the selection. ConstruirSQL reads the same box and groups, so they have to exist
 * before the first selection.
 */
#include "modulo/consultas/ConsultasVentanas.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"

#include <QDate>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

// DatosComunes has to exist before this window, since the initializer list asks it for the query.
TFormConsultasVencimientosPlanning::TFormConsultasVencimientosPlanning(QWidget *parent)
    : TFormConsultaContratos(parent, QStringLiteral("TFormConsultasVencimientosPlanning"),
                             QStringLiteral("Consultas Planning Anual"), QStringLiteral("Consulta Planning Anual"),
                             DatosComunes->ConsultaVentana(TVentanaConsulta::VencimientosPlanning),
                             QStringLiteral("consultadevencimientos.htm"), false) {
    AgregarABarra(new QLabel(QStringLiteral("Año:"), PanelSuperiorConsulta));
    RxSpinAnioActual = new QSpinBox(PanelSuperiorConsulta);
    RxSpinAnioActual->setObjectName(QStringLiteral("RxSpinAnioActual"));
    // A spin box starts with the range 0 to 99, which would cut a year such as 2024 to 99.
    RxSpinAnioActual->setRange(-999999, 999999);
    RxSpinAnioActual->setAlignment(Qt::AlignCenter);
    QFont f = RxSpinAnioActual->font();
    f.setBold(true);
    RxSpinAnioActual->setFont(f);
    RxSpinAnioActual->setStyleSheet(QStringLiteral("color: blue;"));
    RxSpinAnioActual->setMinimumWidth(80);
    AgregarABarra(RxSpinAnioActual);

    // NOMBRETIPOCONTRATO relies on the alias NombreTipoContrato that ConstruirSQL gives the type's
    // name. ANIO is selected there too but has no column here.
    Columnas({ColumnaConsulta("CODIGOTIPOCONTRATO", 10, "Cod Tipo"),
              ColumnaConsulta("NOMBRETIPOCONTRATO", 35, "Tipo Contrato"), ColumnaConsulta("CODIGO", 10, "Cod Cont"),
              ColumnaConsulta("NOMBRE", 30, "Contrato"), ColumnaConsulta("CODIGOCLIENTE", 7, "Cod Cliente"),
              ColumnaConsulta("NOMBRECLIENTE", 30, "Nombre Cliente"), ColumnaConsulta("NIFCLIENTES", 12, "DNI Cliente"),
              ColumnaConsulta("CANCELADO", 7, "Cancelado")});

    QWidget *sel = AgregarPestana(QStringLiteral("TabSheetSeleccionar"), QStringLiteral("Seleccionar"));
    GrupoOrdenNombreCodigo(sel, RadioButtonOrdenarNombre, RadioButtonOrdenarCodigo);
    GruposContrato(sel, TBusquedaConsulta::ClientesPorCodigo);

    // Every change of the year's text runs the selection; the window opens on the current year.
    // The spin box signals the numbers it takes, its editor every other text (an
    // empty one included); each text runs the selection once.
    auto alCambiar = [this] {
        // A typed 2024 may arrive through both signals; the second finds its text already stored
        // and returns. FAnioSeleccionado starts without a value, so the first text is never taken
        // for a repeat, even an empty one.
        const QString texto = RxSpinAnioActual->cleanText();
        if (FAnioSeleccionado && *FAnioSeleccionado == texto) return;
        FAnioSeleccionado = texto;
        ui::guard([this] { SpeedButtonSeleccionConsultaClick(); });
    };
    connect(RxSpinAnioActual, &QSpinBox::textChanged, this, alCambiar);
    connect(RxSpinAnioActual->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, alCambiar);
    // The connections have to be in place by now, because this change of value is what runs the
    // first selection.
    RxSpinAnioActual->setValue(QDate::currentDate().year());
}

// The conditions start with AND, so they have to follow the WHERE line. The LEFT OUTER JOIN keeps
// contracts without a period, but the year condition drops them again, since NULL equals no year;
// a contract with two CONTRATOSFICHA rows of that year is listed twice.
void TFormConsultasVencimientosPlanning::ConstruirSQL(TConstructorSQL &B) {
    B.Linea(QStringLiteral("SELECT"));
    ColumnasContratoCliente(B);
    B.Lineas({"  CONTRATOSTIPOS.NOMBRE as NombreTipoContrato,CONTRATOSFICHA.ANIO", "FROM CONTRATOSCABECERA",
              "LEFT OUTER JOIN CONTRATOSFICHA",
              "  ON (CONTRATOSFICHA.IDCONTRATOSCABECERA = CONTRATOSCABECERA.IDCONTRATOSCABECERA)",
              "INNER JOIN CLIENTES ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)",
              "INNER JOIN CONTRATOSTIPOS ON", " (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)",
              "WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)AND (CONTRATOSCABECERA.BORRADO = 0)"});
    CondicionesContrato(B, TCancelacionDe::Contrato, true);
    // A text that is not a number is year 0, which selects nothing; so is a year
    // that the period column cannot hold, which is refused as a field in error.
    bool ok = false;
    int anio = RxSpinAnioActual->cleanText().trimmed().toInt(&ok);
    // Only a number is checked against the column: with an empty text ok is false, no message
    // appears and 0 is bound.
    if (ok && !CabeEnColumna(QStringLiteral("CONTRATOSFICHA.ANIO"), anio)) {
        MostrarDialogo(QStringLiteral("Campo Erroneo"), QStringLiteral("El campo Año es incorrecto"), 4, 1);
        anio = 0;
    }
    B.Condicion(QStringLiteral("AND(CONTRATOSFICHA.ANIO = :PARANIO)"), QStringLiteral("PARANIO"), ok ? anio : 0);
    B.Linea(OrdenCliente(RadioButtonOrdenarNombre, QStringLiteral("CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO")));
}

// Each entry ties a class key to a lambda that captures nothing and creates a new window on every
// call, under the parent it is given.
void RegistrarConsultas() {
    RegistroVentanas &r = RegistroVentanas::instancia();
    r.Registrar(clases::ConsultasVencimientosClientes,
                [](QWidget *padre) { return new TFormConsultasVencimientosClientes(padre); });
    r.Registrar(clases::ConsultasClientesVencimientos,
                [](QWidget *padre) { return new TFormConsultasClientesVencimientos(padre); });
    r.Registrar(clases::ConsultasClientesGeneral,
                [](QWidget *padre) { return new TFormConsultasClientesGeneral(padre); });
    r.Registrar(clases::ConsultasClientesConceptos,
                [](QWidget *padre) { return new TFormConsultasClientesConceptos(padre); });
    r.Registrar(clases::ConsultasConceptosClientes,
                [](QWidget *padre) { return new TFormConsultasConceptosClientes(padre); });
    r.Registrar(clases::ConsultasVencimientosPlanning,
                [](QWidget *padre) { return new TFormConsultasVencimientosPlanning(padre); });
}
