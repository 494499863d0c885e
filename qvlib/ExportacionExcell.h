// The window that sends a list to an Excel workbook: the user moves column
// titles from "Columnas Disponibles" to "Columnas a Visualizar", orders them,
// and "Aceptar" asks for the file and writes the chosen columns in that order.
//
// With a prefix the window also keeps named column sets, one INI file each in
// the installation folder (prefix + name + ".ini"); without one those controls
// and the file-name controls are hidden.
//
// qvlib sits below the shared routines, so the text request and the opening of
// the written file are hooks: ExportarExcel installs the shared ones; until
// then they go straight to the dialog service and the system's document opener.
#pragma once

#include "plataforma/datos/datasource.h"
#include "qvlib/qvExportadorExcel.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QToolButton;

namespace ui {
class DBGrid;
}

// Asks for the name of a file to save. Goes through the dialog service as a
// text request titled Titulo (a script answers it with "text:" and the path);
// the real dialog is the platform's save dialog. Filtro is written
// "description|pattern|description|pattern"; a name without extension gets
// ExtensionDefecto. Empty when nothing was chosen.
QString PedirFicheroGuardar(QWidget *Padre, const QString &Titulo, const QString &Filtro,
                            const QString &ExtensionDefecto, const QString &Inicial);
// The same for a file to open: the real dialog is the platform's open dialog,
// which offers only existing files (a scripted name is taken as it comes).
QString PedirFicheroAbrir(QWidget *Padre, const QString &Titulo, const QString &Filtro, const QString &ExtensionDefecto,
                          const QString &Inicial);

// A file-name edit with a button that opens the save dialog.
class TqvSelectorFichero : public QWidget {
    Q_OBJECT
public:
    explicit TqvSelectorFichero(QWidget *parent = nullptr);

    // The workbooks are of the current format, whatever the older design named them.
    QString DefaultExt = QStringLiteral("xlsx");
    QString Filter = QStringLiteral("Ficheros Excel (*.xlsx)|*.xlsx|All files (*.*)|*.*");
    QString DialogTitle = QStringLiteral("Fichero Excel");

    QString FileName() const;
    void SetFileName(const QString &nombre);
    // Opens the dialog; true when a name was chosen (it is then the edit's text
    // and FicheroElegido is emitted).
    bool Ejecutar();

    QLineEdit *Edit() const { return edit_; }
    QToolButton *Boton() const { return boton_; }

signals:
    void FicheroElegido(const QString &nombre);

private:
    QLineEdit *edit_;
    QToolButton *boton_;
};

class TFormExportacionExcell : public QDialog {
    Q_OBJECT
public:
    explicit TFormExportacionExcell(QWidget *parent = nullptr);
    ~TFormExportacionExcell() override;

    // Stores the prefix of the column sets (empty hides their controls and the
    // file-name controls) and binds the hidden grid to dsGrid, whose dataset the
    // caller has set. The rows not read yet are fetched when an export starts,
    // under the progress box, not while the user chooses the columns.
    void Inicializar(const QString &PrefijoFicheroINI);
    // The same over the caller's data source, always without prefix.
    void Inicializar(db::DataSource *Fuente);
    // The same over a grid: only the columns it shows are offered, by the
    // captions of their fields, and the sheet is named after Hoja.
    void Inicializar(ui::DBGrid *Rejilla, const QString &Hoja);
    // Asks for a file name and, when one is chosen, exports DSource with the
    // current columns at once. True when the workbook was saved.
    bool Inicializar_Con_Nombre(db::DataSource *DSource);

    const QString &Prefijo() const { return prefijo_; }

    // ---- the hooks to the shared routines
    // One line of text; true on OK.
    std::function<bool(const QString &Titulo, const QString &Mensaje, QString &Texto)> PedirTexto;
    // Opens the written workbook with the program the system has for it and waits.
    std::function<void(const QString &Fichero)> AbrirYEsperar;

    // ---- components
    db::DataSource dsGrid;
    ui::DBGrid *DBGridExcell;
    QLabel *lblTitulo;
    QListWidget *ListBoxTotal;
    QListWidget *ListBoxSeleccionados;
    QPushButton *ButtonPasaraVisualizar;
    QPushButton *ButtonPasaraVisualizarTodas;
    QPushButton *ButtonPasaraDefecto;
    QPushButton *ButtonPasaraDefectoTodas;
    QToolButton *SpeedButtonArriba;
    QToolButton *SpeedButtonAbajo;
    QPushButton *btnAceptar;
    QPushButton *btnCancelar;
    QPushButton *btnGuardar;
    QPushButton *btnCargar;
    QComboBox *cbbFicherosINI;
    QLabel *lblFicherosINI;
    QLineEdit *edtFicheroExcel;
    TqvSelectorFichero *JvFileNameEdtFicheroExcel;
    QLabel *lblFicheroExportacion;
    TqvExportadorExcel Exportar;
    QProgressDialog *JvProgressComponent1;

    // ---- handlers
    void ButtonPasaraVisualizarClick();
    void ButtonPasaraVisualizarTodasClick();
    void ButtonPasaraDefectoClick();
    void ButtonPasaraDefectoTodasClick();
    void SpeedButtonArribaClick();
    void SpeedButtonAbajoClick();
    void btnAceptarClick();
    void btnGuardarClick() { GuardarColumnas(QString()); }
    void btnCargarClick() { CargarColumnas(); }

    // Saves the column set under Nombre (asked for when empty); an empty answer
    // or a name that is no plain file name saves nothing. True when saved.
    bool GuardarColumnas(const QString &Nombre);
    // Loads the column set selected in the combo; nothing selected: nothing.
    bool CargarColumnas();
    // Lists the column sets of the installation folder in the combo.
    void ListarFicherosINI();
    // The file of a column set.
    QString FicheroColumnas(const QString &Nombre) const;

    QStringList TitulosSeleccionados() const;
    QStringList TitulosDisponibles() const;
    // Whether the last export of this window saved its workbook.
    bool ExportacionCorrecta() const { return exportacionCorrecta_; }

    // At most this many titles of each list are read back from a column set.
    static constexpr int MaximoTitulosLeidos = 1001;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The constructor's steps: the controls part by part and their places, the
    // data, the handlers.
    void ConstruirDisposicion();
    void ConstruirListas();
    void ConstruirBotones();
    void ConstruirConjuntos();
    void ConstruirProgreso();
    void Disponer();
    void EnlazarDatos();
    void ConectarEventos();

    void enlazarGrid(db::DataSource *fuente);
    void traerTodasLasFilas();
    bool exportarA(const QString &fichero, const QStringList &columnas);
    void moverSeleccionado(QListWidget *desde, QListWidget *hacia, bool mantenerPosicion);
    void moverTodos(QListWidget *desde, QListWidget *hacia);
    void desplazar(int paso);

    QString prefijo_;
    bool exportacionCorrecta_ = false;
};
