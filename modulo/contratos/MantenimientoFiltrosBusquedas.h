// The saved search filters that the working user may see: their names, notes and
// marks. Filters are created only from the filter dialog of a list.
#pragma once

#include "modulo/contratos/Mantenimiento.h"
#include "plataforma/datos/datasource.h"

class TDatosComunes;
class TqvDBEdit;
namespace ui {
class DBCheckBox;
class DBMemo;
}  // namespace ui

class TFormMantenimientoFiltrosBusquedas : public TFormMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit TFormMantenimientoFiltrosBusquedas(QWidget *parent = nullptr);
    ~TFormMantenimientoFiltrosBusquedas() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEdit *qvDBEditNombre = nullptr;
    TqvDBEdit *qvDBEditActuaSobre = nullptr;
    ui::DBMemo *DBMemoObservaciones = nullptr;
    ui::DBCheckBox *DBCheckBoxPrivado = nullptr;
    ui::DBCheckBox *DBCheckBoxActivo = nullptr;
    TqvDBEdit *qvDBEditUsuarioAlta = nullptr, *qvDBEditFechaAlta = nullptr, *qvDBEditUsuarioModificacion = nullptr,
              *qvDBEditFechaModificacion = nullptr;

public:
    // Only the filter's creator may change its two marks.
    void ActivarCasillas();
    // Leaving " Filtro Activo" gives it the state of " Filtro Privado".
    void CheckBoxActivoExit();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ConstruirFicha();
    void Enlazar(TDatosComunes &d);
    void ConfigurarLista();

    db::FieldDataLink enlace_;
};

void RegistrarMantenimientoFiltrosBusquedas();
