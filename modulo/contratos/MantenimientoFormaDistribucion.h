// Distribution forms of the active company: how the items for a shipping
// address are delivered.
#pragma once

#include "modulo/contratos/Mantenimiento.h"

class TqvDBEdit;

class TFormMantenimientoFormaDistribucion : public TFormMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit TFormMantenimientoFormaDistribucion(QWidget *parent = nullptr);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEdit *qvDBEditCodigo = nullptr;
    TqvDBEdit *qvDBEditNombre = nullptr;
};

void RegistrarMantenimientoFormaDistribucion();
