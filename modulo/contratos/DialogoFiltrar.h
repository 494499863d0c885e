// TFormDialogoFiltrar: composes a filter over the rows of a list grid, column by column
// (text with wildcards, numeric range, date range, true/false, empty value), as one WHERE
// line per column plus a readable line per condition; loads and stores saved filters.
// FiltrarRejilla fills it, shows it and applies what it returns; the dialog never
// touches the list query.
#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TqvDBGrid;
class TqvIBDataSet;
class TqvDBEditLookup;
struct TDatosFiltro;

// "*" -> "%", "?" -> "_", a double quote -> "_".
QString ConvertirComodines(const QString &Texto);
// Thousands points dropped, the decimal comma made a point, "%" made a blank.
QString NormalizarNumero(const QString &Texto);

class TFormDialogoFiltrar : public QDialog {
    Q_OBJECT
public:
    explicit TFormDialogoFiltrar(QWidget *parent = nullptr);
    ~TFormDialogoFiltrar() override;

    // Filled by the caller.
    TqvDBGrid *Rejilla = nullptr;
    QStringList CamposRejilla, OrigenesCampos;
    int TipoCampo = -1;
    QStringList LineasWhere;
    // Filled by the dialog.
    QStringList ColumnasFiltro;
    QString ColumnasRejilla;
    int IdFiltroCargado = -1;
    bool FiltroNuevo = true;

    // The controls driven and read from outside the dialog.
    QListWidget *ListBoxOrigenCampos = nullptr;
    QListWidget *ListBoxFiltro = nullptr;
    QLineEdit *EditInformacion = nullptr;
    QRadioButton *RadioDistinto = nullptr;
    QLineEdit *EditDesde = nullptr, *EditHasta = nullptr;
    QDateEdit *DateTimePickerDesde = nullptr, *DateTimePickerHasta = nullptr;
    QComboBox *wwDBComboBoxLogico = nullptr;
    TqvDBEditLookup *qvDBEditLookupNombreFiltro = nullptr;
    QPushButton *SpeedButtonGuardarFiltro = nullptr;

    // Fills the dialog from what FiltrarRejilla gathered, and reads the result back.
    void Cargar(const TDatosFiltro &Datos);
    void Leer(TDatosFiltro &Datos) const;

    void FormShow();
    void FormClose();
    void ListBoxOrigenCamposClick();
    void SpeedButtonSeleccionarTxtClick();
    void SpeedButtonBorrarLineaFiltroClick();
    void ListBoxFiltroDblClick();
    void SpeedButtonBorrarFiltroClick();
    void btnModoExpertoClick();
    void SpeedButtonGuardarFiltroClick();
    void SpeedButtonCargarFiltroClick();
    void qvDBEditLookupNombreFiltroEnter();
    void qvDBEditLookupNombreFiltroConfirmarCambios();
    void qvBotonObservacionesModificarfiltroClick();

    // The component name of the list dataset ("" without a grid).
    QString NombreLista() const;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout, from the title down, left to right; the controls made
    // without a parent join the dialog in Componer.
    QHBoxLayout *ConstruirTitulo();
    QVBoxLayout *ConstruirCampos();
    QVBoxLayout *ConstruirCentro();
    void ConstruirValores();
    void ConstruirPaginas();
    QWidget *PaginaTexto();
    QWidget *PaginaNumeros();
    QWidget *PaginaFechas();
    QWidget *PaginaLogico();
    QPushButton *BotonAnadir(const char *Nombre, QGridLayout *Rejilla, int Fila);
    QVBoxLayout *ConstruirLineas();
    QHBoxLayout *ConstruirBotones();
    void Componer(QHBoxLayout *Titulo, QVBoxLayout *Izquierda, QVBoxLayout *Centro, QVBoxLayout *Derecha,
                  QHBoxLayout *Abajo);
    // The stored filters' lookup.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarBusqueda();
    void ConectarBotones();
    void ConectarTeclas();

