// The two "Copiar Plantilla" dialogs: the template to copy from, among the other
// templates of the same type (printed forms of the working company, listings of
// the working company group).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TqvDBEditLookup;

class TFormCopiarPlantillaBase : public QDialog {
    Q_OBJECT
public:
    // On entry the current template's id, which the list leaves out; on exit
    // the chosen one's (0 when none was chosen).
    int TipoPlantilla = 0;
    int IdPlantilla = 0;

    QLabel *LabelNuevaPlantilla = nullptr;
    TqvDBEditLookup *Lookup() const { return lookup_; }
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnCancelar = nullptr;

    // "&Aceptar": closes with OK once "¿ Confirma los cambios ?" is confirmed,
    // else with Cancel.
    void BitBtnAceptarClick();

protected:
    // Tabla FORMULARIOS or LISTADOS; Clave its key; Titulo the column title.
    TFormCopiarPlantillaBase(QWidget *parent, const QString &Tabla, const QString &Clave, const QString &Titulo,
                             bool PorGrupo, const QString &NombreLookup);
    void showEvent(QShowEvent *e) override;

private:
    TqvDBEditLookup *lookup_ = nullptr;
    QString clave_;
    bool porGrupo_;
};

class TFormCopiarPlantilla : public TFormCopiarPlantillaBase {
    Q_OBJECT
public:
    explicit TFormCopiarPlantilla(QWidget *parent = nullptr);
    TqvDBEditLookup *qvDBEditLookupFormularios() const { return Lookup(); }
};

class TFormCopiarPlantillaListado : public TFormCopiarPlantillaBase {
    Q_OBJECT
public:
    explicit TFormCopiarPlantillaListado(QWidget *parent = nullptr);
    TqvDBEditLookup *qvDBEditLookupListados() const { return Lookup(); }
};
