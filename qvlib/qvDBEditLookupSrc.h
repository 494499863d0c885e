// TqvDBEditLookup: the single-line, data-aware code edit with a search button
// through which the windows of both programs pick a coded record (customer,
// contract type, series, agent, zone...).
//
// The edit holds a designed SELECT whose first column is the code. A typed code
// is checked against the database without a window when the focus leaves the
// edit; F2, F4 and F5 (or the button, or a double click) open the search window
// TqvScan on the same SELECT. Either way the chosen row is copied, all columns
// by name, into DataSetResultado: its first column becomes the text and is
// written to the linked field, and OnConfirmarCambios lets the window copy
// further columns while the row is there.
//
// Conventions of the designed SELECT: the first line starts with "SELECT " and
// names the code column first; the second line starts with the name column; one
// line is "FROM TABLE ALIAS" alone; a WHERE clause may follow; GROUP BY and
// ORDER BY stand on lines of their own.
//
// What the user types reaches the SQL only as bound parameters.
#pragma once

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/params.h"
#include "plataforma/datos/query.h"
#include "plataforma/ui/pendingentry.h"
#include "qvlib/qvEtiquetas.h"
#include "qvlib/qvRxMemoryData.h"
#include "qvlib/qvScan.h"

#include <QFont>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>

class QLabel;
class QToolButton;

namespace fb {
class Database;
}

enum TOpciones {
    Filtrar_por_Grupo_de_Empresas,
    Filtrar_por_Empresa,
    Incluir_Valores_Repetidos,
    Es_Compras,
    Es_Tabla_Articulos,
    Es_Tabla_Clientes,
    Usar_Datos_Auxiliares
};

// A set of TOpciones, bit 0 to bit 6 in the order above.
class TConjuntoOpciones {
public:
    TConjuntoOpciones() = default;
    TConjuntoOpciones(std::initializer_list<TOpciones> l) {
        for (TOpciones o : l) incluir(o);
    }
    bool contiene(TOpciones o) const { return (bits_ >> int(o)) & 1u; }
    void incluir(TOpciones o) { bits_ |= 1u << int(o); }
    void excluir(TOpciones o) { bits_ &= ~(1u << int(o)); }
    unsigned bits() const { return bits_; }
    bool vacio() const { return bits_ == 0; }
    bool operator==(const TConjuntoOpciones &o) const { return bits_ == o.bits_; }

private:
    unsigned bits_ = 0;
};

enum TSide { sbLeft, sbRight };

using TOnButtonClick = std::function<void(QObject *Sender)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;

// Tariffs and warehouse that the search window shows with Usar_Datos_Auxiliares.
class TDatosAuxiliares {
public:
    const QString &CodigoTarifaVentas() const { return codTarifa_; }
    void SetCodigoTarifaVentas(const QString &s) {
        if (s != codTarifa_) codTarifa_ = s;
    }
    const QString &NombreTarifaVentas() const { return nombTarifa_; }
    void SetNombreTarifaVentas(const QString &s) {
        if (s != nombTarifa_) nombTarifa_ = s;
    }
    const QString &CodigoTarifaCliente() const { return codTarifaCli_; }
    void SetCodigoTarifaCliente(const QString &s) {
        if (s != codTarifaCli_) codTarifaCli_ = s;
    }
    const QString &NombreTarifaCliente() const { return nombTarifaCli_; }
    void SetNombreTarifaCliente(const QString &s) {
        if (s != nombTarifaCli_) nombTarifaCli_ = s;
    }
    const QString &CodigoAlmacen() const { return codAlmacen_; }
    void SetCodigoAlmacen(const QString &s) {
        if (s != codAlmacen_) codAlmacen_ = s;
    }
    const QString &NombreAlmacen() const { return nombAlmacen_; }
    void SetNombreAlmacen(const QString &s) {
        if (s != nombAlmacen_) nombAlmacen_ = s;
    }

private:
    QString codTarifa_, nombTarifa_, codTarifaCli_, nombTarifaCli_, codAlmacen_, nombAlmacen_;
};

class TCustomQvDBEditLookup : public QLineEdit, public ui::PendingEntry {
    Q_OBJECT
public:
    explicit TCustomQvDBEditLookup(QWidget *parent = nullptr);
    ~TCustomQvDBEditLookup() override;

