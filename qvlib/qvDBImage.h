// TqvDBImage: the picture of a blob field on the forms, with its pop-up menu
// "Insertar Imagen", "Borrar Imagen", "Cortar Imagen", "Copiar Imagen" and
// "Pegar Imagen" and the picture-file dialog "Seleccione una Imagen". Enter and
// Down move the focus on, Up back; its labels turn bold while it has the focus.
#pragma once

#include "plataforma/ui/dbcontrols.h"
#include "qvlib/qvEtiquetas.h"

#include <QIcon>
#include <QList>

class QFileDialog;
class QLabel;
class QMenu;

class TqvDBImage : public ui::DBImage, public qv::ConEtiquetas {
    Q_OBJECT
public:
    // The menu's pictures are taken at creation, as the menu is built then.
    explicit TqvDBImage(QWidget *parent = nullptr, const QList<QIcon> &DibujosMenu = {});
    ~TqvDBImage() override;

    bool EnterToTab = true;
    bool DefaultMenu = true;  // kept with the form; changes nothing
    TqvEventoTecla OnKeyDown;

    QMenu *Menu() const { return menu_; }
    QFileDialog *Dialogo() const { return dialogo_; }
    // Runs the picture-file dialog; the chosen file or empty. Tests replace it.
    std::function<QString()> ElegirFichero;

    void InsertarImagen();
    void BorrarImagen();
    void CortarImagen();
    void CopiarImagen();
    void PegarImagen();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    QMenu *menu_;
    QFileDialog *dialogo_;
};
