// The two template maintenance windows over a fresh demo database with a second
// company group and company: what they list, what their buttons act on, the
// deletions, and the global export from the window.
#include "modulo/consultas/MantenimientoFormularios.h"
#include "modulo/consultas/MantenimientoListados.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/conexion/contexto_prueba.h"
#include "tests/modulo/datos/modulosdatos_prueba.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using tarvo::test::Control;

namespace {

// The type tabs, named after the kind of template the window keeps.
ui::TabPages *Pestanas(const QWidget *w) {
    auto *l = w->findChild<ui::TabPages *>(QStringLiteral("PageControlListados"));
    return l ? l : Control<ui::TabPages>(w, "PageControlFormularios");
}
ui::TabPages *Pestanas(const QWidget &w) { return Pestanas(&w); }

class VentanasPlantillas : public ModulosDatosPrueba {
protected:
    void SetUp() override {
        ModulosDatosPrueba::SetUp();
        tarvo::test::FijarContextoPrueba(fresh().path());
        ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro')");
        // Listings: group 1 has two of 6000 and one of 6130; group 2 one of 6000 and one of 6010.
        const char *listados[] = {"1, 'Alfa', 6000, 'x', 1", "2, 'Beta', 6000, 'y', 1", "3, 'Ajeno', 6000, 'z', 2",
                                  "4, 'SoloOtroGrupo', 6010, 'w', 2", "5, 'Renovar', 6130, NULL, 1"};
        for (const char *l : listados)
            ejecutar(QStringLiteral("INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, TIPOLISTADO, LISTADO, GRUPOEMPRESAS, "
                                    "PRIVADO, GENERADOR) VALUES (%1, 0, 2)")
                         .arg(QLatin1String(l)));
        // Forms: company 1 one of 6000, company 2 one of 6000 and one of 6001.
        const char *formularios[] = {"1, 'Contrato', 6000, 'f', 1", "2, 'Contrato Meseta', 6000, 'g', 2",
                                     "3, 'Otro tipo', 6001, 'h', 2"};
        for (const char *f : formularios)
            ejecutar(QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, TIPOFORMULARIO, FORMULARIO, "
                                    "EMPRESA, GENERADOR) VALUES (%1, 2)")
                         .arg(QLatin1String(f)));
        crearSesion();
        crearComunes();
        comunes_->AbrirTablasComunes();
        crearInformes();
    }
    // The values of a column over the rows of a window's query.
    static QStringList columna(db::DataSet &d, const char *campo) {
        QStringList r;
        const db::Bookmark b = d.getBookmark();
        for (d.first(); !d.eof(); d.next()) r << d.fieldByName(QLatin1String(campo)).asString();
        if (d.bookmarkValid(b)) d.gotoBookmark(b);
        return r;
    }
    QStringList textos() const {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) r << d.text;
        return r;
    }
};

TEST_F(VentanasPlantillas, ListadosDelGrupoYAccionesSobreElResaltado) {
    TFormMantenimientoListados w;
    w.show();
    // Opened from the menu: the "Contratos" tab with the group's types only.
    EXPECT_EQ(Pestanas(w)->tabText(Pestanas(w)->currentIndex()), "Contratos");
    EXPECT_EQ(columna(w.qTipos, "NombreTipoListado"), QStringList{"Contratos"});
    EXPECT_EQ(columna(w.qPlantillas, "NOMBRE"), (QStringList{"Alfa", "Beta"}));
    EXPECT_EQ(Control<QLabel>(w, "LabelTipo")->text(), "Listados del tipo: Contratos");
    // The edited template follows the highlighted one.
    w.qPlantillas.last();
    EXPECT_EQ(comunes_->tListados.fieldByName("NOMBRE").asString(), "Beta");
    EXPECT_TRUE(Control<QPushButton>(w, "BotonEditar")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(w, "BotonBorrar")->isEnabled());

    // "Consultas" holds 6130 only; "Facturación" nothing, and the actions go off.
    w.CargarTipos(2);
    EXPECT_EQ(columna(w.qTipos, "NombreTipoListado"), QStringList{"NoRenovados"});
    w.CargarTipos(3);
    EXPECT_TRUE(w.qTipos.isEmpty());
    EXPECT_TRUE(w.qPlantillas.isEmpty());
    EXPECT_FALSE(Control<QPushButton>(w, "BotonEditar")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(w, "BotonBorrar")->isEnabled());
    EXPECT_FALSE(Control<QAbstractButton>(w, "BotonExportar")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(w, "BotonNuevo")->isEnabled());
}

