/*
 * Builds the controls of a selection dialog from filter descriptions, reads them back as plain
 * lists, and runs the load that the chosen options lead to. A TFiltroSeleccion drives its row from
 * creation to reading: its flags decide which edits are made, how they are linked and how many
 * texts the row adds to the choice. The grid must come from CrearGrupoRangos before rows are
 * added, and the wait panel must be created before CargarSeleccion runs. That function holds the
 * dialog's state during the load and sorts its outcome into accepted, cancelled or failed.
 * PasoLeerHechos supplies the step that fills the column store from the database.
 */
#include "analitica/SeleccionAnalitica.h"

#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "modulo/conexion/Mensajes.h"
#include "qvlib/DistBar.h"
#include "modulo/conexion/VariosRutinas.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvServicios.h"
#include "plataforma/pivote/store.h"
#include "plataforma/ui/silentabort.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace analitica {

// Rango keeps its default of true and Casilla stays empty, so a one-text filter or a box with its
// own name needs those fields set on the returned value. Texts for display are read as UTF-8 to
// keep their accents.
TFiltroSeleccion FiltroSeleccion(const char *n, const char *e, const char *g, const char *c, const QStringList &sql,
                                 const QStringList &columnas, const char *caption) {
    TFiltroSeleccion f;
    f.Nombre = QLatin1String(n);
    f.Etiqueta = QString::fromUtf8(e);
    f.Grupo = QString::fromUtf8(g);
    f.Columna = QLatin1String(c);
    f.SQL = sql;
    f.Columnas = columnas;
    f.Caption = QString::fromUtf8(caption);
    f.Busqueda = !sql.isEmpty();
    return f;
}

// The pieces are lines of one statement. Table X with alias T gives "SELECT T.CODIGO,",
// "T.NOMBRE", "FROM X T" and "ORDER BY T.CODIGO".
QStringList SqlCodigoNombre(const QString &t, const QString &alias) {
    return {QStringLiteral("SELECT %1.CODIGO,").arg(alias), QStringLiteral("%1.NOMBRE").arg(alias),
            QStringLiteral("FROM %1 %2").arg(t, alias), QStringLiteral("ORDER BY %1.CODIGO").arg(alias)};
}

// The LEFT JOIN keeps contract types that have no series; their two series columns come back null.
QStringList SqlTiposContrato() {
    return {QStringLiteral("SELECT CT.CODIGO,"),
            QStringLiteral("CT.NOMBRE, CT.IDCONTRATOSTIPOS, S.CODIGO AS CODIGOSERIE, S.NOMBRE AS NOMBRESERIE"),
            QStringLiteral("FROM CONTRATOSTIPOS CT"),
            QStringLiteral("LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = CT.IDSERIEALBARAN"),
            QStringLiteral("WHERE CT.EMPRESA = :EMPRESA"),
            QStringLiteral("ORDER BY CT.CODIGO")};
}

// The company is tested on the contract's type, which is why the join is needed.
QStringList SqlContratos() {
    return {QStringLiteral("SELECT C.CODIGO,"),
            QStringLiteral("C.NOMBRE, C.IDCONTRATOSCABECERA"),
            QStringLiteral("FROM CONTRATOSCABECERA C"),
            QStringLiteral("JOIN CONTRATOSTIPOS CT ON CT.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS"),
            QStringLiteral("WHERE CT.EMPRESA = :EMPRESA AND C.BORRADO = 0"),
            QStringLiteral("ORDER BY C.CODIGO")};
}

// The defaults give "CODIGO@8@Código" and "NOMBRE@35@Nombre".
QStringList ColumnasCodigoNombre(int a, int b, const QString &t2) {
    return {QStringLiteral("CODIGO@%1@Código").arg(a), QStringLiteral("NOMBRE@%1@%2").arg(b).arg(t2)};
}

// Spaces around the number are accepted, so " 2024 " gives 2024, while an empty text, "24a", "0"
// and "10000" all raise. The message quotes the text as it was typed.
int AnioSeleccion(const QString &t, const char *cual) {
    bool ok = false;
    const int a = t.trimmed().toInt(&ok);
    if (!ok || a < 1 || a > 9999)
        throw std::invalid_argument(
            QStringLiteral("El periodo %1 '%2' no es un año válido.").arg(QLatin1String(cual), t).toStdString());
    return a;
}

