/*
 * Adds a pop-up menu, a file dialog and caption highlighting to ui::DBImage. Each menu entry runs
 * one of the public image methods through ui::guard, and those leave the picture and clipboard
 * work to the base class. Keys go first to the shared Enter-and-arrows rule, and focus changes
 * switch the labels on and off.
 */
#include "qvlib/qvDBImage.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>

TqvDBImage::TqvDBImage(QWidget *parent, const QList<QIcon> &DibujosMenu)
    : ui::DBImage(parent), qv::ConEtiquetas(qv::EtiquetasResaltadas::Modo::SoloNegrita) {
    NombrarPorEtiqueta(link_);
    menu_ = new QMenu(this);
    // One row of the menu; a null texto stands for a separator and has no action.
    struct Item {
        const char *texto;
        void (TqvDBImage::*accion)();
    };
    const Item items[] = {{"Insertar Imagen", &TqvDBImage::InsertarImagen},
                          {"Borrar Imagen", &TqvDBImage::BorrarImagen},
                          {nullptr, nullptr},
                          {"Cortar Imagen", &TqvDBImage::CortarImagen},
                          {"Copiar Imagen", &TqvDBImage::CopiarImagen},
                          {"Pegar Imagen", &TqvDBImage::PegarImagen}};
    int imagen = 0;
    for (const Item &it : items) {
        if (!it.texto) {
            menu_->addSeparator();
            continue;
        }
        QAction *a = menu_->addAction(QString::fromUtf8(it.texto));
        // Separators do not use up a picture: "Cortar Imagen" is the fourth row but takes picture
        // 2. Entries beyond the end of a shorter list stay without one.
        if (imagen < DibujosMenu.size()) a->setIcon(DibujosMenu.at(imagen));
        ++imagen;
        // Copied so that the lambda holds the method pointer itself and not a reference to the
        // local table, which is gone when the constructor ends.
        auto accion = it.accion;
        connect(a, &QAction::triggered, this, [this, accion] { ui::guard([&] { (this->*accion)(); }); });
    }
    dialogo_ = new QFileDialog(this, QStringLiteral("Seleccione una Imagen"));
    dialogo_->setFileMode(QFileDialog::ExistingFile);
    QStringList formatos;
    for (const QByteArray &f : QImageReader::supportedImageFormats()) formatos.append("*." + QString::fromLatin1(f));
    dialogo_->setNameFilters({QStringLiteral("Imágenes (%1)").arg(formatos.join(' ')), QStringLiteral("Todos (*)")});
    ElegirFichero = [this]() -> QString {
        if (dialogo_->exec() != QDialog::Accepted || dialogo_->selectedFiles().isEmpty()) return {};
        return dialogo_->selectedFiles().constFirst();
    };
}

TqvDBImage::~TqvDBImage() = default;

void TqvDBImage::InsertarImagen() {
    // Asked before the dialog opens, so the user does not choose a file for a picture that cannot
    // be changed.
    if (!editDataSet()) return;
    const QString fichero = ElegirFichero ? ElegirFichero() : QString();
    if (fichero.isEmpty()) return;
    // Straight from the file: the user's clipboard is left as it was.
    loadFromFile(fichero);
}

void TqvDBImage::BorrarImagen() {
    if (!editDataSet()) return;
    clearPicture();
}

void TqvDBImage::CortarImagen() { cutToClipboard(); }

void TqvDBImage::CopiarImagen() { copyToClipboard(); }

void TqvDBImage::PegarImagen() { pasteFromClipboard(); }

void TqvDBImage::contextMenuEvent(QContextMenuEvent *e) {
    // popup() returns at once while the menu is still open, which works because the menu belongs
    // to the control and outlives this call.
    menu_->popup(e->globalPos());
    e->accept();
}

void TqvDBImage::keyPressEvent(QKeyEvent *e) {
    ui::guard([&] {
        if (qv::TeclaEnterYFlechas(*this, e, EnterToTab, OnKeyDown)) return;
        ui::DBImage::keyPressEvent(e);
    });
}

void TqvDBImage::focusInEvent(QFocusEvent *e) {
    etiquetas_.Entrar();
    ui::DBImage::focusInEvent(e);
}

void TqvDBImage::focusOutEvent(QFocusEvent *e) {
    etiquetas_.Salir();
    ui::DBImage::focusOutEvent(e);
}