TEST_F(VentanasPlantillas, BorrarUnListadoQuedaGrabado) {
    TFormMantenimientoListados w;
    w.show();
    w.qPlantillas.first();  // Alfa
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QPushButton>(w, "BotonBorrar")->click();
    // Another user sees it gone at once.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LISTADOS WHERE IDLISTADOS = 1"), 0);
    EXPECT_EQ(columna(w.qPlantillas, "NOMBRE"), QStringList{"Beta"});
    // While the template is being edited nothing is deleted and nothing is said.
    comunes_->tListados.edit();
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QPushButton>(w, "BotonBorrar")->click();
    EXPECT_EQ(textos(), QStringList{"¿Desea eliminar el listado?"});
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LISTADOS WHERE IDLISTADOS = 2"), 1);
    comunes_->tListados.cancel();
}

TEST_F(VentanasPlantillas, AceptarSinPlantillaNoGraba) {
    TFormMantenimientoListados w;
    w.show();
    w.CargarTipos(2);  // Renovar, without template
    comunes_->tListados.edit();
    comunes_->tListados.fieldByName("NOMBRE").setValue("Renovar bis");
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QAbstractButton>(w, "BitBtnAceptar")->click();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    EXPECT_EQ(ui::DialogService::instance().record()[0].text, "No hay un listado definido");
    EXPECT_EQ(comunes_->tListados.state(), db::State::Edit);
    // The lists stay on the edited template meanwhile.
    EXPECT_FALSE(Pestanas(w)->isEnabled());
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QPushButton>(w, "BitBtnCancelar")->click();
    EXPECT_EQ(comunes_->tListados.state(), db::State::Browse);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LISTADOS WHERE NOMBRE = 'Renovar'"), 1);
}

