// Main window of TarvoAnalitica: reads its command line, connects and shows the
// caption; the analysis windows open inside its form container.
#pragma once

#include <QMainWindow>
#include <QStringList>

class TqvFormContainer;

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

    TqvFormContainer *FormContainer;
    // The concept analysis, created once inside the container and shown there.
    void AbrirAnaliticaConceptos();

private:
    ContextoAnalitica ctx_;
    int IndiceFormulario = -1;
};
