// " Ficha Cliente": the zone of the host's customer behind a row of the route
// list. It opens on the customer's current zone; "&Aceptar" with the zone
// unchanged writes nothing, an emptied zone stores no zone (NULL), and any
// change of the host's customer is asked first. On OK the caller gives the
// new zone to every row of that customer.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class TqvDBEditLookup;

class TFormFichaCliente : public QDialog {
    Q_OBJECT
public:
    TFormFichaCliente(int IdCliente, const QString &CodigoCliente, const QString &NombreCliente, int IdZona,
                      const QString &CodigoZona, const QString &NombreZona, QWidget *parent = nullptr);

    void BitBtnAceptarClick();

    // The zone chosen (0 for none), its code and name; Cambiada when the
    // customer's zone was written.
    int IdZona() const { return FIdZona; }
    QString CodigoZona() const;
    QString NombreZona() const;
    bool Cambiada() const { return FCambiada; }

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLineEdit *EditCodigoCliente = nullptr;
    QLineEdit *EditNombreCliente = nullptr;
    TqvDBEditLookup *qvDBEditLookupZonaCliente = nullptr;
    QLabel *LabelNombreZona = nullptr;
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnCancelar = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    int FIdCliente;
    int FIdZona;
    int FIdZonaInicial;
    QString FCliente;
    QString FNombreInicial;
    bool FCambiada = false;
};