// A name that another template of the same type already has, in the same company
// group (listings) or company (forms), is refused naming it, whatever its case;
// the row stays in edit with what was typed. The same name in another
// group or company, or of another type, is taken.
TEST_F(VentanasPlantillas, UnNombreQueYaTieneOtraPlantillaDelTipoSeRechaza) {
    ejecutar(
        "INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, TIPOFORMULARIO, FORMULARIO, EMPRESA, GENERADOR) "
        "VALUES (4, 'Segundo', 6000, 'k', 1, 2)");
    struct Caso {
        const char *nombre;
        bool listados;
        const char *actual;  // the template renamed
        const char *tecleado;
        const char *rechazo;  // empty: stored
    } casos[] = {
        {"listado repetido", true, "Beta", "ALFA", "Ya existe un listado «ALFA» del tipo «Contratos»."},
        {"listado de otro grupo", true, "Beta", "Ajeno", ""},
        {"formulario repetido", false, "Segundo", "CONTRATO", "Ya existe un formulario «CONTRATO» del tipo «Libre»."},
        {"formulario de otra empresa", false, "Segundo", "Contrato Meseta", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        std::unique_ptr<TFormMantenimientoPlantillas> w;
        if (c.listados)
            w = std::make_unique<TFormMantenimientoListados>();
        else
            w = std::make_unique<TFormMantenimientoFormularios>();
        w->show();
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        if (!c.listados) w->CargarTipos(1);
        db::DataSet &plantillas = c.listados ? static_cast<db::DataSet &>(comunes_->tListados)
                                             : static_cast<db::DataSet &>(comunes_->tFormularios);
        ASSERT_TRUE(w->qPlantillas.locate(QStringLiteral("NOMBRE"), QString::fromUtf8(c.actual)));
        ASSERT_EQ(plantillas.fieldByName("NOMBRE").asString(), QString::fromUtf8(c.actual));
        QLineEdit *nombre = w->findChild<QLineEdit *>(QStringLiteral("qvDBEditNombre"));
        ASSERT_NE(nombre, nullptr);
        nombre->setFocus();
        nombre->selectAll();
        QTest::keyClicks(nombre, QString::fromUtf8(c.tecleado));
        QTest::keyClick(nombre, Qt::Key_Return);
        const QString tabla = c.listados ? QStringLiteral("LISTADOS") : QStringLiteral("FORMULARIOS");
        const QString conNombre = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NOMBRE = '%2'");
        const int antes = contar(conNombre.arg(tabla, QString::fromUtf8(c.tecleado)));
        ui::DialogService::instance().clearRecord();
        ui::DialogService::instance().setScript({ui::Answer::OK});
        Control<QAbstractButton>(w, "BitBtnAceptar")->click();
        const int guardados = contar(conNombre.arg(tabla, QString::fromUtf8(c.tecleado))) - antes;
        if (*c.rechazo) {
            ASSERT_EQ(textos().size(), 1) << textos().join("\n").toStdString();
            EXPECT_TRUE(textos()[0].startsWith(QString::fromUtf8(c.rechazo))) << textos()[0].toStdString();
            EXPECT_EQ(guardados, 0);
            EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NOMBRE = '%2'")
                                 .arg(tabla, QString::fromUtf8(c.actual))),
                      1);
            EXPECT_NE(plantillas.state(), db::State::Browse);
            EXPECT_EQ(plantillas.fieldByName("NOMBRE").asString(), QString::fromUtf8(c.tecleado));
            ui::DialogService::instance().setScript({ui::Answer::OK});
            Control<QPushButton>(w, "BitBtnCancelar")->click();
        } else {
            EXPECT_TRUE(textos().isEmpty()) << textos().join("\n").toStdString();
            EXPECT_EQ(guardados, 1);
            // Back as it was, for the next case.
            ejecutar(QStringLiteral("UPDATE %1 SET NOMBRE = '%2' WHERE NOMBRE = '%3'")
                         .arg(tabla, QString::fromUtf8(c.actual), QString::fromUtf8(c.tecleado)));
        }
        EXPECT_EQ(plantillas.state(), db::State::Browse);
    }
}

TEST_F(VentanasPlantillas, AbiertaParaUnaPlantillaVaSuPestanaYLaAbre) {
    TFormMantenimientoListados w;
    w.EstablecerPlantillaInicial(6130, 5);
    w.show();
    EXPECT_EQ(Pestanas(w)->tabText(Pestanas(w)->currentIndex()), "Consultas");
    EXPECT_EQ(comunes_->tListados.fieldByName("IDLISTADOS").asInteger(), 5);
    // The designer opens on it once the window is up: an empty one says so.
    ASSERT_TRUE(QTest::qWaitFor([] { return !ui::DialogService::instance().record().isEmpty(); }, 5000));
    EXPECT_EQ(ui::DialogService::instance().record()[0].text, "No existe plantilla asociada ...");
}

