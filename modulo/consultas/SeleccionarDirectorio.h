// "Seleccionar Directorio": the folder the global export of templates writes
// into, picked in a tree of the file system's folders that keeps itself current
// while it is shown (folders created or removed elsewhere appear and go).
// Links are never listed. Both buttons return the selected folder; only closing
// the window from its title bar cancels.
#pragma once

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

class TFormSeleccionarDirectorio : public QDialog {
    Q_OBJECT
public:
    explicit TFormSeleccionarDirectorio(QWidget *parent = nullptr);

    // The selected folder; empty when nothing is selected.
    QString Path() const;
    // Selects the folder, or its longest existing parent; the root when none exists.
    void SetPath(const QString &Ruta);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QTreeView *Direccion = nullptr;
    QLineEdit *Listados = nullptr;
    QPushButton *BitBtnAceptar = nullptr;
    QPushButton *BitBtnSalir = nullptr;

private:
    void DireccionClick();
    QFileSystemModel *modelo_ = nullptr;
    QSortFilterProxyModel *filtro_ = nullptr;
};

// The longest existing folder of the path (the path itself when it is one);
// empty when nothing of it exists.
QString CarpetaExistente(const QString &Ruta);
// The folder where the picker opens: the user's desktop, else the home folder.
QString CarpetaInicialExportacion();

// Shows the picker through the dialog service (a script answers "text:" and the
// folder). Returns the folder, empty when the dialog was cancelled or closed or
// the answer names no existing folder.
QString ElegirCarpetaExportacion(QWidget *Padre, const QString &Inicial = {});