    // ---- the search
    const QStringList &SQL() const { return FSQL; }
    void SetSQL(const QStringList &Lineas);
    db::Params &ParametrosSQL() { return *FParametrosSQL; }
    void SetParametrosSQL(const db::Params &Parametros);
    fb::Database *DataBase() const { return FDataBase; }
    void SetDataBase(fb::Database *Base) { FDataBase = Base; }
    const QStringList &FormatoCampos() const { return FFormatoCampos; }
    void SetFormatoCampos(const QStringList &Lineas);
    const QStringList &OrigenFormatoCampos() const { return FOrigenFormatoCampos; }
    void SetOrigenFormatoCampos(const QStringList &Lineas);
    TConjuntoOpciones OpcionesBusqueda() const { return FOpcionesBusqueda; }
    void SetOpcionesBusqueda(TConjuntoOpciones Opciones);
    int ValorGrupoEmpresas = 0;
    // Called as every search starts (direct or through the search window): the
    // program's rule that a lookup over a table of a company (or of a group of
    // companies) offers the active one's rows only adds the matching option and
    // value when its window did not.
    static inline std::function<void(TCustomQvDBEditLookup &)> AjustarBusqueda;
    // The form designer's tag: 77 marks the edits whose parameter "Empresa" takes
    // the active company when the window is shown.
    int Tag = 0;
    QString Caption_Ventana;
    int Caracteres_Ignorar_Busqueda_F2 = 0;
    bool Ventana_Scan_Grande = true;
    bool Funcionamiento_Grande = false;
    bool Control_En_Rejilla = false;
    bool Contar_Registros_Seleccion = true;
    bool AutoScan = false;
    bool SuperBusqueda_Articulos = false;
    bool Es_FichaArticulo = false;
    // When set, leaving the edit with a code that matches no row says so at once
    // (a notice: this text, "%1" the code typed) and keeps the focus here, instead of
    // leaving the clerk to find out when the record is stored. Empty: no word, as
    // the edits whose typed text is a range limit or a pattern want.
    QString AvisoNoExiste;
    TDatosAuxiliares &Datos_Auxiliares() { return FDatosAuxiliares; }
    // The parameter of ParametrosSQL of that name; a message and nullptr when missing.
    db::Param *ParamByName(const QString &Valor);

    // ---- labels
    bool Etiqueta() const { return FEtiqueta; }
    void SetEtiqueta(bool b) { FEtiqueta = b; }
    QLabel *Etiqueta1() const { return FEtiqueta1; }
    void SetEtiqueta1(QLabel *l);
    QLabel *Etiqueta2() const { return FEtiqueta2; }
    void SetEtiqueta2(QLabel *l);

    // ---- the linked field
    db::DataSource *DataSource() const;
    void SetDataSource(db::DataSource *s);
    void SetDataField(const QString &f);
    db::Field *Field() const;

    // The chosen row; readable while OnConfirmarCambios runs.
    TqvRxMemoryData &DataSetResultado() { return FDataSetResultado; }

