// What drives the windows of TarvoModulo, over a fresh demo database: every
// lookup edit of every window gives its search window column formats
// ("FIELD@width@Title") that name columns of the lookup's own query; the search
// window opened on a real customer lookup shows its mode labels and its other
// searches and scans by a chosen column; every column of every lookup searches
// without an error and finds what the demo holds; the dialogs name their controls as
// their design does; "Generar Remesa" has its handler and stays disabled.
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/ConsultaBase.h"
#include "modulo/consultas/FichaCliente.h"
#include "modulo/consultas/FichaDireccionEnvio.h"
#include "modulo/consultas/SeleccionDireccionRutaOrden.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/contratos/InsertarFiltroQuery.h"
#include "modulo/contratos/MantenimientoFiltrosBusquedas.h"
#include "modulo/contratos/MostrarDatosFichaContratos.h"
#include "modulo/contratos/MostrarEnviosVacaciones.h"
#include "modulo/contratos/SeleccionColumnas.h"
#include "modulo/programa/VentanasPrograma.h"
#include "modulo/datos/CopiarPlantilla.h"
#include "modulo/facturacion/DialogoDatosPresentadorRemesa.h"
#include "modulo/datos/GenerarRemesa.h"
#include "modulo/facturacion/ListaVencimientosFacturar.h"
#include "modulo/facturacion/RenovacionContratos.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvScan.h"
#include "qvlib/qvScanComun.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/contraste.h"
#include "tests/qvlib/busquedas_empresa.h"
#include "tests/qvlib/formatos_busqueda.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using tarvo::test::Control;

namespace {

class BusquedasVentanasTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarConContratosDemo();
    }
    void TearDown() override {
        InstalarEjecutorScan({});
        PedirDatosRemesa = PedirDatosRemesaDialogo;
        dialogos_.clear();
        PrincipalPrueba::TearDown();
    }
    // Every window of the program, as TarvoModulo registers them.
    void registrarVentanas() override {
        crearInformes();
        RegistrarVentanasPrograma();
    }

    // The dialogs that windows open on demand, made as they make them.
    void crearDialogos() {
        const std::vector<std::function<QWidget *()>> fabricas = {
            [] { return new TFormDialogoFiltrar; },
            [] { return new TFormDialogoDatosPresentadorRemesa; },
            [] { return new TFormMostrarDatosFicha; },
            [] { return new TFormMostrarEnviosVacaciones; },
            [] { return new TFormFichaCliente(0, QString(), QString(), 0, QString(), QString()); },
            [] { return new TFormFichaDireccionEnvio; },
            [] { return new TFormSeleccionDireccionRutaOrden; },
            [] { return new TFormRenovacionContratos; },
            [] { return new TFormCopiarPlantilla; },
            [] { return new TFormCopiarPlantillaListado; },
        };
        for (const auto &f : fabricas) dialogos_.emplace_back(f());
    }

    // Every lookup edit of the windows made, by window, the ones their grids
    // make as cell editors too.
    QList<QPair<QString, TCustomQvDBEditLookup *>> busquedasDeVentanas() {
        QList<QPair<QString, TCustomQvDBEditLookup *>> r;
        for (const auto &v : dialogos_) {
            for (ui::DBGrid *g : v->findChildren<ui::DBGrid *>())
                for (const ui::GridColumn &c : g->columns())
                    if (c.editor) c.editor(g);  // the grid's child, as its cell editor
            for (TCustomQvDBEditLookup *e : v->findChildren<TCustomQvDBEditLookup *>()) r.append({v->objectName(), e});
        }
        return r;
    }

    // Every window of the program and the dialogs they open, made as they make them.
    void crearVentanas() {
        for (const QString &clase : RegistroVentanas::instancia().Clases()) {
            SCOPED_TRACE(clase.toStdString());
            QWidget *w = nullptr;
            EXPECT_NO_THROW(w = RegistroVentanas::instancia().Crear(clase, principal_->FormContainer()));
            if (w) dialogos_.emplace_back(w);
        }
        crearDialogos();
        QApplication::processEvents();
    }

    std::vector<std::unique_ptr<QWidget>> dialogos_;
};

