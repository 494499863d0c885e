// The selection of the concept analysis: which rows of the fact table it shows,
// by ranges and texts, and an optional reload of the fact table first. The
// statement is built from the choice with every typed value bound.
#pragma once

#include "analitica/SeleccionAnalitica.h"

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
class TqvButton;
class TqvIBQuery;

namespace analitica {

using TFiltroConceptos = TFiltroSeleccion;
// The 23 filters with a "Todos" box, in the dialog's order (Estado apart).
const std::vector<TFiltroConceptos> &FiltrosConceptos();

// What the dialog holds: two texts per range and one per contains filter (44),
// a "Todos" per filter (23), and the state filter.
struct TSeleccionConceptos {
    QStringList Textos;
    QList<bool> Todos;
    bool EstadoTodos = false;
    bool SoloCancelados = false;
    // The design state: every "Todos" ticked, "Activos".
    static TSeleccionConceptos Inicial();
};

// The analysis statement of a choice and its parameters (name, value), the
// company's included. Raises std::invalid_argument, with a Spanish message, for
// a period bound that is not a year.
QString SqlAnaliticaConceptos(const TSeleccionConceptos &s, int Empresa, QList<QPair<QString, QVariant>> &Parametros);
// The period years of a choice (1980 to 2050 with "Todos"); raises as above.
void AniosRecarga(const TSeleccionConceptos &s, int &Desde, int &Hasta);
// Postal code bounds: "Hasta" padded with 9 to ten characters; "Desde" kept as typed,
// so a full code as both bounds still finds itself.
QString CodPostalHasta(const QString &t);

class TFormSeleccionDatos_AnaliticaContratos_Conceptos : public TDialogoSeleccion {
    Q_OBJECT
public:
    explicit TFormSeleccionDatos_AnaliticaContratos_Conceptos(int Empresa, QWidget *parent = nullptr);

    // The controls as a choice, and back.
    TSeleccionConceptos Seleccion() const;
    void PonerSeleccion(const TSeleccionConceptos &s);

    // Optional reload and the statement read, both on the worker (the wait panel
    // live meanwhile), then the dialog closed; an error leaves it open, closing
    // it cancels them.
    void AplicarSeleccion();
    // The statement of the choice set on the analysis query, and its parameters.
    QString CambiarSql(QList<QPair<QString, QVariant>> &Parametros);
    // Given the rows read (the window loads its grid with them); an error there keeps the dialog open too.
    TAlCargarHechos AlCargarHechos;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvButton *BotonConfirmar;
    QCheckBox *CheckBoxActualizarDatosTablaIntermedia;
    QCheckBox *CheckBoxCanceladoTodos;
    QRadioButton *RadioButtonSoloCancelados, *RadioButtonNoCancelados;

public:
    using Fila = TFilaSeleccion;
    QList<Fila> Filas;

private:
    void RotuloRecarga();
    int empresa_;
};

}  // namespace analitica
