// The contracts marked as deleted in the active company, to remove them from the
// database for good or to restore them. Only the administrator reaches it.
#pragma once

#include "plataforma/datos/datasource.h"
#include "qvlib/qvIBQuery.h"

#include <QHash>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TqvDBGrid;

class TFormBorrarContratos : public QWidget {
    Q_OBJECT
public:
    explicit TFormBorrarContratos(QWidget *parent = nullptr);
    ~TFormBorrarContratos() override;

    // Opens the users' list when closed and reloads the marked contracts.
    void FormShow();
    void BotonRestaurarClick();
    void BotonEliminarClick();
    void BotonCerrarClick();
    void BotonAyudaClick();

    TqvIBQuery qListaBorrados;
    TqvIBQuery Restaurar;
    TqvIBQuery Borrar;
    db::DataSource dsListaBorrados;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridBorrados = nullptr;
    QPushButton *BotonEliminar = nullptr;
    QPushButton *BotonRestaurar = nullptr;
    QPushButton *BotonCerrar = nullptr;
    QPushButton *BotonAyuda = nullptr;
    QCheckBox *CheckBoxPreguntar = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void PrepararConsultas();
    // The layout, top to bottom in tab order.
    void ConstruirCabecera(QVBoxLayout *raiz);
    void ConstruirRejilla(QHBoxLayout *cuerpo);
    void ConstruirBotones(QHBoxLayout *cuerpo);
    void ConstruirPie(QVBoxLayout *raiz);
    void EnlazarDatos();
    // The handlers, after the binding.
    void ConectarBotones();

    void Recargar();
    // Restores or purges the contract Id, still marked deleted; says so when
    // another user restored or purged it since the list was read.
    void EjecutarSobreBorrado(TqvIBQuery &Sentencia, int Id);
    int IdActual() const;
    QHash<int, QString> usuarios_;
};

// Registers the window under its class name, so that the main window's item opens it.
void RegistrarBorrarContratos();
