// "Categorías Estadisticas": the company's product lines and its two
// statistics categories, the code lists that contracts and concept lines are
// classified by; each element is added, changed in place or deleted.
#pragma once

#include "plataforma/datos/datasource.h"
#include "qvlib/qvRxMemoryData.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TqvDBGrid;

class TFormCategoriasEstadisticas : public QWidget {
    Q_OBJECT
public:
    explicit TFormCategoriasEstadisticas(QWidget *parent = nullptr);
    ~TFormCategoriasEstadisticas() override;

    TqvRxMemoryData rxCategorias;
    db::DataSource dsCategorias;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridCategorias = nullptr;
    TqvDBGrid *qvDBGridElementos = nullptr;
    QLabel *LabelCategoria = nullptr;
    QPushButton *BotonAnadir = nullptr, *BotonEliminar = nullptr, *BotonModificar = nullptr;
    QPushButton *BotonSalir = nullptr;
    QToolButton *qvBotonAyuda = nullptr;

public:
    // The list of the category row shown: its dataset and quick-add type.
    db::DataSet *ListaElegida() const;
    int TipoCategoria() const;
    void MostrarCategoria();
    void BotonAnadirClick();
    void BotonEliminarClick();
    void BotonModificarClick();
    // The element list's pending change is stored; false when it was refused.
    bool GrabarPendiente();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The layout, then the lists' data and the handlers.
    void CrearCabecera(QVBoxLayout *raiz);
    void CrearCategorias(QHBoxLayout *cuerpo);
    void CrearElementos(QHBoxLayout *cuerpo);
    void EnlazarDatos();
    void ConectarManejadores();

    db::DataSet *mostrada_ = nullptr;
    db::Connections escuchas_;  // on the data module's element lists
};

void RegistrarCategoriasEstadisticas();
