// Main window of TarvoAnalitica: reads its command line, connects and shows the
// caption; the analysis windows open inside its form container.
#pragma once

#include <QMainWindow>
#include <QStringList>

class TqvFormContainer;
class QPixmap;

// The container's background picture for a size: the program's colour in a soft
// gradient with its name.
QPixmap FondoAnalitica(const QSize &Tamano);

struct ContextoAnalitica {
    int EmpresaActiva = 0;
    int GrupoEmpresasActivo = 0;
    QString RutaBaseDatos;
    int UsuarioActivo = 0;
    QString NombreUsuario;
    QString Password;
    int OpcionAnalitica = 0;
};

class TFormPrincipalTarvoEstadisticas : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormPrincipalTarvoEstadisticas(QWidget *parent = nullptr);
    ~TFormPrincipalTarvoEstadisticas() override;

    // The start-up sequence; false when the command line held nothing.
    bool FormCreate(const QStringList &parametros);
    const ContextoAnalitica &Contexto() const { return ctx_; }

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvFormContainer *FormContainer;

public:
    // The concept analysis, created once inside the container and shown there.
    void AbrirAnaliticaConceptos();
    // The customer analysis, likewise; its menu bar becomes the main window's.
    void AbrirAnaliticaClientes();

protected:
    // Closing the program while an analysis loads: its statement is cancelled and
    // its dialog closed, so that the run ends at once and cleanly.
    void closeEvent(QCloseEvent *e) override;
    // The window system's close while the load's dialog blocks the window (Qt
    // drops it): the user is told the data are reloading, and may stop and leave.
    bool event(QEvent *e) override;

private:
    ContextoAnalitica ctx_;
    int IndiceFormulario = -1;
};
