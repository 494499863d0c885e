// The selection of the customer analysis: which concept lines of the company's
// contracts it shows, by ranges, by the state of the period and by the month or
// the days of the contract's cancellation and signature. The statement is built
// from the choice with every typed value bound.
#pragma once

#include "analitica/SeleccionAnalitica.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <vector>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class TqvButton;
class TqvRadioGroup;

namespace analitica {

// The ten ranges of the dialog, in its order.
const std::vector<TFiltroSeleccion> &FiltrosClientes();

// A date option of the contract: everything, months of the period's years, or days.
struct TOpcionFechaClientes {
    enum Modo { Todo = 0, Mes = 1, Fechas = 2 };
    int Opcion = Todo;
    int MesDesde = 0, MesHasta = 0;  // 1 January .. 12; 0 none chosen
    QDate Desde, Hasta;
};

struct TSeleccionClientes {
    QStringList Textos;  // Desde and Hasta of every range
    QList<bool> Todos;   // one per range
    bool EstadoTodos = false;
    bool SoloCancelados = false;
    TOpcionFechaClientes Cancelacion, Firma;
    // Every range open, "Activos", both date options at "Todo".
    static TSeleccionClientes Inicial();
    // The Desde and Hasta of a range by its name.
    void PonerRango(const QString &Nombre, const QString &Desde, const QString &Hasta);
};

// The analysis statement of a choice and its parameters (name, value), the
// company's included. Raises std::invalid_argument with a Spanish message for a
// period that is not a pair of years in order, or for a date option whose
// bounds are missing or reversed.
QString SqlAnaliticaClientes(const TSeleccionClientes &s, int Empresa, QList<QPair<QString, QVariant>> &Parametros);

class TFormSeleccionDatos_AnaliticaContratosMtoClientes : public TDialogoSeleccion {
    Q_OBJECT
public:
    explicit TFormSeleccionDatos_AnaliticaContratosMtoClientes(int Empresa, QWidget *parent = nullptr);
    ~TFormSeleccionDatos_AnaliticaContratosMtoClientes() override;

    TSeleccionClientes Seleccion() const;

    // The statement read on the worker (the wait panel live meanwhile), the window
    // refreshed, the dialog closed; an error leaves it open, closing it cancels the read.
    void AplicarSeleccion();
    // The statement of qAnaliticaContratos rebuilt from the controls, and its parameters.
    QString CambiarSql(QList<QPair<QString, QVariant>> &Parametros);
    // Given the rows read (the window loads its grid and runs its steps).
    TAlCargarHechos AlCargarHechos;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvButton *BotonConfirmar;
    QCheckBox *CheckBoxCanceladoTodos;
    QRadioButton *RadioButtonNoCancelados, *RadioButtonSoloCancelados;

public:
    struct OpcionFecha {
        TqvRadioGroup *Grupo = nullptr;
        QComboBox *MesDesde = nullptr, *MesHasta = nullptr;
        QDateEdit *Desde = nullptr, *Hasta = nullptr;
        QList<QWidget *> Rotulos;  // captions of the months (0, 1) and of the dates (2, 3)
    };
    OpcionFecha FechasCancelacion, FechasFirma;

    QList<TFilaSeleccion> Filas;

private:
    void CrearOpcionFecha(OpcionFecha &o, QGridLayout *periodo, const QString &Raiz, const QString &Titulo);
    void CambiarOpcionFecha(OpcionFecha &o);
    static TOpcionFechaClientes LeerOpcion(const OpcionFecha &o);
    int empresa_;
};

extern TFormSeleccionDatos_AnaliticaContratosMtoClientes *FormSeleccionDatos_AnaliticaContratosMtoClientes;

}  // namespace analitica
