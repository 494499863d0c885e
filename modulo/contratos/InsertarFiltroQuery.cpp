#include "modulo/contratos/InsertarFiltroQuery.h"

#include "modulo/conexion/DialogosBase.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QStringList lineasDe(const QString &texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList l = t.split(u'\n');
    while (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QPushButton *boton(QWidget *padre, const QString &nombre, const QString &texto, const QString &consejo)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setToolTip(consejo);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFormInsertarFiltro::TFormInsertarFiltro(QWidget *parent)
    : QDialog(parent), ListBoxTotal(new QListWidget), ListBoxSeleccionados(new QListWidget),
      ListBoxTotalOrden(new QListWidget), ListBoxSeleccionadosOrden(new QListWidget),
      ParColumnas(ListBoxTotal, &ColumnasDisponibles, ListBoxSeleccionados, &ColumnasElegidas),
      ParOrden(ListBoxTotalOrden, &CamposDisponiblesOrden, ListBoxSeleccionadosOrden, &CamposElegidosOrden)
{
    setWindowTitle(QStringLiteral("Insertar Filtro Actual"));
    setObjectName(QStringLiteral("FormInsertarFiltro"));
    Paginas = new QTabWidget;
    Paginas->setObjectName(QStringLiteral("PageControl"));
    ListBoxTotal->setObjectName(QStringLiteral("ListBoxTotal"));
    ListBoxSeleccionados->setObjectName(QStringLiteral("ListBoxSeleccionados"));
    ListBoxTotalOrden->setObjectName(QStringLiteral("ListBoxTotalOrden"));
    ListBoxSeleccionadosOrden->setObjectName(QStringLiteral("ListBoxSeleccionadosOrden"));

    auto *datos = new QWidget;
    datos->setObjectName(QStringLiteral("TabSheetDatos"));
    auto *fd = new QGridLayout(datos);
    qvDBEditNombre = new QLineEdit;
    qvDBEditNombre->setObjectName(QStringLiteral("qvDBEditNombre"));
    qvDBEditNombre->setMaxLength(50);
    MemoObservaciones = new QPlainTextEdit;
    MemoObservaciones->setObjectName(QStringLiteral("MemoObservaciones"));
    CheckBoxPrivado = new QCheckBox(QStringLiteral(" Filtro Privado"));
    CheckBoxPrivado->setObjectName(QStringLiteral("CheckBoxPrivado"));
    CheckBoxActivo = new QCheckBox(QStringLiteral(" Filtro Activo"));
    CheckBoxActivo->setObjectName(QStringLiteral("CheckBoxActivo"));
    fd->addWidget(new QLabel(QStringLiteral("Nombre")), 0, 0);
    fd->addWidget(qvDBEditNombre, 0, 1);
    fd->addWidget(new QLabel(QStringLiteral("Observaciones")), 1, 0);
    fd->addWidget(MemoObservaciones, 1, 1);
    fd->addWidget(CheckBoxPrivado, 2, 1);
    fd->addWidget(CheckBoxActivo, 3, 1);
    Paginas->addTab(datos, QStringLiteral("&1 Datos Principales"));

    // The buttons of a page take its suffix: both pages have ">", "<", up and down.
    auto paginaListas = [this](const QString &nombre, const QString &sufijo, QListWidget *izq, QListWidget *der,
                               const QString &tituloDer, TParListas *par, bool todas) {
        auto *w = new QWidget;
        w->setObjectName(nombre);
        auto nombreBoton = [&sufijo](const char *raiz) { return QLatin1String(raiz) + sufijo; };
        auto *g = new QGridLayout(w);
        g->addWidget(new QLabel(QStringLiteral("Columnas Disponibles")), 0, 0);
        g->addWidget(new QLabel(tituloDer), 0, 2);
        g->addWidget(izq, 1, 0);
        g->addWidget(der, 1, 2);
        auto *c = new QVBoxLayout;
        auto *llevar = boton(this, nombreBoton("BotonLlevar"), QStringLiteral(">"), QStringLiteral("Llevar columna a visualizar"));
        connect(llevar, &QPushButton::clicked, this, [par] { par->Llevar(); });
        c->addWidget(llevar);
        if (todas) {
            auto *b = boton(this, nombreBoton("BotonLlevarTodas"), QStringLiteral(">>"),
                            QStringLiteral("Lleva todas las columnas para visualizar"));
            connect(b, &QPushButton::clicked, this, [par] { par->LlevarTodas(); });
            c->addWidget(b);
        }
        auto *sacar = boton(this, nombreBoton("BotonSacar"), QStringLiteral("<"), QStringLiteral("Sacar columna de la visualización"));
        connect(sacar, &QPushButton::clicked, this, [par] { par->Sacar(); });
        c->addWidget(sacar);
        if (todas) {
            auto *b = boton(this, nombreBoton("BotonSacarTodas"), QStringLiteral("<<"),
                            QStringLiteral("Sacar todas la columnas de la visualización"));
            connect(b, &QPushButton::clicked, this, [par] { par->SacarTodas(); });
            c->addWidget(b);
        }
        c->addStretch();
        g->addLayout(c, 1, 1);
        auto *d = new QVBoxLayout;
        auto *subir = boton(this, nombreBoton("BotonSubir"), QStringLiteral("▲"), QStringLiteral("Ordena las columnas"));
        auto *bajar = boton(this, nombreBoton("BotonBajar"), QStringLiteral("▼"), QStringLiteral("Ordena las columnas"));
        connect(subir, &QPushButton::clicked, this, [par] { par->Subir(); });
        connect(bajar, &QPushButton::clicked, this, [par] { par->Bajar(); });
        d->addWidget(subir);
        d->addWidget(bajar);
        d->addStretch();
        g->addLayout(d, 1, 3);
        connect(izq, &QListWidget::itemDoubleClicked, this, [par] { par->Llevar(); });
        connect(der, &QListWidget::itemDoubleClicked, this, [par] { par->Sacar(); });
        return w;
    };
    Paginas->addTab(paginaListas(QStringLiteral("TabSheetColumnas"), QString(), ListBoxTotal, ListBoxSeleccionados,
                                 QStringLiteral("Columnas a Visualizar"), &ParColumnas, true),
                    QStringLiteral("&2 Columnas Filtro"));
    Paginas->addTab(paginaListas(QStringLiteral("TabSheetOrden"), QStringLiteral("Orden"), ListBoxTotalOrden,
                                 ListBoxSeleccionadosOrden, QStringLiteral("Orden de Columnas"), &ParOrden, false),
                    QStringLiteral("&3 Orden de Campos"));

    auto *todo = new QVBoxLayout(this);
    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    BotonesAceptarCancelar(this, todo, BotonAceptar, BotonCancelar, botones);
    // The pages go above the buttons but join the dialog after them, as they
    // always did: the order of the focus.
    todo->insertWidget(0, Paginas);
    connect(BotonAceptar, &QPushButton::clicked, this, &TFormInsertarFiltro::BotonAceptarClick);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget *w : std::initializer_list<QWidget *>{qvDBEditNombre, MemoObservaciones, CheckBoxPrivado, CheckBoxActivo})
        w->installEventFilter(this);
}

