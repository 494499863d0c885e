// "Albaran de Venta": the host delivery note of a due date, header, lines and
// totals, read-only. The caller opens and closes the two note queries.
#pragma once

#include <QDialog>

class QPushButton;
class QVBoxLayout;
class TqvDBGrid;

namespace db {
class DataSource;
}

class TFormVerAlbaran : public QDialog {
    Q_OBJECT
public:
    explicit TFormVerAlbaran(QWidget *parent = nullptr);
    ~TFormVerAlbaran() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridLineas = nullptr;
    QPushButton *BotonCerrar = nullptr;

private:
    void ConstruirCabecera(QVBoxLayout *raiz, db::DataSource *c);
    void ConstruirLineas(QVBoxLayout *raiz);
    void ConstruirTotales(QVBoxLayout *raiz, db::DataSource *c);
    void ConstruirBotones(QVBoxLayout *raiz);
};
