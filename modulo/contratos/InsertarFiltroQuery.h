// TFormInsertarFiltro: names a filter being saved and chooses the columns shown and
// the ordering applied with it.
#pragma once

#include "modulo/contratos/SeleccionColumnas.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFormInsertarFiltro : public QDialog {
    Q_OBJECT
public:
    explicit TFormInsertarFiltro(QWidget *parent = nullptr);

    void PrepararDialogo(const QString &Titulos, const QString &Definiciones, const QString &Orden,
                         const QString &Columnas);

    QString TitulosColumnas, DefinicionesColumnas;
    QStringList ColumnasGuardadas, CamposGuardadosOrden;
    QStringList ColumnasDisponibles, ColumnasElegidas;
    QStringList CamposDisponiblesOrden, CamposElegidosOrden;
    QString ColumnasVisualizarFiltro;
    bool FiltroNuevo = true;

    // The filter's name, its two marks and its remarks, as shown and as confirmed.
    void MostrarFiltro(const QString &Nombre, bool Privado, bool Activo, const QString &Observaciones);
    QString Nombre() const;
    bool Privado() const;
    bool Activo() const;
    QString Observaciones() const;
    // Another user's filter: its two marks stay as they are.
    void FijarMarcas();

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QTabWidget *Paginas = nullptr;
    QLineEdit *qvDBEditNombre = nullptr;
    QPlainTextEdit *MemoObservaciones = nullptr;
    QCheckBox *CheckBoxPrivado = nullptr, *CheckBoxActivo = nullptr;
    QListWidget *ListBoxTotal = nullptr, *ListBoxSeleccionados = nullptr;
    QListWidget *ListBoxTotalOrden = nullptr, *ListBoxSeleccionadosOrden = nullptr;
    QPushButton *BotonAceptar = nullptr, *BotonCancelar = nullptr;

public:
    TParListas ParColumnas, ParOrden;

    // Leaving " Filtro Activo" while ticked ticks " Filtro Privado".
    void CheckBoxActivoExit();
    void BotonAceptarClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The buttons of one page of lists; those of all the columns only where the page has them.
    struct TBotonesPar {
        QPushButton *Llevar = nullptr, *LlevarTodas = nullptr, *Sacar = nullptr, *SacarTodas = nullptr,
                    *Subir = nullptr, *Bajar = nullptr;
    };
    // The layout: the pages, then the buttons below them.
    void ConstruirPaginas();
    QWidget *PaginaDatos();
    QWidget *PaginaListas(const QString &nombre, const QString &sufijo, QListWidget *izq, QListWidget *der,
                          const QString &tituloDer, TBotonesPar &b, bool todas);
    void ConstruirBotones();
    // The handlers.
    void ConectarPar(const TBotonesPar &b, TParListas &par, QListWidget *izq, QListWidget *der);
    void ConectarBotones();

    void PrepararOrden();
    void RestaurarColumnas();
    TBotonesPar botonesColumnas_, botonesOrden_;
};