void TFormInsertarFiltro::PrepararDialogo(const QString &Titulos, const QString &Definiciones, const QString &Orden,
                                          const QString &Columnas)
{
    TitulosColumnas = Titulos;
    DefinicionesColumnas = Definiciones;
    CamposGuardadosOrden = lineasDe(Orden);
    ColumnasGuardadas = lineasDe(Columnas);
}

void TFormInsertarFiltro::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ColumnasDisponibles = lineasDe(DefinicionesColumnas);
    ColumnasElegidas.clear();
    CamposElegidosOrden.clear();
    ListBoxTotal->clear();
    ListBoxSeleccionados->clear();
    ListBoxTotalOrden->clear();
    ListBoxSeleccionadosOrden->clear();
    const QStringList titulos = lineasDe(TitulosColumnas);
    ListBoxTotal->addItems(titulos);
    ListBoxTotalOrden->addItems(titulos);
    if (!titulos.isEmpty()) {
        ListBoxTotal->setCurrentRow(0);
        ListBoxTotalOrden->setCurrentRow(0);
    }
    PrepararOrden();
    if (FiltroNuevo)
        ParColumnas.LlevarTodas();
    else
        RestaurarColumnas();
}

void TFormInsertarFiltro::PrepararOrden()
{
    CamposDisponiblesOrden.clear();
    QStringList titulos;
    for (const QString &def : ColumnasDisponibles) {
        CamposDisponiblesOrden << def.section(u'\t', 0, 0);
        titulos << def.section(u'\t', 2, 2);
    }
    QStringList elegidos;
    for (const QString &campo : CamposGuardadosOrden)
        for (int i = 0; i < CamposDisponiblesOrden.size(); ++i)
            if (CamposDisponiblesOrden.at(i) == campo)
                elegidos << titulos.value(i);
    for (const QString &titulo : elegidos) {
        const auto encontrados = ListBoxTotalOrden->findItems(titulo, Qt::MatchExactly);
        if (encontrados.isEmpty())
            continue;
        ListBoxTotalOrden->setCurrentItem(encontrados.first());
        ParOrden.Llevar();
        if (ListBoxTotalOrden->count() > 0)
            ListBoxTotalOrden->setCurrentRow(0);
    }
}

void TFormInsertarFiltro::RestaurarColumnas()
{
    for (const QString &def : ColumnasGuardadas) {
        const QString titulo = def.section(u'\t', 2, 2);
        const auto encontrados = ListBoxTotal->findItems(titulo, Qt::MatchExactly);
        if (encontrados.isEmpty())
            continue;
        ListBoxTotal->setCurrentItem(encontrados.first());
        ParColumnas.Llevar();
        if (ListBoxTotal->count() > 0)
            ListBoxTotal->setCurrentRow(0);
    }
}

void TFormInsertarFiltro::CheckBoxActivoExit()
{
    if (CheckBoxActivo->isChecked())
        CheckBoxPrivado->setChecked(true);
}

void TFormInsertarFiltro::BotonAceptarClick()
{
    ColumnasVisualizarFiltro.clear();
    for (const QString &l : ColumnasElegidas)
        ColumnasVisualizarFiltro += l + QStringLiteral("\r\n");
    accept();
}

bool TFormInsertarFiltro::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        BotonCancelar->click();
        return true;
    }
    if (o == CheckBoxActivo && e->type() == QEvent::FocusOut)
        CheckBoxActivoExit();
    return QDialog::eventFilter(o, e);
}