TEST_F(VentanasPlantillas, ElUltimoFormularioDeSuTipoNoSeBorra) {
    TFormMantenimientoFormularios w;
    w.show();
    EXPECT_EQ(Pestanas(w)->tabText(Pestanas(w)->currentIndex()), "Formularios Libres");
    w.CargarTipos(1);
    // The company's types only; the other company's forms are not listed.
    EXPECT_EQ(columna(w.qTipos, "NombreTipoDocumento"), QStringList{"Contratos"});
    EXPECT_EQ(columna(w.qPlantillas, "NOMBRE"), QStringList{"Contrato"});
    // The other company's contract form gone, this one is the last of its type in the whole table.
    db().executeImmediate("DELETE FROM FORMULARIOS WHERE IDFORMULARIOS = 2");
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(w, "BotonBorrar")->click();
    EXPECT_EQ(textos().join('|').toStdString(),
              "¿Desea eliminar el formulario?|No se puede eliminar el formulario,\r\nporque es el último formulario de "
              "su tipo.");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FORMULARIOS WHERE IDFORMULARIOS = 1"), 1);
    // With another of its type, while it is being edited: first the changes.
    db().executeImmediate(
        "INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, TIPOFORMULARIO, FORMULARIO, EMPRESA) "
        "VALUES (9, 'Otro contrato', 6000, 'k', 2)");
    comunes_->tFormularios.edit();
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(w, "BotonBorrar")->click();
    EXPECT_EQ(textos().value(1), "Confirme los cambios antes de eliminar el Formulario.");
    comunes_->tFormularios.cancel();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QPushButton>(w, "BotonBorrar")->click();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM FORMULARIOS WHERE IDFORMULARIOS = 1"), 0);
}

// A tab whose lists highlight no template shows none in the edits, not the
// one another tab left current; back on that tab, the edits show it again.
TEST_F(VentanasPlantillas, SinFormularioResaltadoLosEditsNoMuestranNinguno) {
    TFormMantenimientoFormularios w;
    w.show();
    w.CargarTipos(1);
    ASSERT_EQ(columna(w.qPlantillas, "NOMBRE"), QStringList{"Contrato"});
    EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditNombre")->text().toStdString(), "Contrato");
    EXPECT_TRUE(Control<TqvDBEdit>(w, "qvDBEditNombre")->isEnabled());
    w.CargarTipos(0);
    EXPECT_EQ(Pestanas(w)->tabText(Pestanas(w)->currentIndex()), "Formularios Libres");
    ASSERT_TRUE(w.qPlantillas.isEmpty());
    EXPECT_EQ(comunes_->tFormularios.fieldByName("NOMBRE").asString().toStdString(), "Contrato");
    EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditNombre")->text().toStdString(), "");
    EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditObservaciones")->text().toStdString(), "");
    EXPECT_FALSE(Control<TqvDBEdit>(w, "qvDBEditNombre")->isEnabled());
    w.CargarTipos(1);
    EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditNombre")->text().toStdString(), "Contrato");
    EXPECT_TRUE(Control<TqvDBEdit>(w, "qvDBEditNombre")->isEnabled());
}

TEST_F(VentanasPlantillas, ExportacionGlobalDesdeLaVentana) {
    TFormMantenimientoListados w;
    w.show();
    const QString carpeta = QDir(home()).filePath("exportacion");
    QDir().mkpath(carpeta);
    // Without a folder the panel shows, and its "Aceptar" says so.
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    Control<QPushButton>(w, "BotonExportacionGlobal")->click();
    EXPECT_TRUE(Control<QFrame>(w, "PanelExportacion")->isVisible());
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QFrame>(w, "PanelExportacion")->findChild<QPushButton *>("BotonAceptarExportacion")->click();
    EXPECT_EQ(textos(), QStringList{"Debe de seleccionar un directorio para Exportar los Listados"});

    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(carpeta)});
    Control<QPushButton>(w, "BotonExportacionGlobal")->click();
    EXPECT_EQ(w.CarpetaExportacion, carpeta);
    // Every company group's templates, sorted by the type's export name, descending.
    EXPECT_EQ(columna(w.RxExportacionGlobal, "NombreTipoListado"),
              (QStringList{"ContratosPeriodos", "ContratosCabecera", "ContratosCabecera", "ContratosCabecera",
                           "ConsultaNoRenovados"}));
    Control<QFrame>(w, "PanelExportacion")->findChild<QPushButton *>("BotonSeleccionarTodos")->click();
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QFrame>(w, "PanelExportacion")->findChild<QPushButton *>("BotonAceptarExportacion")->click();
    EXPECT_EQ(textos(), QStringList{"El Proceso de Exportación se ha realizado correctamente"});
    EXPECT_FALSE(Control<QFrame>(w, "PanelExportacion")->isVisible());
    QFile indice(QDir(carpeta).filePath("Listados.QRX"));
    EXPECT_EQ(indice.size(), 5 * 464);
    for (const char *f : {"Alfa.QR2", "Beta.QR2", "Ajeno.QR2", "SoloOtroGrupo.QR2", "Renovar.QR2"})
        EXPECT_TRUE(QFile::exists(QDir(carpeta).filePath(QLatin1String(f)))) << f;
}

}  // namespace