QLineEdit *CrearEditFiltro(QWidget *padre, const TFiltroSeleccion &f, const QString &lado, int empresa) {
    if (f.Busqueda) {
        auto *e = new TqvDBEditLookup(padre);
        e->setObjectName(QStringLiteral("qvDBEditLookup%1%2").arg(f.Nombre, lado));
        e->SetSQL(f.SQL);
        e->SetFormatoCampos(f.Columnas);
        e->Caption_Ventana = f.Caption;
        if (DatosSesion) e->SetDataBase(&DatosSesion->BaseDeDatos);
        // The company's types and contracts only: the search takes the company of the run on entering.
        if (f.SQL.join(QLatin1Char(' ')).contains(QLatin1String(":EMPRESA")))
            e->OnEnter = [e, empresa](QObject *) {
                // The company is captured by value when the edit is created, so a later change of
                // company does not reach it.
                if (db::Param *p = e->ParametrosSQL().findParam(QStringLiteral("EMPRESA"))) p->setValue(empresa);
            };
        return e;
    }
    auto *e = new QLineEdit(padre);
    e->setObjectName(QStringLiteral("Edit%1%2").arg(f.Nombre, lado));
    return e;
}

// The lookup link follows every change of "Desde": with "Hasta" at 20, setting "Desde" to 10 makes
// both 10, so a wider range needs "Hasta" filled in last. The plain link acts only when editing
// ends, and a "Hasta" of 2024 stays when "Desde" becomes 2023.
void EnlazarDesdeHasta(QLineEdit *desde, QLineEdit *hasta, bool busqueda) {
    if (busqueda) {
        QObject::connect(desde, &QLineEdit::textChanged, hasta, [hasta](const QString &t) { hasta->setText(t); });
        return;
    }
    QObject::connect(desde, &QLineEdit::editingFinished, hasta, [desde, hasta] {
        if (hasta->text().isEmpty()) hasta->setText(desde->text());
    });
}

QVBoxLayout *CrearCabeceraSeleccion(QWidget *d, const QString &titulo) {
    // Passing the dialog to the constructor installs this as its layout, so the dialog must not
    // have one yet.
    auto *raiz = new QVBoxLayout(d);
    raiz->setContentsMargins(7, 7, 7, 7);
    auto *cabecera = new QLabel(titulo, d);
    cabecera->setFont(QFont(QStringLiteral("Tahoma"), 13, QFont::Bold));
    raiz->addWidget(cabecera);
    raiz->addWidget(new QLabel(QStringLiteral("Selección de datos"), d));
    return raiz;
}

QGridLayout *CrearGrupoRangos(QWidget *d, const QString &titulo, QBoxLayout *destino) {
    auto *caja = new QGroupBox(titulo, d);
    auto *l = new QGridLayout(caja);
    l->setVerticalSpacing(2);
    l->addWidget(new QLabel(QStringLiteral("  Desde  "), caja), 0, 2);
    l->addWidget(new QLabel(QStringLiteral("  Hasta  "), caja), 0, 3);
    destino->addWidget(caja);
    return l;
}

TFilaSeleccion CrearFilaSeleccion(QWidget *d, QGridLayout *l, const TFiltroSeleccion &f, int empresa) {
    // Read before anything is added: with only the captions in the grid it is 1, the first
    // filter's row.
    const int r = l->rowCount();
    TFilaSeleccion fila;
    fila.Todos = new QCheckBox(QStringLiteral("Todos"), d);
    fila.Todos->setObjectName(f.Casilla.isEmpty() ? QStringLiteral("CheckBox%1Todos").arg(f.Nombre) : f.Casilla);
    l->addWidget(new QLabel(f.Etiqueta, d), r, 0);
    l->addWidget(fila.Todos, r, 1);
    fila.Desde = CrearEditFiltro(d, f, f.Rango ? QStringLiteral("Desde") : QString(), empresa);
    // A one-text filter has no "Hasta", so its edit spans both columns.
    l->addWidget(fila.Desde, r, 2, 1, f.Rango ? 1 : 2);
    if (f.Rango) {
        fila.Hasta = CrearEditFiltro(d, f, QStringLiteral("Hasta"), empresa);
        l->addWidget(fila.Hasta, r, 3);
        EnlazarDesdeHasta(fila.Desde, fila.Hasta, f.Busqueda);
    }
    // The lambda copies the pointers because fila is a local that is gone when the box is toggled;
    // hasta is null for a one-text filter.
    QCheckBox *todos = fila.Todos;
    QLineEdit *desde = fila.Desde, *hasta = fila.Hasta;
    QObject::connect(todos, &QCheckBox::toggled, d, [todos, desde, hasta] { MarcarTodos(todos, desde, hasta); });
    todos->setChecked(true);
    MarcarTodos(todos, desde, hasta);
    return fila;
}

