// "Albaran de Venta": the host delivery note of a due date, header, lines and
// totals, read-only. The caller opens and closes the two note queries.
#pragma once

#include <QDialog>

class QPushButton;
class TqvDBGrid;

class TFormVerAlbaran : public QDialog {
    Q_OBJECT
public:
    explicit TFormVerAlbaran(QWidget *parent = nullptr);
    ~TFormVerAlbaran() override;
    TqvDBGrid *qvDBGridLineas = nullptr;
    QPushButton *BotonCerrar = nullptr;
};
