// Saved analysis views ("Mis Favoritos"): the arrangement of an analysis pivot
// grid stored per analysis code in ESTADISTICACLIENTEMESVISTAFAV, one row per
// pivot field, and the menu entries that load it or mark it as the default.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class TqvDBEdit;
namespace fb {
class Database;
}
namespace sys {
class IniFile;
}

namespace analitica {

class TDatos;

// Area codes of the stored rows.
enum AreaCampoVista { AreaColumna = 1, AreaDatos = 2, AreaFiltro = 3, AreaFila = 4 };

// A pivot field as a saved view stores it.
struct TCampoVista {
    QString Nombre;  // component name inside its analysis window
    int Area = AreaFila;
    int AreaIndex = 0;
    bool Visible = true;
};

// One stored row of a view as it is read back.
struct TFilaVista {
    QString NombreMenu;
    int Area = 0;
    int AreaIndex = 0;
    int Visible = 0;
    QString CampoFiltro;
    int Longitud = 0;
};

struct TVistaFavorita {
    QString NombreMenu;
    int Posicion = 0;
    int Longitud = 0;
};

// What an analysis window's pivot grid offers the saved views.
class IVistaPivote {
public:
    virtual ~IVistaPivote() = default;
    // Its pivot fields in the window's component order.
    virtual QList<TCampoVista> CamposVista() const = 0;
    // Applies one stored row to the field named Nombre: Area is 0 when the
    // stored code names no area (the area stays), OcultarDatos tells whether a
    // data field is also hidden or shown on its own. False when there is no
    // such field.
    virtual bool AplicarCampo(const QString &Nombre, int Area, int AreaIndex, bool Visible, bool OcultarDatos) = 0;
    // The rows of one view are applied between these two (a grid places them all at once).
    virtual void ComenzarCambios() {}
    virtual void TerminarCambios() {}
    virtual int AnchoTotalFilas() const = 0;
    virtual void EstablecerAnchoTotalFilas(int Ancho) = 0;
    virtual void MostrarTitulo(const QString &Titulo) = 0;
};

// Longest title a view keeps (the width of NOMBREMENU), and that column.
inline constexpr int kLongitudNombreVista = 35;
inline constexpr const char *kColumnaNombreVista = "ESTADISTICACLIENTEMESVISTAFAV.NOMBREMENU";

// The title dialog of a view.
class TFormGuardarVistaEnFavoritos : public QDialog {
public:
    explicit TFormGuardarVistaEnFavoritos(QWidget *parent = nullptr);

    // The name shown as the current one, offered for editing without its "&".
    void MostrarNombreActual(const QString &Actual);
    // The name typed.
    QString NombreVista() const;
    // The name edit takes no more than the column holds.
    void LimitarNombre(fb::Database *Base, const QString &Columna);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEdit *qvDBEditNombreVista;
    QLabel *labelNombreActual;
    QPushButton *BotonAceptar;
    QPushButton *BotonCancelar;
};

// Views of one analysis code: their rows in the table.
QList<TVistaFavorita> LeerVistasFavoritos(TDatos &Datos, int TipoListado, int Favorito = 0);
QList<TFilaVista> LeerFilasVista(TDatos &Datos, int Posicion, int TipoListado);

// The saved-view operations of one analysis window.
class TVistasFavoritos {
public:
    TVistasFavoritos(TDatos &Datos, int TipoListado, IVistaPivote &Pivote);

    // The menus the window hands over: "Mis Favoritos" and, under "Informe
    // Predeterminado", its own "Mis Favoritos".
    QMenu *MisFavoritos1 = nullptr;
    QMenu *InformePredeterminado1 = nullptr;
    QMenu *MisFavoritos2 = nullptr;
    // Optional: one entry per view that deletes it, and one that renames it.
    QMenu *EliminarDeFavoritos1 = nullptr;
    QMenu *ModificarTituloDeFavoritos1 = nullptr;

    QString NombreListadoActual;
    int PosicionListadoActual = 0;
    QString MenuFavorito;

    // The title question of a rename: fills Titulo and returns true when
    // confirmed. By default the title dialog, shown modally.
    std::function<bool(QString &Titulo, const QString &Actual)> PedirTitulo;

    // The entries of the views in every submenu handed over: with 0 the
    // submenus are built again from the table (every view gets its entries,
    // whatever its title), with a position that view's entries are added.
    void CargarMenusFavoritos(int Favorito);
    // Stores the current arrangement as a new view in one commit; its position
    // (from the key generator), or 0 when the title is empty and nothing was stored.
    int GuardarVistaActualEnFavoritos(const QString &NombreMenu);
    // The title dialog, then the view stored under a title that is not empty.
    void GuardarVistaPreguntando(QWidget *Padre);
    // A "Mis Favoritos" entry's click.
    void CargarVista(int Posicion, const QString &Caption);
    void CargarMenuFavorito(int Favorito, int TipoListado);
    // A click on an entry under "Informe Predeterminado".
    void ElegirPredeterminado(QAction *Entrada);
    // Rename and delete of the view loaded last (its entry in "Mis Favoritos").
    void ModificarTituloFavoritos();
    void EliminarDeFavoritos();
    // Rename and delete of the view at a position, whose entries carry Titulo, after
    // the confirmation; every submenu's entries follow.
    void ModificarTituloVista(int Posicion, const QString &Titulo);
    // False when the question was not confirmed.
    bool EliminarVista(int Posicion, const QString &Titulo);
    // Fired after a choice under "Informe Predeterminado"; EsVista: a view's
    // entry, so MenuFavorito changed.
    std::function<void(bool EsVista)> AlElegirPredeterminado;

    int TipoListado() const { return tipoListado_; }
    static bool EsPredeterminado(const QAction *Entrada);

private:
    void AplicarFilas(const QList<TFilaVista> &Filas, bool OcultarDatos);
    QList<QMenu *> Submenus() const;
    void QuitarEntradas();
    // The rows' new title, and the entries of Menus that carried the old one.
    void CambiarTitulo(int Posicion, const QString &Viejo, QString Nuevo, const QList<QMenu *> &Menus);
    // The title dialog takes no more than NOMBREMENU holds; a longer title is refused.
    void LimitarTitulo(TFormGuardarVistaEnFavoritos &Dialogo) const;
    void ComprobarTitulo(const QString &Titulo) const;
    bool EliminarFilas(int Posicion, const QString &Titulo, const QList<QMenu *> &Menus);
    TDatos &datos_;
    int tipoListado_;
    IVistaPivote &pivote_;
    int siguienteEntrada_ = 1;
};

// Writes what a window changed in its configuration file (the default view among
// it). A file that cannot be written keeps what it held, and the failure is
// raised with the reason, for the window to tell.
void GrabarConfiguracionAnalitica(sys::IniFile &Ini);

}  // namespace analitica