    QLineEdit *EditCampo = nullptr;
    QTabWidget *PageControlInformacion = nullptr;
    QRadioButton *RadioIgual = nullptr;
    QPushButton *SpeedButtonLimpiarInformacion = nullptr, *SpeedButtonLimpiarDesde = nullptr,
                *SpeedButtonLimpiarHasta = nullptr;
    QPushButton *SpeedButtonSeleccionarTxt = nullptr, *SpeedButtonSeleccionarNum = nullptr,
                *SpeedButtonSeleccionarFecha = nullptr, *SpeedButtonSeleccionarLogico = nullptr;
    QPushButton *SpeedButtonIncluirAlFiltro = nullptr, *SpeedButtonBorrarLineaFiltro = nullptr,
                *SpeedButtonBorrarFiltro = nullptr;
    QPushButton *btnModoExperto = nullptr, *SpeedButtonCargarFiltro = nullptr,
                *qvBotonObservacionesModificarfiltro = nullptr;
    QPushButton *BotonCancelar = nullptr, *BotonAceptar = nullptr;

    void MostrarPaginas(int Pagina);  // -1 all hidden, -2 all shown
    void GuardarFiltroNuevo();
    void GuardarFiltroModificado();
    bool InsertarFiltroBD(const QString &Nombre, const QStringList &Orden, bool Privado, bool Activo,
                          const QString &Observaciones, const QString &Columnas);
    bool ModificarFiltroBD(const QString &Nombre, const QStringList &Orden, bool Privado, bool Activo,
                           const QString &Observaciones, const QString &Columnas);
    bool EscribirFiltroBD(bool Nuevo, const QString &Nombre, const QStringList &Orden, bool Privado, bool Activo,
                          const QString &Observaciones, const QString &Columnas);
    void EditarFiltroBD(TqvIBDataSet &t, bool Nuevo);
    void PonerCamposFiltro(TqvIBDataSet &t, bool Nuevo, const QString &Nombre, const QStringList &Orden, bool Privado,
                           bool Activo, const QString &Observaciones, const QString &Columnas) const;
    // The condition the value pages make for a column, in its two forms and as the list shows it.
    struct TCondicionFiltro {
        QString nueva, unida, mostrar;
        bool siempreNueva = false;
    };
    int UltimaLineaDeColumna(const QString &Origen) const;
    int PaginaDeCampo(int Fila) const;
    std::optional<TCondicionFiltro> CondicionDePagina(int Pagina, const QString &O) const;
    TCondicionFiltro CondicionTexto(const QString &O) const;
    std::optional<TCondicionFiltro> CondicionNumeros(const QString &O) const;
    TCondicionFiltro CondicionFechas(const QString &O) const;
    TCondicionFiltro CondicionLogico(const QString &O) const;
    void AnadirCondicion(const TCondicionFiltro &Nueva, int Existente, const QString &Titulo);
    void LimpiarCampoElegido();
    void BorrarLinea(int Fila);
    QStringList TitulosColumnas() const;
    // Which WHERE line each display line belongs to, and the condition it added in
    // its two forms (a line of its own, merged into the column's line): a merged
    // condition shares its column's line, so deleting it rebuilds that line from
    // the conditions left. Lines that came from outside (the caller, a saved
    // filter, expert mode) pair by position, as they were stored, and stand for
    // their whole line.
    struct Condicion {
        int linea = -1;  // -1: a display line with no WHERE line
        QString propia, unida;
    };
    QList<Condicion> condiciones_;
    QStringList lineasConocidas_;  // LineasWhere as the pairing last saw it
    void EmparejarPorPosicion();
    void AsegurarEmparejado();
    bool mostrado_ = false;
};

// Installs the filter dialog and the column chooser for FiltrarRejilla,
// SeleccionarColumnas and SeleccionarOrdenColumnas.
void InstalarDialogosFiltro();