#include "modulo/consultas/SeleccionarDirectorio.h"

#include <QFileSystemModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

TEST(SeleccionarDirectorio, CarpetaExistenteYRespuestaDelGuion) {
    QTemporaryDir dir;
    const QString base = QDir(dir.path()).filePath("a/b");
    ASSERT_TRUE(QDir().mkpath(base));
    // A path that does not exist selects its longest existing parent.
    EXPECT_EQ(CarpetaExistente(base + "/no/existe"), QDir::cleanPath(base));
    EXPECT_EQ(CarpetaExistente(base), QDir::cleanPath(base));
    TFormSeleccionarDirectorio d;
    d.SetPath(base + "/no/existe");
    EXPECT_EQ(d.Path(), QDir::cleanPath(base));
    EXPECT_EQ(Control<QLineEdit>(d, "Listados")->text(), QDir::toNativeSeparators(QDir::cleanPath(base)));
    EXPECT_TRUE(Control<QLineEdit>(d, "Listados")->isReadOnly());

    ui::DialogService::instance().setScript(
        {ui::ScriptedAnswer::typed(base), ui::ScriptedAnswer::typed(base + "/x"), ui::Answer::Cancel});
    EXPECT_EQ(ElegirCarpetaExportacion(nullptr), QDir::cleanPath(base));
    // The tree gives only folders that exist; neither does the script.
    EXPECT_EQ(ElegirCarpetaExportacion(nullptr), QString());
    EXPECT_EQ(ElegirCarpetaExportacion(nullptr), QString());
    ui::DialogService::instance().clearScript();
}

TEST(SeleccionarDirectorio, SoloCarpetasSinEnlaces) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(d.mkpath("real"));
    ASSERT_TRUE(QFile::link(d.filePath("real"), d.filePath("enlace")));
    QFile f(d.filePath("fichero.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TFormSeleccionarDirectorio w;
    w.SetPath(dir.path());
    auto *modelo = Control<QTreeView>(w, "Direccion")->model();
    const QPersistentModelIndex raiz(Control<QTreeView>(w, "Direccion")->currentIndex());
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelo->rowCount(raiz) > 0; }, 10000));
    QStringList hijos;
    for (int i = 0; i < modelo->rowCount(raiz); ++i) hijos << modelo->index(i, 0, raiz).data().toString();
    EXPECT_EQ(hijos, QStringList{"real"});
}

// The folders listed by name, whatever the order the file system gives them in.
TEST(SeleccionarDirectorio, LasCarpetasSeListanPorNombre) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QStringList hechas{"zona", "Bajas", "agentes", "Marzo", "clientes"};
    for (const QString &c : hechas) ASSERT_TRUE(d.mkpath(c));
    TFormSeleccionarDirectorio w;
    w.SetPath(dir.path());
    auto *modelo = Control<QTreeView>(w, "Direccion")->model();
    const QPersistentModelIndex raiz(Control<QTreeView>(w, "Direccion")->currentIndex());
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelo->rowCount(raiz) == hechas.size(); }, 10000));
    QTest::qWait(50);
    QStringList hijos;
    for (int i = 0; i < modelo->rowCount(raiz); ++i) hijos << modelo->index(i, 0, raiz).data().toString();
    EXPECT_EQ(hijos, (QStringList{"agentes", "Bajas", "clientes", "Marzo", "zona"})) << hijos.join(", ").toStdString();
}

}  // namespace
