// The concept analysis (code 6041): the fact rows of the active company chosen
// in its selection dialog, in the analysis template's pivot grid, with the
// choice of the 21 facts, the remembered selection that refills the dialog and
// the default saved view kept in ConfigTarvoAnalitica.ini.
#pragma once

#include "analitica/PlantillaAnalitica.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"

#include <QTimer>

namespace analitica {

class TFormAnaliticaContratos_Conceptos : public TFormPlantillaAnalitica {
    Q_OBJECT
public:
    // Carpeta: where the settings file lives (the installation folder when empty).
    explicit TFormAnaliticaContratos_Conceptos(int Empresa, const QString &Carpeta = {}, QWidget *parent = nullptr);
    ~TFormAnaliticaContratos_Conceptos() override;

    void FormShow() override;
    void qvBotonAplicarHechosClick() override;
    void qvBotonSeleccionClick() override;
    void qvBotonMasCamposClick() override;
    void CargarDatosConfiguracion();
    void GuardarDatosConfiguracion();
    void PlegarDatos();
    // The first selection, once, half a second after the show.
    void TimerCargarSeleccionTimer();
    QString FicheroConfiguracion() const;

    QTimer TimerCargarSeleccion;
    // The remembered selection (texts and "Todos" boxes of the dialog).
    TSeleccionConceptos Seleccion;

private:
    void AbrirSeleccion(bool Recordada);
    int empresa_;
    QString carpeta_;
};

extern TFormAnaliticaContratos_Conceptos *FormAnaliticaContratos_Conceptos;

}  // namespace analitica