// Both lists are appended to, so they must arrive empty. A range, a one-text filter and another
// range give three flags and five texts, at positions 0-1, 2 and 3-4; whoever reads the texts has
// to advance by the same Rango.
void IniciarSeleccion(const std::vector<TFiltroSeleccion> &filtros, QList<bool> &todos, QStringList &textos) {
    for (const TFiltroSeleccion &f : filtros) {
        todos << true;
        textos << QString();
        if (f.Rango) textos << QString();
    }
}

void LeerFilas(const QList<TFilaSeleccion> &filas, QList<bool> &todos, QStringList &textos) {
    for (const TFilaSeleccion &f : filas) {
        todos << f.Todos->isChecked();
        textos << f.Desde->text();
        // Hasta is null exactly where CrearFilaSeleccion found Rango false, which keeps the layout
        // of IniciarSeleccion.
        if (f.Hasta) textos << f.Hasta->text();
    }
}

void TEstadoSeleccion::Crear(QWidget *d, QGridLayout *l, bool activosPrimero) {
    const int e = l->rowCount();
    Todos = new QCheckBox(QStringLiteral("Todos"), d);
    Todos->setObjectName(QStringLiteral("CheckBoxCanceladoTodos"));
    NoCancelados = new QRadioButton(QStringLiteral("Activos"), d);
    NoCancelados->setObjectName(QStringLiteral("RadioButtonNoCancelados"));
    SoloCancelados = new QRadioButton(QStringLiteral("Cancelados"), d);
    SoloCancelados->setObjectName(QStringLiteral("RadioButtonSoloCancelados"));
    NoCancelados->setChecked(true);
    l->addWidget(new QLabel(QStringLiteral("Estado"), d), e, 0);
    l->addWidget(Todos, e, 1);
    l->addWidget(activosPrimero ? NoCancelados : SoloCancelados, e, 2);
    l->addWidget(activosPrimero ? SoloCancelados : NoCancelados, e, 3);
    QRadioButton *no = NoCancelados, *solo = SoloCancelados;
    QObject::connect(Todos, &QCheckBox::toggled, d, [no, solo](bool on) {
        solo->setEnabled(!on);
        no->setEnabled(!on);
    });
}

TqvButton *CrearPieSeleccion(QDialog *d, QBoxLayout *raiz, QWidget *izquierda) {
    auto *pie = new QHBoxLayout;
    if (izquierda) pie->addWidget(izquierda);
    pie->addStretch(1);
    auto *confirmar = new TqvButton(QStringLiteral("  OBTENER ESTADISTICA"), d);
    confirmar->setObjectName(QStringLiteral("BotonConfirmar"));
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), d);
    cerrar->setObjectName(QStringLiteral("SpeedButtonCerrar"));
    cerrar->setToolTip(QStringLiteral("Cerrar Consulta"));
    cerrar->setFlat(true);
    // Buttons in a QDialog are auto-default otherwise, and Enter in an edit could then close the
    // dialog.
    cerrar->setAutoDefault(false);
    pie->addWidget(confirmar);
    pie->addWidget(cerrar);
    raiz->addLayout(pie);
    // reject is virtual, so in a TDialogoSeleccion this click also cancels a running load.
    QObject::connect(cerrar, &QPushButton::clicked, d, &QDialog::reject);
    return confirmar;
}

TDatos &DatosConectados() {
    if (!Datos) throw std::runtime_error("No hay conexión con la base de datos.");
    return *Datos;
}

void PonerSentencia(TqvIBQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &parametros) {
    q.close();
    q.sql().setText(sql);
    for (const auto &[nombre, valor] : parametros) q.paramByName(nombre).setValue(valor);
}

