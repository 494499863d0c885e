// Main window of TarvoModulo: its frame (caption, side panel area, form container
// area, status bar), the command line and the connection at creation.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QLabel;
class QStatusBar;
class QWidget;

namespace fb {
class Database;
}

// The parameters of the host's command line, as read by the main window.
struct ParametrosArranque {
    int empresaActiva = 0;
    int grupoEmpresasActivo = 0;
    QString rutaBaseDatos;
    int usuarioActivo = 0;
    QString nombreUsuario;
    QString password;
    int contratoInicial = 0;
    QString passwordSYSDBA;
};

// Reads the nine positional parameters (the program name excluded). Parameters
// 1, 2, 4 and 8 must be integers (an empty eighth reads as 0); raises
// std::invalid_argument with a Spanish message naming the parameter otherwise.
ParametrosArranque LeerParametros(const QStringList &parametros);

class TFormPrincipalFacturacion : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormPrincipalFacturacion(QWidget *parent = nullptr);
    ~TFormPrincipalFacturacion() override;

    // Creation: reads the command line and connects. Returns false when the
    // program must end (no parameters, or parameters that cannot be read).
    bool FormCreate(const QStringList &parametros);

    QWidget *PanelLateral() const { return panelLateral_; }
    QWidget *Contenedor() const { return contenedor_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void CargarFondo();

    QWidget *panelLateral_ = nullptr;
    QWidget *contenedor_ = nullptr;
    QLabel *fondo_ = nullptr;
    bool mostrada_ = false;
};