using busquedas::ConColumnaEmpresa;
using busquedas::TablaDeBusqueda;
using busquedas::TTablaBusqueda;

// What a lookup's own query holds in a column: the first text that is not
// empty, as the engine gives it, cut to what a clerk would type.
QString MuestraDeColumna(TCustomQvDBEditLookup *e, const QString &campo) {
    fb::Database *base = e->DataBase();
    fb::Transaction tr(base);
    tr.start();
    fb::Statement s(base, &tr);
    // A lookup that offers one company's rows (or one group's) finds a text of those.
    if (TCustomQvDBEditLookup::AjustarBusqueda) TCustomQvDBEditLookup::AjustarBusqueda(*e);
    const bool porEmpresa = e->OpcionesBusqueda().contiene(Filtrar_por_Empresa);
    const bool porGrupo = e->OpcionesBusqueda().contiene(Filtrar_por_Grupo_de_Empresas);
    const TTablaBusqueda t = TablaDeBusqueda(e->SQL());
    const bool suya = (porEmpresa || porGrupo) && !t.Nombre.isEmpty();
    s.prepare((suya ? ConColumnaEmpresa(e->SQL(), t.Nombre + (porEmpresa ? QStringLiteral(".EMPRESA")
                                                                         : QStringLiteral(".GRUPOEMPRESAS")))
                    : e->SQL())
                  .join(QLatin1Char('\n')));
    for (int i = 0; i < e->ParametrosSQL().count(); ++i) {
        const db::Param &p = e->ParametrosSQL()[i];
        if (s.hasParam(p.name())) s.setParam(p.name(), p.value());
    }
    const int columna = s.columnIndex(campo);
    QString muestra;
    s.open();
    while (columna >= 0 && muestra.isEmpty() && s.fetch()) {
        if (suya && s.value(0).toInt() != e->ValorGrupoEmpresas) continue;
        const QVariant v = s.value(columna);
        if (v.typeId() == QMetaType::QString) muestra = v.toString().trimmed().left(12).trimmed();
    }
    s.close();
    tr.rollback();
    return muestra;
}

}  // namespace