    // ---- the button
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool b);
    int WidthButton() const { return FWidthButton; }
    void SetWidthButton(int w);
    bool FlatButton() const { return FFlatButton; }
    bool TransparentButton() const { return FTransparentButton; }
    void SetTransparentButton(bool b) { FTransparentButton = b; }
    bool VisibleButton() const { return FVisibleButton; }
    void SetVisibleButton(bool b);
    TSide Side() const { return FSide; }
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a | Qt::AlignVCenter); }
    QToolButton *Boton() const { return FButton; }

    // ---- events
    TNotifyEvent OnConfirmarCambios;
    TOnButtonClick OnButtonClick;
    TOnF6BotonEventoScan OnBotonF6Click;
    TNotifyEvent OnChange, OnClick, OnDblClick, OnEnter, OnExit;
    TqvEventoTecla OnKeyDown, OnKeyUp;
    std::function<void(QObject *Sender, QChar &Key)> OnKeyPress;

    // ---- operations
    void CargarDataSetResultadoSinVentana(const QString &TextoBusqueda, bool Ejecutar_ConfirmarCambios, bool Primero,
                                          bool Ultimo);
    void AbrirScan(int TipoOrdenacion);
    // The article mode's window, sized from and back to "KL_BUSQUEDAS_SCAN.ini".
    void AbrirScanArticulos(int TipoOrdenacion);
    // What either search window is opened with, from this edit's settings and text.
    qvscan::Inicio InicioScan(int TipoOrdenacion);
    void CargarDataSetResultado(db::DataSet &Consulta);
    void ConfirmarCambios();
    void CompletarAutoScan();
    void BotonClick();
    // Entering and leaving the edit (the focus changes run these).
    void DoEnter();
    void DoExit();
    // A navigator's button pressed with the focus here: the typed code is checked
    // as leaving checks it (its row copied, or the unknown code refused).
    void writePendingEntry() override;
    // The record the code was typed for is gone from under the edit (a grid's
    // cell editor whose line was cancelled or read again): the edit shows its
    // field again, and leaving it checks nothing and fires no OnExit until it is
    // entered again.
    void discardPendingEntry() override;

    bool DataSetCargado() const { return FDataSetCargado; }
    int ContadorAutoScan() const { return Contador_AutoScan; }
    const QVariant &ValorScan() const { return FValorScan; }
    // The text of the edit's own query while it last ran (the designed one once done).
    db::Query &Consulta() { return FConsulta; }
    // The lines the last window-less check ran.
    const QStringList &UltimaComprobacion() const { return FUltimaComprobacion; }

    // The glyphs of the button.
    static QPixmap IconoBoton(bool Encendido);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    class Enlace;
    bool PuedeBuscar() const;
    bool Enlazado() const;
    void MostrarCampo();
    void EscribirCampo();
    void ColocarBoton();
    void Resaltar(bool entrar);
    void EtiquetaDestruida(QObject *l);
    // Runs a search window; the silent abort when this edit was freed meanwhile.
    int EjecutarVentana(QDialog &Ventana);
    // DataSetResultado is being filled or read: a copy, a check or a confirmation
    // started meanwhile leaves it alone.
    struct EnUso {
        explicit EnUso(int &n) : n_(n) { ++n_; }
        ~EnUso() { --n_; }
        EnUso(const EnUso &) = delete;
        EnUso &operator=(const EnUso &) = delete;
        int &n_;
    };
    bool ResultadoEnUso() const;
    void DispararConfirmarCambios();
    // Steps 1 to 5 of a row copy: the structure, the values, the code as the text.
    void CopiarFila(db::DataSet &Consulta);
    void Mostrar(const QString &texto) const;
    // The typed code not yet checked is looked up; the notice when it matches no row.
    void ComprobarTexto();
    // The notice of a typed code that matches no row; the exit goes no further.
    [[noreturn]] void AvisarNoExiste();

    QToolButton *FButton = nullptr;
    std::unique_ptr<Enlace> FDataLink;
    db::Query FConsulta;
    TqvRxMemoryData FDataSetResultado;
    std::unique_ptr<db::Params> FParametrosSQL;
    QStringList FSQL;
    QStringList FFormatoCampos, FOrigenFormatoCampos;
    TDatosAuxiliares FDatosAuxiliares;
    TConjuntoOpciones FOpcionesBusqueda;
    fb::Database *FDataBase = nullptr;

    bool FDataSetCargado = false;
    int Contador_AutoScan = 0;
    db::LocateOptions FOpciones_Locate{true, false};
    QFont StyleAnterior1, StyleAnterior2;
    QPalette ColorAnterior1, ColorAnterior2;
    QVariant FValorScan;

    bool FEtiqueta = false;
    QLabel *FEtiqueta1 = nullptr, *FEtiqueta2 = nullptr;
    bool fueraDeVentana_ = false;
    int FWidthButton = 16;
    bool FFlatButton = false, FTransparentButton = false, FVisibleButton = true;
    bool FImagenPropia = false;
    TSide FSide = sbRight;
    QStringList FUltimaComprobacion;
    bool etiquetasResaltadas_ = false;
    int FUsosResultado = 0;
    // The last window-less check ran and found no row for its text.
    bool FNoEncontrado = false;
    // What was typed was discarded with its record (discardPendingEntry).
    bool descartado_ = false;
};

class TqvDBEditLookup : public TCustomQvDBEditLookup {
    Q_OBJECT
public:
    explicit TqvDBEditLookup(QWidget *parent = nullptr) : TCustomQvDBEditLookup(parent) {}
};