// Mostrar, Ocultar and CargarSeleccion use Panel without a null check, so this must come first.
void TPanelEspera::Crear(QWidget *dialogo) {
    // The query windows' wait panel, with this program's bar.
    Panel = new TqvPanelEspera(dialogo);
    TDistractBar *barra = Panel->BarraDeProgreso;
    barra->SetBarCount(15);
    barra->SetBarSpacing(5);
    barra->SetBarColorOn(QColor(219, 219, 219));
    barra->SetBarColorOnEnd(Qt::black);
    barra->SetBarColorOffEnd(Qt::red);
    barra->SetOptions(doDrawLine);
    Panel->resize(300, 80);
}

void TPanelEspera::Mostrar() { Panel->Mostrar(); }

void TPanelEspera::Ocultar() { Panel->Ocultar(); }

// CargarSeleccion still uses the dialog and its panel after the load ends, so a dialog closed here
// must not be destroyed until that call has returned.
void TDialogoSeleccion::reject() {
    if (Espera.Trabajo.EnCurso()) Espera.Trabajo.Cancelar();
    QDialog::reject();
}

void CargarSeleccion(TDialogoSeleccion &dialogo, const std::function<void()> &cargar) {
    TPanelEspera &espera = dialogo.Espera;
    // The dialog stays live (the panel animates, it can be closed), its options out of reach meanwhile.
    QList<QWidget *> desactivados;
    for (QWidget *w : dialogo.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w != espera.Panel && w->isEnabled()) {
            w->setEnabled(false);
            desactivados << w;
        }
    const auto reactivar = [&desactivados] {
        for (QWidget *w : desactivados) w->setEnabled(true);
    };
    try {
        espera.Mostrar();
        cargar();
        espera.Ocultar();
        reactivar();
        dialogo.accept();
    } catch (const ui::SilentAbort &) {
        // A cancelled load ends here without a message or accept; this handler must precede the
        // general one, which would report it as an error.
        espera.Ocultar();
        reactivar();
    } catch (...) {
        espera.Ocultar();
        reactivar();
        // Kept so that the error can be examined by type and then turned into text after the inner
        // try has finished.
        const std::exception_ptr e = std::current_exception();
        // The options are not to blame for a lost server, a full disk or another user's reload.
        bool ajeno = fb::stopsEveryRun(e);
        try {
            // Rethrowing is how the type is found out; the inner catch-all leaves ajeno as
            // stopsEveryRun set it.
            std::rethrow_exception(e);
        } catch (const TRecargaEnCurso &) {
            ajeno = true;
        } catch (...) {
            // Any other error: the options may be the cause.
        }
        MostrarMensaje(QStringLiteral("Error en la consulta"),
                       QStringLiteral("\r\n") +
                           (ajeno ? QString()
                                  : QStringLiteral("Se produjo un error al realizar la consulta, asegurese de "
                                                   "que las opciones son las correctas. Error: ")) +
                           qv::TextoError(e));
    }
}

// The statement and its parameters are copied into the step, but destino is held by reference: the
// caller's pointer must outlive the run and should not be read before the step ends.
TTrabajoAnalitica::Paso PasoLeerHechos(const QString &sql, const QList<QPair<QString, QVariant>> &parametros,
                                       std::shared_ptr<pivot::ColumnStore> &destino) {
    return [sql, parametros, &destino](fb::Database &base, fb::Transaction &) {
        // On a snapshot of its own: another user's reload that commits while the rows are read
        // leaves them the facts before it, whole, not some of each.
        fb::Transaction lectura(&base);
        lectura.setParams(ParametrosLecturaHechos());
        lectura.setAllowAutoStart(false);
        lectura.setAutoStopAction(fb::EndAction::Rollback);
        lectura.start();
        {
            // The inner block destroys the statement before its transaction is committed.
            fb::Statement st(&base, &lectura);
            st.prepare(sql);
            for (const auto &[nombre, valor] : parametros) st.setParam(nombre, valor);
            st.open();
            // Assigned only once all the rows are read, so an error while reading leaves destino
            // as it was.
            destino = pivot::ColumnStore::fromStatement(st);
            st.close();
        }
        lectura.commit();
    };
}

}  // namespace analitica