// Every lookup of every window, and of the dialogs they open, hands its search
// window formats it reads: field, width and title, the field a column of the
// lookup's own query. The windows that hold lookups are all there.
TEST_F(BusquedasVentanasTest, CadaBusquedaDeCadaVentanaDaColumnasQueLaVentanaDeBusquedaLee) {
    crearVentanas();
    const QList<QPair<QString, TCustomQvDBEditLookup *>> todas = busquedasDeVentanas();
    QMap<QString, int> porVentana;
    QStringList fallos;
    for (const auto &[ventana, e] : todas) {
        const QString donde = ventana + QLatin1Char('/') + e->objectName();
        ++porVentana[ventana];
        // A lookup whose window gives it the host database when it is used searches there.
        for (const QString &f : busquedas::FallosFormatos(e, &DatosSesion->BaseDatosKelvo))
            fallos << donde + QStringLiteral(": ") + f;
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join(QLatin1Char('\n')).toStdString();
    // Each window that builds lookups was made and checked.
    for (const char *v : {"FormMantenimientoContratos",
                          "FormMantenimientoTiposContratos",
                          "FormMantenimientoGenerarAlbaranes",
                          "FormConsultasClientesGeneral",
                          "FormConsultasClientesConceptos",
                          "FormConsultasClientesVencimientos",
                          "FormConsultasConceptosClientes",
                          "FormConsultasVencimientosClientes",
                          "FormConsultasVencimientosPlanning",
                          "FormConsultasRenovacion",
                          "FormConsultasIncrementoIPC",
                          "FormConsultasGeneracionAlbaranesIPC",
                          "FormConsultasDistribucion",
                          "FormConsultasDistribucionOrden",
                          "FormTraspasos",
                          "FormDialogoFiltrar",
                          "FormDialogoDatosPresentadorRemesa",
                          "FormMostrarDatosFicha",
                          "FormMostrarEnviosVacaciones",
                          "FormFichaCliente",
                          "FormFichaDireccionEnvio",
                          "FormSeleccionDireccionRutaOrden",
                          "FormRenovacionContratos",
                          "FormCopiarPlantilla",
                          "FormCopiarPlantillaListado"})
        EXPECT_GT(porVentana.value(QLatin1String(v)), 0) << v << " sin búsquedas comprobadas; las hay en "
                                                         << QStringList(porVentana.keys()).join(u' ').toStdString();
    EXPECT_GE(todas.size(), 115);
}

// Every lookup of every window says what it searches ("Seleccione una Ruta"):
// its search window's title reads that, not the table's name ("de RUTAS").
TEST_F(BusquedasVentanasTest, CadaBusquedaDiceQueBuscaEnElTituloDeSuVentana) {
    crearVentanas();
    QStringList fallos;
    for (const auto &[ventana, e] : busquedasDeVentanas()) {
        QString tabla, alias;
        qvsql::ExtraerTabla(e->SQL(), tabla, alias);
        const QString caption = e->Caption_Ventana.trimmed();
        if (caption.isEmpty() || (!tabla.isEmpty() && caption.contains(tabla)))
            fallos << ventana + QLatin1Char('/') + e->objectName() + QStringLiteral(": «") + caption +
                          QStringLiteral("»");
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join(QLatin1Char('\n')).toStdString();
}

// Every column that any lookup of any window offers among its other searches
// searches by what the column lists, even when the list names it by an alias
// ("NOMBRECONTRATO" for C.NOMBRE) or takes it from a joined table (the
// customer's "RAZONSOCIAL" in the contract search): no search ends in an
// error, and a text that the demo holds in the column finds a row that holds it.
TEST_F(BusquedasVentanasTest, CadaColumnaDeCadaBusquedaBuscaLoQueLista) {
    crearVentanas();
    const QList<QPair<QString, TCustomQvDBEditLookup *>> todas = busquedasDeVentanas();
    ASSERT_GE(todas.size(), 115);
    ui::DialogService &dialogos = ui::DialogService::instance();
    QStringList fallos;
    int columnas = 0, halladas = 0;
    for (const auto &[ventana, e] : todas) {
        if (!e->DataBase()) e->SetDataBase(&DatosSesion->BaseDatosKelvo);
        if (!e->DataBase()->isConnected()) continue;
        // Edits that stand read-only until their window is in use search as they do then,
        // for the company the window gives them when shown.
        e->setReadOnly(false);
        if (e->ValorGrupoEmpresas == 0) e->ValorGrupoEmpresas = 1;
        // The windows give these parameters the company they work for when shown.
        for (int i = 0; i < e->ParametrosSQL().count(); ++i) {
            db::Param &p = e->ParametrosSQL()[i];
            if (p.value().isNull() && p.name().contains(QStringLiteral("EMPRESA"), Qt::CaseInsensitive)) p.setValue(1);
        }
        const QStringList formatos = e->FormatoCampos();
        for (int pos = 0; pos < formatos.size(); ++pos) {
            const QString campo = qvscan::LeerFormato(formatos[pos]).Campo;
            const QString donde = ventana + QLatin1Char('/') + e->objectName() + QLatin1Char('/') + campo;
            QString muestra;
            try {
                muestra = MuestraDeColumna(e, campo);
            } catch (const fb::Error &x) {
                fallos << donde + QStringLiteral(": la consulta no abre: ") + x.message();
                continue;
            }
            // Without a text the demo holds, the search still has to run.
            const QString buscado = muestra.isEmpty() ? QStringLiteral("A") : muestra;
            ++columnas;
            bool hallada = false, error = false, abierta = false;
            InstalarEjecutorScan([&](QDialog &d) {
                auto &s = dynamic_cast<TqvScan &>(d);
                abierta = true;
                d.show();
                QCoreApplication::processEvents();
                dialogos.clearRecord();
                s.ComboBoxOtrasBusquedas->setCurrentIndex(pos);
                emit s.ComboBoxOtrasBusquedas->activated(pos);
                if (s.PanelScanBuscar->isVisible()) {
                    QTest::keyClicks(s.EditBuscarScan, buscado);
                    QTest::mouseClick(s.btnAceptarBuscarScan, Qt::LeftButton);
                }
                for (const ui::ShownDialog &r : dialogos.record()) {
                    error = true;
                    fallos << donde + QStringLiteral(": ") + r.title + QStringLiteral(": ") + r.text;
                }
                if (s.qvQueryScan.active() && s.qvQueryScan.findField(campo))
                    for (s.qvQueryScan.first(); !s.qvQueryScan.eof() && !hallada; s.qvQueryScan.next())
                        hallada = s.qvQueryScan.fieldByName(campo).asString().contains(muestra, Qt::CaseInsensitive);
                d.hide();
                return int(QDialog::Rejected);
            });
            // The code and the name are searched by what is typed before the window opens.
            e->setText(pos <= 1 ? buscado : QString());
            e->AbrirScan(2);
            if (!abierta)
                fallos << donde + QStringLiteral(": la ventana de búsqueda no se abre");
            else if (!muestra.isEmpty() && !error) {
                if (hallada)
                    ++halladas;
                else
                    fallos << donde + QStringLiteral(": «") + muestra + QStringLiteral("» no se encuentra");
            }
        }
    }
    InstalarEjecutorScan({});
    EXPECT_TRUE(fallos.isEmpty()) << fallos.size() << " fallos:\n" << fallos.join(QLatin1Char('\n')).toStdString();
    // Most columns list something in the demo, so most searches had a text to find.
    EXPECT_GE(columnas, 300);
    EXPECT_GE(halladas, columnas / 3) << halladas << " de " << columnas;
}

// The customers' lookup of a query window over the demo's customers: its
// search window labels F2 and F4 with the first two titles, offers every
// column among the other searches, takes its width from the columns, and a
// scan by the tax id finds the one customer that holds it.
TEST_F(BusquedasVentanasTest, LaVentanaDeBusquedaDeClientesRotulaSusModosYBuscaPorOtraColumna) {
    auto edit = std::make_unique<TqvDBEditLookup>();
    edit->setObjectName(QStringLiteral("qvDBEditLookupClienteDesde"));
    ConfigurarBusquedaConsulta(edit.get(), TBusquedaConsulta::Clientes);
    edit->show();
    // A customer's tax id, and its code, as the demo holds them.
    QString nif, codigo;
    {
        fb::Transaction tr(&DatosSesion->BaseDatosKelvo);
        tr.start();
        fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
        s.prepare(QStringLiteral("SELECT FIRST 1 CODIGO, NIF FROM CLIENTES WHERE NIF <> '' ORDER BY CODIGO DESC"));
        s.open();
        ASSERT_TRUE(s.fetch());
        codigo = s.value(0).toString();
        nif = s.value(1).toString();
        s.close();
        tr.rollback();
    }
    ASSERT_FALSE(nif.isEmpty());
    QStringList etiquetas, otras;
    int largo = 0, ancho = 0;
    QString titulo, panel;
    QStringList encontrados;
    InstalarEjecutorScan([&](QDialog &d) {
        auto &s = dynamic_cast<TqvScan &>(d);
        d.show();
        QCoreApplication::processEvents();
        etiquetas << s.LabelF2->text() << s.LabelF4->text();
        for (int i = 0; i < s.ComboBoxOtrasBusquedas->count(); ++i) otras << s.ComboBoxOtrasBusquedas->itemText(i);
        largo = s.Long();
        ancho = s.width();
        // "N.I.F." among the other searches: its panel, the tax id typed, Aceptar.
        const int i = s.ComboBoxOtrasBusquedas->findText(QStringLiteral("N.I.F."));
        s.ComboBoxOtrasBusquedas->setCurrentIndex(i);
        emit s.ComboBoxOtrasBusquedas->activated(i);
        panel = s.PanelScanBuscar->isVisible() ? s.LabelBuscarPor->text() : QString();
        QTest::keyClicks(s.EditBuscarScan, nif);
        s.btnAceptarBuscarScan->click();
        titulo = s.windowTitle();
        for (s.qvQueryScan.first(); !s.qvQueryScan.eof(); s.qvQueryScan.next())
            encontrados << s.qvQueryScan.fieldByName(QStringLiteral("CODIGO")).asString();
        s.qvQueryScan.first();
        Control<QAbstractButton>(s, "BitBtnAceptar")->click();
        const int r = d.result();
        d.hide();
        return r;
    });
    edit->AbrirScan(0);
    EXPECT_EQ(etiquetas, (QStringList{QStringLiteral("   F2\nCódigo"), QStringLiteral("   F4\nNombre")}));
    EXPECT_EQ(otras,
              (QStringList{QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("N.I.F."),
                           QStringLiteral("Razón Social"), QStringLiteral("Teléfono"), QStringLiteral("Dirección")}));
    // 7 + 35 + 12 + 35 + 15 + 35 characters; six pixels each.
    EXPECT_EQ(largo, 139);
    EXPECT_GE(ancho, 6 * 139);
    EXPECT_EQ(panel, QStringLiteral("Scan por N.I.F."));
    EXPECT_EQ(titulo, QStringLiteral("Seleccione un Cliente Scan por N.I.F."));
    EXPECT_EQ(encontrados, QStringList{codigo});
    EXPECT_EQ(edit->text(), codigo);
}

// What the search window shows can be read in the program's skin: the name
// of the current row of a list searched by name (F4) or scanned (F5), with the
// focus still in the search box, and the title and the caption of the floating
// panel of a scan by another column (white on its dark blue).
TEST_F(BusquedasVentanasTest, LosTextosDeLaVentanaDeBusquedaSeLeen) {
    auto edit = std::make_unique<TqvDBEditLookup>();
    edit->setObjectName(QStringLiteral("qvDBEditLookupClienteDesde"));
    ConfigurarBusquedaConsulta(edit.get(), TBusquedaConsulta::Clientes);
    edit->show();
    const QString nombre = valor(QStringLiteral("SELECT FIRST 1 NOMBRE FROM CLIENTES ORDER BY CODIGO")).toString();
    ASSERT_GE(nombre.size(), 3);
    struct Lectura {
        QString que;
        double contraste;
    };
    QList<Lectura> lecturas;
    InstalarEjecutorScan([&](QDialog &d) {
        auto &s = dynamic_cast<TqvScan &>(d);
        d.show();
        QCoreApplication::processEvents();
        const std::pair<Qt::Key, QString> modos[] = {{Qt::Key_F4, nombre.left(3)}, {Qt::Key_F5, nombre.mid(1, 3)}};
        for (const auto &[tecla, texto] : modos) {
            s.wwIncrementalSearchScan->setFocus();
            s.wwIncrementalSearchScan->clear();
            QTest::keyClicks(s.wwIncrementalSearchScan, texto);
            QTest::keyClick(s.wwIncrementalSearchScan, tecla);
            QCoreApplication::processEvents();
            TqvDBGrid *g = s.qvDBGridScan;
            const QString que = (tecla == Qt::Key_F4 ? QStringLiteral("F4") : QStringLiteral("F5")) +
                                QStringLiteral(": nombre de la fila actual");
            if (!s.wwIncrementalSearchScan->hasFocus() || !s.qvQueryScan.active() || s.qvQueryScan.isEmpty()) {
                lecturas << Lectura{que + QStringLiteral(" (sin lista o sin foco en la búsqueda)"), 0};
                continue;
            }
            const QModelIndex celda =
                g->model()->index(std::max(0, g->currentRow()), g->columnOf(QStringLiteral("NOMBRE")));
            const QRect r = g->visualRect(celda).adjusted(2, 2, -2, -2);
            lecturas << Lectura{que, tarvo::test::ContrasteTexto(g->viewport()->grab(r).toImage())};
        }
        const int telefono = s.ComboBoxOtrasBusquedas->findText(QStringLiteral("Teléfono"));
        s.ComboBoxOtrasBusquedas->setCurrentIndex(telefono);
        emit s.ComboBoxOtrasBusquedas->activated(telefono);
        QCoreApplication::processEvents();
        QLabel *cadena = nullptr;
        for (QLabel *l : s.PanelScanBuscar->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Cadena a Buscar")) cadena = l;
        for (QLabel *l : {s.LabelBuscarPor, cadena}) {
            if (!l || !s.PanelScanBuscar->isVisible()) {
                lecturas << Lectura{QStringLiteral("panel del scan sin mostrar o sin rótulo"), 0};
                continue;
            }
            lecturas << Lectura{QStringLiteral("panel del scan: ") + l->text(),
                                tarvo::test::ContrasteTexto(s.PanelScanBuscar->grab(l->geometry()).toImage())};
        }
        d.hide();
        return int(QDialog::Rejected);
    });
    edit->AbrirScan(0);
    ASSERT_EQ(lecturas.size(), 4);
    // Large text is read at 3:1, the usual at 4.5:1.
    for (const Lectura &l : lecturas) EXPECT_GE(l.contraste, 3.0) << l.que.toStdString();
}

// The dialogs name their controls as their design does, so that the window
// script reaches each of them.
TEST_F(BusquedasVentanasTest, LosDialogosNombranSusControlesComoSuDiseno) {
    struct Ventana {
        std::function<QWidget *()> crear;
        QString nombre;
        QStringList controles;
    };
    const auto L = [](std::initializer_list<const char *> l) {
        QStringList r;
        for (const char *s : l) r << QLatin1String(s);
        return r;
    };
    const Ventana ventanas[] = {
        {[] { return new TFormDialogoFiltrar; }, QStringLiteral("FormDialogoFiltrar"),
         L({"qvDBEditLookupNombreFiltro",
            "SpeedButtonCargarFiltro",
            "ListBoxOrigenCampos",
            "EditCampo",
            "PageControlInformacion",
            "TabSheetTexto",
            "TabSheetNumericos",
            "TabSheetFechas",
            "TabSheetLogico",
            "EditInformacion",
            "RadioGroupIgualDistinto",
            "RadioIgual",
            "RadioDistinto",
            "EditDesde",
            "EditHasta",
            "DateTimePickerDesde",
            "DateTimePickerHasta",
            "wwDBComboBoxLogico",
            "SpeedButtonIncluirAlFiltro",
            "SpeedButtonSeleccionarTxt",
            "SpeedButtonBorrarLineaFiltro",
            "SpeedButtonBorrarFiltro",
            "ListBoxFiltro",
            "btnModoExperto",
            "SpeedButtonGuardarFiltro",
            "qvBotonObservacionesModificarfiltro",
            "BotonCancelar",
            "BotonAceptar"})},
        {[] { return new TFormInsertarFiltro; }, QStringLiteral("FormInsertarFiltro"),
         L({"qvDBEditNombre",
            "MemoObservaciones",
            "CheckBoxPrivado",
            "CheckBoxActivo",
            "TabSheetDatos",
            "TabSheetColumnas",
            "TabSheetOrden",
            "ListBoxTotal",
            "ListBoxSeleccionados",
            "ListBoxTotalOrden",
            "ListBoxSeleccionadosOrden",
            "BotonLlevar",
            "BotonLlevarTodas",
            "BotonSacar",
            "BotonSacarTodas",
            "BotonSubir",
            "BotonBajar",
            "BotonLlevarOrden",
            "BotonSacarOrden",
            "BotonSubirOrden",
            "BotonBajarOrden",
            "BotonAceptar",
            "BotonCancelar"})},
        {[] { return new TFormMantenimientoFiltrosBusquedas; }, QStringLiteral("FormMantenimientoFiltrosBusquedas"),
         L({"qvDBEditNombre", "qvDBEditActuaSobre", "DBMemoObservaciones", "DBCheckBoxPrivado", "DBCheckBoxActivo",
            "qvDBEditUsuarioAlta", "qvDBEditFechaAlta", "qvDBEditUsuarioModificacion", "qvDBEditFechaModificacion"})},
        {[] { return new TFormSeleccionColumnas; }, QStringLiteral("FormSeleccionColumnas"),
         L({"ListBoxTotal", "ListBoxSeleccionados", "LabelColVisualizar", "BotonLlevarTodas", "BotonLlevar",
            "BotonSacarTodas", "BotonSacar", "BotonSubir", "BotonBajar", "BotonPorDefecto", "BotonCancelar",
            "BotonAceptar"})},
        {[] { return new TFormDialogoDatosPresentadorRemesa; }, QStringLiteral("FormDialogoDatosPresentadorRemesa"),
         L({"RadioGroupFormato",
            "RadioDescuento",
            "RadioIngreso",
            "RadioGroupTipoFormato",
            "RadioEstandar",
            "RadioBBV",
            "qvDBEditLookupBancoDestino",
            "EditNombreBanco",
            "EditCuentaBanco",
            "qvDBEditLookupCartera",
            "EditNombreCartera",
            "qvDBEditLookupIva",
            "EditIva",
            "qvDBDateTimePickerFechaSoporte",
            "qvDBDateTimePickerFechaCargo",
            "MaskEditCodigoIne",
            "MaskEditSufijo",
            "CheckBoxAplicarImporteFijo",
            "EditImporteFijo",
            "BotonAyudaAnios",
            "FilenameEditRuta",
            "BotonAceptar",
            "BitBtnCancelar"})},
        {[] { return new TqvScan; }, QStringLiteral("qvScan"),
         L({"PanelTitulo",
            "LabelCadenaBuscar",
            "wwIncrementalSearchScan",
            "SBF2",
            "SBF4",
            "SBF5",
            "LabelF2",
            "LabelF4",
            "LabelF5",
            "CheckBoxDescatalogados",
            "chkDesactivarAutoscan",
            "RGTarifaVentas",
            "LabelAlmacenStock",
            "BevelOtrasBusquedas",
            "LabelOtrasBusquedas",
            "ComboBoxOtrasBusquedas",
            "PanelCentral",
            "qvDBGridScan",
            "PanelBotones",
            "BotonF6",
            "StaticTextNumeroRegistros",
            "LabelComodin",
            "BitBtnAceptar",
            "BitBtnCancelar",
            "PanelScanBuscar",
            "LabelBuscarPor",
            "EditBuscarScan",
            "btnAceptarBuscarScan",
            "btnCancelarBuscarScan"})},
    };
    for (const Ventana &v : ventanas) {
        std::unique_ptr<QWidget> w(v.crear());
        EXPECT_EQ(w->objectName(), v.nombre);
        for (const QString &c : v.controles)
            EXPECT_EQ(w->findChildren<QWidget *>(c).size(), 1) << v.nombre.toStdString() << "/" << c.toStdString();
    }
}

// "Generar Remesa" runs the remittance generator when pressed, and the list
// shows it disabled, as designed.
TEST_F(BusquedasVentanasTest, GenerarRemesaTieneSuManejadorYQuedaDesactivado) {
    DatosComunes->CargarVencimientosFacturar();
    TFormListaFacturarVencimientos lista;
    lista.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Control<TqvButton>(lista, "BotonGenerarRemesa")->isEnabled());
    int llamadas = 0;
    PedirDatosRemesa = [&](TDatosPresentadorRemesa &) {
        ++llamadas;
        return false;
    };
    Control<TqvButton>(lista, "BotonGenerarRemesa")->click();
    EXPECT_EQ(llamadas, 0);
    // Enabled, its click is the generation: the parameters asked, and cancelled.
    Control<TqvButton>(lista, "BotonGenerarRemesa")->setEnabled(true);
    Control<TqvButton>(lista, "BotonGenerarRemesa")->click();
    EXPECT_EQ(llamadas, 1);
    bool aviso = false;
    for (const ui::ShownDialog &d : ui::DialogService::instance().record())
        aviso = aviso || d.text.contains(QStringLiteral("La Remesa no fue generada."));
    EXPECT_TRUE(aviso);
}

// ---------------------------------------------------------------- each company's own rows

namespace {

// The program started in the demo's second company, which the test moves to a
// group of its own: the first company's rows, and its group's, are another's.
class BusquedasEmpresaDosTest : public BusquedasVentanasTest {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Grupo de prueba')");
        ejecutar("UPDATE EMPRESAS SET GRUPOEMPRESAS = 2 WHERE IDEMPRESAS = 2");
        ASSERT_TRUE(principal_->FormCreate({QStringLiteral("2"), QStringLiteral("2"), fresh().path(),
                                            QStringLiteral("1"), QStringLiteral("SYSDBA"),
                                            QLatin1String(tarvo::test::kPassword), QString(), QString(), QString()}));
        principal_->show();
        ASSERT_EQ(EmpresaActiva, 2);
        ASSERT_EQ(GrupoEmpresasActivo, 2);
        ui::DialogService::instance().clearRecord();
    }
};

}  // namespace

// Every lookup of every window and of the dialogs they open whose rows come
// from a table that belongs to a company offers, in the second company, that
// company's rows only (or its group's): each lookup is a case, searched as the
// clerk searches it, every row it lists read for the company it belongs to.
TEST_F(BusquedasEmpresaDosTest, CadaBusquedaOfreceSoloLasFilasDeLaEmpresaActiva) {
    const QMap<QString, QString> tablas = busquedas::TablasDeEmpresa(DatosSesion->BaseDatosKelvo);
    ASSERT_TRUE(tablas.contains(QStringLiteral("SERIESDOCUMENTOS")));
    crearVentanas();
    const QList<QPair<QString, TCustomQvDBEditLookup *>> todas = busquedasDeVentanas();
    ASSERT_GE(todas.size(), 115);
    QStringList fallos;
    int casos = 0;
    QMap<QString, int> porTabla;
    for (const auto &[ventana, e] : todas) {
        const TTablaBusqueda t = TablaDeBusqueda(e->SQL());
        if (!tablas.contains(t.Tabla)) continue;
        const QString donde =
            ventana + QLatin1Char('/') + e->objectName() + QStringLiteral(" (") + t.Tabla + QStringLiteral(")");
        if (!e->DataBase()) e->SetDataBase(&DatosSesion->BaseDatosKelvo);
        if (!e->DataBase()->isConnected()) continue;
        ++casos;
        ++porTabla[t.Tabla];
        const int esperada = tablas[t.Tabla] == QLatin1String("EMPRESA") ? EmpresaActiva : GrupoEmpresasActivo;
        for (const QString &f : busquedas::FallosEmpresa(e, tablas, esperada))
            fallos << donde + QStringLiteral(": ") + f;
    }
    EXPECT_TRUE(fallos.isEmpty()) << fallos.size() << " de " << casos << ":\n"
                                  << fallos.join(QLatin1Char('\n')).toStdString();
    // The lookups over series, payment forms, warehouses, agents and carteras are among them.
    for (const char *t : {"SERIESDOCUMENTOS", "FORMASPAGO", "ALMACENES", "AGENTESVENTA", "CARTERAS"})
        EXPECT_GT(porTabla.value(QLatin1String(t)), 0) << t;
}
