// The search window: its columns and size from the designer's formats, the list
// it builds (distinct codes, designed order, condition), searching while typing,
// other-column searches, sorting and the error box.
#include "busquedas_comun.h"

#include "plataforma/sistema/programlog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace busquedas;

namespace {

// Opens a window the way the lookup edit does and lets accion look at it.
struct Ventana {
    QStringList sql;
    QStringList formatos{"CODIGO@4@Código", "NOMBRE@40@Nombre"};
    QStringList origenes;
    int modo = 0;
    QString texto;
    bool grande = true, funcionamientoGrande = false, contar = true, clientes = false, repetidos = false;
    int ignorar = 0;
    QString caption = QStringLiteral("Seleccione");
    db::Params params;

    void abrir(fb::Database *base, TqvScan &s) {
        QStringList t = sql;
        qvscan::Inicio i;
        i.Clientes = clientes;
        i.Repetidos = repetidos;
        i.TipoOrdenacion = modo;
        i.FormatoCampos = formatos;
        i.OrigenFormatoCampos = origenes;
        i.TextoScan = texto;
        i.CaptionVentana = caption;
        i.DataBase = base;
        i.Parametros = params;
        i.VerGrande = grande;
        i.Funcionamiento_Grande = funcionamientoGrande;
        i.ContarRegistros = contar;
        i.Caract_Ignorar_Codigo = ignorar;
        s.Inicializar(i, t);
        s.show();
        QCoreApplication::processEvents();
    }
};

const QStringList kZonas{"SELECT Z.CODIGO,", "Z.NOMBRE, Z.IDZONAS", "FROM ZONAS Z"};
const QStringList kClientes{"SELECT C.CODIGO,", "C.NOMBRE, C.LOCALIDAD", "FROM CLIENTES C"};

QStringList codigos(TqvScan &s) {
    QStringList r;
    if (!s.qvQueryScan.active()) return r;
    s.qvQueryScan.first();
    while (!s.qvQueryScan.eof()) {
        r << s.qvQueryScan.field(0)->asString();
        s.qvQueryScan.next();
    }
    s.qvQueryScan.first();
    return r;
}

}  // namespace

TEST(BusquedasPiezas, CamposDeLaConsultaDisenada) {
    struct Caso {
        const char *linea;
        const char *codigo;
    };
    for (const Caso &c :
         {Caso{"SELECT C.CODIGO, C.NOMBRE", "C.CODIGO"}, Caso{"select codigo AS COD,", "codigo"},
          Caso{"SELECT FIRST 50 A.CODIGO,", "A.CODIGO"}, Caso{"SELECT MAX(V.ANIO) AS A,", "MAX(V.ANIO)"}})
        EXPECT_EQ(qvsql::ExtraerCampoCodigo(c.linea), c.codigo) << c.linea;
    // The edit itself does not skip FIRST.
    EXPECT_EQ(qvsql::ExtraerCampoCodigo("SELECT FIRST 50 A.CODIGO,", false), "FIRST 50 A.CODIGO");

    for (const Caso &c : {Caso{"C.NOMBRE, C.LOCALIDAD", "C.NOMBRE"}, Caso{"NOMBRE AS NOM, X", "NOMBRE"},
                          Caso{"  A.NOMBRE_LARGO2, B", "A.NOMBRE_LARGO"}, Caso{"SUBSTRING(A.N FROM 1)", "SUBSTRING"}})
        EXPECT_EQ(qvsql::ExtraerCampoNombre(c.linea), c.codigo) << c.linea;

    struct Tabla {
        QStringList sql;
        const char *tabla, *alias;
    };
    for (const Tabla &t : {Tabla{{"SELECT A,", "B", "FROM CLIENTES C"}, "CLIENTES", " C"},
                           Tabla{{"SELECT A,", "B", "FROM ZONAS"}, "ZONAS", "ZONAS"}}) {
        QString tabla, alias;
        qvsql::ExtraerTabla(t.sql, tabla, alias);
        EXPECT_EQ(tabla, t.tabla);
        EXPECT_EQ(alias, t.alias);
    }
    EXPECT_EQ(qvsql::Cualificar("NOMBRE", " C"), "C.NOMBRE");
    EXPECT_EQ(qvsql::Cualificar("X.NOMBRE", " C"), "X.NOMBRE");
}

// A format line is field, "@", width, "@" and title; a line in another form
// (the grid's own, with tabs) names no title and adds no width.
TEST(BusquedasPiezas, LineasDeFormatoDeLasColumnas) {
    struct Caso {
        const char *linea;
        const char *campo, *titulo;
        bool separada, numerico;
        int total;
    };
    for (const Caso &c : {Caso{"CODIGO@7@Código", "CODIGO", "Código", true, true, 7},
                          Caso{"CODIGO@4@Código", "CODIGO", "Código", true, true, 12},
                          Caso{"NOMBRE@ancho@Nombre", "NOMBRE", "Nombre", true, false, 0},
                          Caso{"NOTA@20@Nota @ fecha", "NOTA", "Nota @ fecha", true, true, 20},
                          Caso{"CODIGO\t7\tCódigo", "CODIGO\t7\tCódigo", "", false, false, 0}}) {
        const qvscan::FormatoColumna f = qvscan::LeerFormato(QString::fromUtf8(c.linea));
        EXPECT_EQ(f.Campo, QString::fromUtf8(c.campo)) << c.linea;
        EXPECT_EQ(f.Titulo, QString::fromUtf8(c.titulo)) << c.linea;
        EXPECT_EQ(f.Separada, c.separada) << c.linea;
        EXPECT_EQ(f.AnchoNumerico, c.numerico) << c.linea;
        EXPECT_EQ(qvscan::AnchoEnTotal(f), c.total) << c.linea;
    }
    EXPECT_EQ(qvscan::LineaRejilla("NIF@12@N.I.F."), "NIF\t12\tN.I.F.");
}

TEST(BusquedasPiezas, AnchoDeLaVentanaPorColumnas) {
    struct Caso {
        int largo;
        bool tarifas;
        int ancho;
    };
    for (const Caso &c : {Caso{100, false, 600}, Caso{60, false, 450}, Caso{60, true, 753}, Caso{200, false, 1000},
                          Caso{200, true, 1000}, Caso{130, true, 780}})
        EXPECT_EQ(TqvScan::AnchoPorColumnas(c.largo, c.tarifas), c.ancho) << c.largo << " " << c.tarifas;
}

// The designer's formats become the grid's columns and titles, the other-search
// choices, the F2 and F4 labels and the total width in characters.
TEST_F(BusquedasTest, FormatoCamposDaLasColumnasDeLaVentana) {
    Ventana v;
    v.sql = kClientes;
    v.formatos = {"CODIGO@4@Código", "NOMBRE@40@Nombre", "LOCALIDAD@20@Localidad"};
    TqvScan s;
    v.abrir(&db(), s);
    const QList<ui::GridColumn> &cols = s.qvDBGridScan->columns();
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(cols[0].fieldName, "CODIGO");
    EXPECT_EQ(cols[0].title, "Código");
    EXPECT_EQ(cols[0].width, 4);
    EXPECT_EQ(cols[1].fieldName, "NOMBRE");
    EXPECT_EQ(cols[1].title, "Nombre");
    EXPECT_EQ(cols[2].title, "Localidad");
    ASSERT_EQ(s.ComboBoxOtrasBusquedas->count(), 3);
    EXPECT_EQ(s.ComboBoxOtrasBusquedas->itemText(2), "Localidad");
    EXPECT_EQ(s.LabelF2->text(), "   F2\nCódigo");
    EXPECT_EQ(s.LabelF4->text(), "   F4\nNombre");
    // "Código" is longer than its width of 4: it counts 6 + 6.
    EXPECT_EQ(s.Long(), 12 + 40 + 20);
    // 6 x 72 is below the floor of 450; the captions and buttons ask for more still.
    EXPECT_EQ(TqvScan::AnchoPorColumnas(s.Long(), false), 450);
    const int ancho = s.width();
    EXPECT_EQ(ancho, std::max(450, s.minimumSizeHint().width()));
    EXPECT_EQ(s.FormatoCamposQuery().value(1), "NOMBRE\t40\tNombre");
    EXPECT_EQ(s.Tabla(), "CLIENTES");
    EXPECT_EQ(s.CampoCodigo(), "C.CODIGO");
    EXPECT_EQ(s.CampoNombre(), "C.NOMBRE");
    // The window widens itself once, shortly after it is shown.
    QTest::qWait(350);
    EXPECT_EQ(s.width(), ancho + 2);
    QDir().mkpath(BUSQUEDAS_ARTEFACTOS);
    EXPECT_TRUE(s.grab().save(QString(BUSQUEDAS_ARTEFACTOS) + "/ventana_scan.png"));
}

// The code column written in upper case makes the list distinct unless repeated
// values are asked for; written in mixed case it does not.
TEST_F(BusquedasTest, DistinctSegunComoSeEscribeElCodigo) {
    struct Caso {
        QStringList sql;
        bool repetidos;
        bool distinct;
    };
    const Caso casos[] = {
        {kZonas, false, true},
        {kZonas, true, false},
        {{"SELECT Z.Codigo,", "Z.NOMBRE", "FROM ZONAS Z"}, false, false},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.sql = c.sql;
        v.repetidos = c.repetidos;
        TqvScan s;
        v.abrir(&db(), s);
        EXPECT_EQ(s.qvQueryScan.sql().at(0).contains("DISTINCT"), c.distinct)
            << s.qvQueryScan.sql().text().toStdString();
        EXPECT_EQ(s.qvQueryScan.recordCount(), 7);
    }
}

// A designed ORDER BY wins over the mode's order; without one the name search
// orders by the name column and the code search by the code column.
TEST_F(BusquedasTest, OrdenDisenadoOPorModo) {
    struct Caso {
        QStringList sql;
        int modo;
        const char *ultimaLinea;
        const char *primero;
    };
    QStringList conOrden = kZonas;
    conOrden << "ORDER BY Z.IDZONAS DESC";
    const Caso casos[] = {
        {kZonas, 0, "ORDER BY Z.CODIGO", "AND"},
        {kZonas, 1, "ORDER BY Z.NOMBRE", "AND"},
        {conOrden, 1, "ORDER BY Z.IDZONAS DESC", "NOR"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.sql = c.sql;
        v.modo = c.modo;
        TqvScan s;
        v.abrir(&db(), s);
        EXPECT_EQ(s.qvQueryScan.sql().lines().last(), c.ultimaLinea);
        ASSERT_TRUE(s.qvQueryScan.active());
        EXPECT_EQ(s.qvQueryScan.field(0)->asString(), c.primero);
    }
}

// The three modes search the code's beginning, the name's beginning and any part
// of the name, in any case.
TEST_F(BusquedasTest, ModosDeBusqueda) {
    struct Caso {
        int modo;
        const char *texto;
        QStringList codigos;
    };
    const Caso casos[] = {
        {0, "v", {"VCEN", "VNOR", "VSUR"}},
        {1, "valencia", {"VCEN", "VNOR", "VSUR"}},
        {1, "norte", {}},
        {2, "norte", {"VNOR"}},
        {2, "%cor", {"MAD"}},
        // Without regard to case or accents, also where UPPER leaves "ñ" and "í" as they are.
        {2, "CATALUÑA", {"CAT"}},
        {2, "cataluna", {"CAT"}},
        {2, "pais", {"NOR"}},
        {2, "PAÍS VASCO", {"NOR"}},
        {1, "aragon", {"NOR"}},
        {1, "ANDALUCÍA", {"AND"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        Ventana v;
        v.sql = kZonas;
        v.modo = c.modo;
        v.texto = c.texto;
        TqvScan s;
        v.abrir(&db(), s);
        QStringList r = codigos(s);
        if (c.modo != 0) r.sort();
        EXPECT_EQ(r, c.codigos);
        EXPECT_EQ(s.StaticTextNumeroRegistros->text(), QString("Nº Reg: %1").arg(c.codigos.size()));
    }
}

// Searching while typing: the small window lists every row and positions on the
// text; the large one, with the automatic search on, lists again after more
// than four characters; F4 lists by name at once.
TEST_F(BusquedasTest, BusquedaAlTeclear) {
    {
        Ventana v;
        v.sql = kZonas;
        v.grande = false;
        v.modo = 0;
        v.texto = "VN";
        TqvScan s;
        v.abrir(&db(), s);
        EXPECT_EQ(s.qvQueryScan.recordCount(), 7);
        EXPECT_EQ(s.qvQueryScan.field(0)->asString(), "VNOR");
        EXPECT_EQ(s.wwIncrementalSearchScan->text(), "VN");
        s.wwIncrementalSearchScan->end(false);
        QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_Backspace);
        QTest::keyClicks(s.wwIncrementalSearchScan, "S");
        EXPECT_EQ(s.qvQueryScan.field(0)->asString(), "VSUR");
        EXPECT_EQ(s.TextoTecleado(), "VS");
    }
    {
        Ventana v;
        v.sql = kZonas;
        v.modo = 1;
        TqvScan s;
        v.abrir(&db(), s);
        EXPECT_EQ(s.qvQueryScan.recordCount(), 7);
        EXPECT_FALSE(s.AutoScanActivo());
        // The box starts unticked; a tick and an untick leave the automatic search on.
        s.chkDesactivarAutoscan->click();
        s.chkDesactivarAutoscan->click();
        EXPECT_TRUE(s.AutoScanActivo());
        QTest::keyClicks(s.wwIncrementalSearchScan, "Vale");
        EXPECT_EQ(s.qvQueryScan.recordCount(), 7);
        QTest::keyClicks(s.wwIncrementalSearchScan, "n");
        EXPECT_EQ(s.qvQueryScan.recordCount(), 3);
        EXPECT_EQ(s.StaticTextNumeroRegistros->text(), "Nº Reg: 3");
        // Backspace switches it off again.
        QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_Backspace);
        EXPECT_FALSE(s.AutoScanActivo());
        s.wwIncrementalSearchScan->selectAll();
        QTest::keyClicks(s.wwIncrementalSearchScan, "madrid");
        EXPECT_EQ(s.qvQueryScan.recordCount(), 3);
        QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_F4);
        EXPECT_EQ(codigos(s), QStringList{"MAD"});
        EXPECT_EQ(s.windowTitle(), "Seleccione Búsqueda por Nombre");
        // F5 searches inside the name.
        s.wwIncrementalSearchScan->selectAll();
        QTest::keyClicks(s.wwIncrementalSearchScan, "sur");
        QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_F5);
        EXPECT_EQ(codigos(s), QStringList{"VSUR"});
    }
    {
        // Without a caption, the table in words, not as the database spells it.
        Ventana v;
        v.sql = kZonas;
        v.caption.clear();
        TqvScan s;
        v.abrir(&db(), s);
        EXPECT_EQ(s.windowTitle(), "Búsqueda por Código de Zonas");
        EXPECT_EQ(qvsql::NombreLegible("SeriesDocumentos"), "Series Documentos");
        EXPECT_EQ(qvsql::NombreLegible("CODIGOS_POSTALES"), "Codigos Postales");
    }
}

// Quotes in the searched text are values: no error, no other rows.
TEST_F(BusquedasTest, TextoConComillasEnLaVentana) {
    for (const char *texto : {"' OR ''='", "x\" OR \"\"=\"", "'; DELETE FROM ZONAS; --"}) {
        for (int modo : {0, 1, 2}) {
            Ventana v;
            v.sql = kZonas;
            v.modo = modo;
            v.texto = texto;
            TqvScan s;
            v.abrir(&db(), s);
            EXPECT_TRUE(s.qvQueryScan.active());
            EXPECT_EQ(s.qvQueryScan.recordCount(), 0);
        }
    }
    EXPECT_TRUE(mensajes().isEmpty()) << mensajes().join("|").toStdString();
}

// Ignored leading code characters: the box shows that many "_" before the text,
// with the text selected, and the code search matches any characters there.
TEST_F(BusquedasTest, CaracteresIgnoradosDelCodigo) {
    Ventana v;
    v.sql = kClientes;
    v.texto = "001";
    v.ignorar = 2;
    TqvScan s;
    v.abrir(&db(), s);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.wwIncrementalSearchScan->text(), "__001");
    EXPECT_EQ(s.wwIncrementalSearchScan->selectedText(), "001");
    EXPECT_EQ(codigos(s), QStringList{"00001"});
}

// A large customer list opened without a text waits for a search; the count can
// be switched off.
TEST_F(BusquedasTest, ListaGrandeDeClientesEsperaUnaBusqueda) {
    struct Caso {
        bool clientes, contar;
        int filas;
        const char *cuenta;
    };
    for (const Caso &c : {Caso{true, true, 0, "Nº Reg: ¿?"}, Caso{false, true, 20, "Nº Reg: 20"},
                          Caso{false, false, 20, "Nº Reg: ¿?"}}) {
        Ventana v;
        v.sql = kClientes;
        v.clientes = c.clientes;
        v.contar = c.contar;
        TqvScan s;
        v.abrir(&db(), s);
        EXPECT_EQ(s.qvQueryScan.active() ? s.qvQueryScan.recordCount() : 0, c.filas);
        EXPECT_EQ(s.StaticTextNumeroRegistros->text(), c.cuenta);
        EXPECT_EQ(s.BotonF6->isVisibleTo(&s), c.clientes);
    }
}

// Sorting by a column title rewrites the list's ORDER line and keeps the search.
TEST_F(BusquedasTest, OrdenarPorUnaColumna) {
    Ventana v;
    v.sql = kZonas;
    v.modo = 0;
    v.texto = "V";
    TqvScan s;
    v.abrir(&db(), s);
    s.TituloPulsado("NOMBRE", false);
    EXPECT_EQ(s.OrdenarelCampoDescendente->text(), "Ordenar Descendente por el Campo:   Nombre");
    s.OrdenarelCampoDescendente->trigger();
    EXPECT_EQ(s.qvQueryScan.sql().lines().last(), "ORDER BY NOMBRE DESC;");
    EXPECT_EQ(codigos(s), (QStringList{"VSUR", "VNOR", "VCEN"}));
    s.OrdenarelCampoAscendente->trigger();
    EXPECT_EQ(codigos(s), (QStringList{"VCEN", "VNOR", "VSUR"}));
    EXPECT_TRUE(mensajes().isEmpty()) << mensajes().join("|").toStdString();
    s.OrdenarConsulta(&s.qvQueryScan, "", " ASC");
    EXPECT_EQ(mensajes(), QStringList{"Error, Imposible Ordenar por este Campo"});
}

// Another column from the combo: the floating panel asks for the text, Esc
// closes only the panel, its Aceptar searches that column.
TEST_F(BusquedasTest, OtraColumnaConElPanelFlotante) {
    Ventana v;
    v.sql = kClientes;
    v.formatos = {"CODIGO@5@Código", "NOMBRE@40@Nombre", "LOCALIDAD@20@Localidad"};
    TqvScan s;
    v.abrir(&db(), s);
    s.ComboBoxOtrasBusquedas->setCurrentIndex(2);
    s.ElegirOtraBusqueda(2);
    EXPECT_TRUE(s.PanelScanBuscar->isVisible());
    EXPECT_EQ(s.LabelBuscarPor->text(), "Scan por LOCALIDAD");
    QTest::keyClick(s.EditBuscarScan, Qt::Key_Escape);
    EXPECT_FALSE(s.PanelScanBuscar->isVisible());
    EXPECT_TRUE(s.isVisible());

    s.ElegirOtraBusqueda(2);
    QTest::keyClicks(s.EditBuscarScan, "torr");
    QTest::keyClick(s.EditBuscarScan, Qt::Key_Return);
    EXPECT_FALSE(s.PanelScanBuscar->isVisible());
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.CampoNombre(), "C.LOCALIDAD");
    EXPECT_EQ(s.windowTitle(), "Seleccione Scan por Localidad");
    EXPECT_EQ(codigos(s), QStringList{"00006"});
}

// A SELECT the server refuses shows the error box and leaves the list closed.
TEST_F(BusquedasTest, ErrorDeLaConsultaEnLaVentana) {
    Ventana v;
    v.sql = {"SELECT Z.CODIGO,", "Z.NOMBRE, Z.NOEXISTE", "FROM ZONAS Z"};
    TqvScan s;
    v.abrir(&db(), s);
    EXPECT_FALSE(s.qvQueryScan.active());
    bool caja = false;
    for (const ui::ShownDialog &d : ui::DialogService::instance().record())
        if (d.kind == ui::DialogKind::Error && d.text.startsWith("Error en el Scan, detalles:\n")) caja = true;
    EXPECT_TRUE(caja) << mensajes().join("|").toStdString();
    EXPECT_TRUE(s.isVisible());
}

// The message of a refused search reads the reason in Spanish; the engine's own
// words and the statement are in the program's log, not in the box.
TEST_F(BusquedasTest, ElErrorDelScanDiceElMotivoEnCastellanoYAnotaElDelMotor) {
    QFile::remove(sys::programLogPath());
    Ventana v;
    v.sql = {"SELECT Z.CODIGO,", "Z.NOMBRE, Z.NOEXISTE", "FROM ZONAS Z"};
    TqvScan s;
    v.abrir(&db(), s);
    QStringList cajas;
    for (const ui::ShownDialog &d : ui::DialogService::instance().record())
        if (d.kind == ui::DialogKind::Error) cajas << d.text;
    ASSERT_FALSE(cajas.isEmpty());
    for (const QString &t : cajas) {
        EXPECT_TRUE(t.startsWith("Error en el Scan, detalles:\n")) << t.toStdString();
        for (const char *ingles : {"Dynamic SQL", "Column unknown", "NOEXISTE", "SELECT"})
            EXPECT_FALSE(t.contains(QLatin1String(ingles))) << t.toStdString();
        EXPECT_TRUE(t.contains("La base de datos no ha podido hacer la búsqueda")) << t.toStdString();
    }
    QFile log(sys::programLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString anotado = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(anotado.contains("NOEXISTE")) << anotado.toStdString();
    EXPECT_TRUE(anotado.contains("FROM ZONAS Z")) << anotado.toStdString();
}

// The search window stays on top of the program's windows. A refused search
// raises its box while the window is being shown (before the platform knows it
// as modal): the box belongs to the search window, and stays on top with it,
// instead of opening behind it where nobody can answer it.
TEST_F(BusquedasTest, LaCajaDeErrorSeAbreSobreLaVentanaDeBusquedaModal) {
    ui::DialogService &servicio = ui::DialogService::instance();
    servicio.clearScript();
    servicio.setInteractiveWithoutScreen(true);
    struct Fin {
        ~Fin() {
            ui::DialogService::instance().setInteractiveWithoutScreen(false);
            ui::DialogService::instance().setScript({});
        }
    } fin;
    ventana_->show();
    QStringList sql{"SELECT Z.CODIGO,", "Z.NOMBRE, Z.NOEXISTE", "FROM ZONAS Z"};
    TqvScan s;
    qvscan::Inicio i;
    i.FormatoCampos = {"CODIGO@4@Código", "NOMBRE@40@Nombre"};
    i.CaptionVentana = "Seleccione";
    i.DataBase = &db();
    s.Inicializar(i, sql);
    QPointer<QWidget> duenio;
    bool encima = false, vista = false;
    int rondas = 0;
    QTimer sondeo;
    sondeo.setInterval(5);
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (auto *caja = qobject_cast<QMessageBox *>(m)) {
            vista = true;
            duenio = caja->parentWidget();
            encima = caja->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            QTest::mouseClick(caja->buttons().value(0), Qt::LeftButton);
        } else if (m == &s && (vista || ++rondas > 400)) {
            s.reject();
        }
    });
    sondeo.start();
    s.exec();
    sondeo.stop();
    ASSERT_TRUE(vista);
    EXPECT_EQ(duenio.data(), &s);
    EXPECT_TRUE(encima);
}

// The columns of a designed SELECT by the names the list gives them, each with
// the expression it comes from: aliases, joined tables, functions, FIRST and
// DISTINCT, text literals with commas.
TEST(BusquedasPiezas, OrigenDeCadaColumnaListada) {
    const QStringList contrato{
        "SELECT CL.CODIGO,",
        "CL.NOMBRE, CL.NIF, C.CODIGO AS CODIGOCONTRATO, C.NOMBRE AS NOMBRECONTRATO, CL.RAZONSOCIAL, "
        "CL.TELEFONO1, CL.DIRECCION, C.IDCONTRATOSCABECERA",
        "FROM CONTRATOSCABECERA C",
        "INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE",
        "WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0",
        "ORDER BY CL.CODIGO"};
    const QHash<QString, QString> o = qvsql::OrigenesColumnas(contrato);
    const QHash<QString, QString> esperado{{"CODIGO", "CL.CODIGO"},
                                           {"NOMBRE", "CL.NOMBRE"},
                                           {"NIF", "CL.NIF"},
                                           {"CODIGOCONTRATO", "C.CODIGO"},
                                           {"NOMBRECONTRATO", "C.NOMBRE"},
                                           {"RAZONSOCIAL", "CL.RAZONSOCIAL"},
                                           {"TELEFONO1", "CL.TELEFONO1"},
                                           {"DIRECCION", "CL.DIRECCION"},
                                           {"IDCONTRATOSCABECERA", "C.IDCONTRATOSCABECERA"}};
    EXPECT_EQ(o, esperado);
    struct Caso {
        QStringList sql;
        const char *campo, *origen;
    } casos[] = {
        {{"SELECT FIRST 10 DISTINCT A.CODIGO,", "A.NOMBRE FROM ARTICULOS A"}, "CODIGO", "A.CODIGO"},
        {{"SELECT A.CODIGO, COALESCE(A.NOMBRE, 'x, y') AS NOMBRE", "FROM ARTICULOS A"},
         "NOMBRE",
         "COALESCE(A.NOMBRE, 'x, y')"},
        {{"SELECT A.CODIGO, A.NOMBRE NOMBREART", "FROM ARTICULOS A"}, "NOMBREART", "A.NOMBRE"},
        {{"SELECT A.CODIGO, (SELECT MAX(F.NOMBRE) FROM FAMILIAS F) AS FAMILIA", "FROM ARTICULOS A"},
         "FAMILIA",
         "(SELECT MAX(F.NOMBRE) FROM FAMILIAS F)"},
        {{"select codigo, nombre as \"Nombre\" from zonas"}, "NOMBRE", "nombre"},
        {{"SELECT CODIGO,", "NOMBRE", "FROM ZONAS"}, "NOMBRE", "NOMBRE"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.sql.join(' ').toStdString());
        EXPECT_EQ(qvsql::OrigenesColumnas(c.sql).value(c.campo), QString::fromLatin1(c.origen));
    }
    // A column the list does not name is qualified by the FROM line's alias, as before.
    EXPECT_EQ(qvsql::ColumnaDeBusqueda(o, "RAZONSOCIAL", " C"), "CL.RAZONSOCIAL");
    EXPECT_EQ(qvsql::ColumnaDeBusqueda(o, "OTRA", " C"), "C.OTRA");
}

// Enter and the double click take the current row; the F6 event gets its code.
TEST_F(BusquedasTest, EnterDobleClicYF6) {
    Ventana v;
    v.sql = kZonas;
    TqvScan s;
    QString f6;
    s.FOnF6Click = [&](QObject *, const QString &codigo) { f6 = codigo; };
    v.abrir(&db(), s);
    s.qvQueryScan.locate("CODIGO", "CAT");
    QTest::keyClick(s.qvDBGridScan, Qt::Key_F6);
    EXPECT_EQ(f6, "CAT");
    QTest::keyClick(s.qvDBGridScan, Qt::Key_Return);
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_EQ(s.ValorResultado.toString(), "CAT");
}

// TarvoAnalitica's build: a window at least 600 pixels wide, the other-column
// search asks for its text in an input box, only Enter gives a result value,
// and the lookup edit has no article mode.
TEST_F(BusquedasTest, ProgramaDeAnaliticas) {
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    EXPECT_EQ(TqvScan::AnchoPorColumnas(60, false), 600);
    EXPECT_EQ(TqvScan::AnchoPorColumnas(150, false), 900);
    {
        Ventana v;
        v.sql = kClientes;
        v.formatos = {"CODIGO@5@Código", "NOMBRE@40@Nombre", "LOCALIDAD@20@Localidad"};
        TqvScan s;
        v.abrir(&db(), s);
        ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed("torr")});
        s.ComboBoxOtrasBusquedas->setCurrentIndex(2);
        s.ElegirOtraBusqueda(2);
        EXPECT_FALSE(s.PanelScanBuscar->isVisible());
        const auto &r = ui::DialogService::instance().record();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].kind, ui::DialogKind::TextRequest);
        EXPECT_EQ(r[0].title, "Scan por LOCALIDAD");
        EXPECT_EQ(r[0].text, "Cadena a Buscar");
        EXPECT_EQ(codigos(s), QStringList{"00006"});
        s.BitBtnAceptar->click();
        EXPECT_EQ(s.result(), QDialog::Accepted);
        EXPECT_FALSE(s.ValorResultado.isValid());
    }
    edit_->SuperBusqueda_Articulos = true;
    bool dialogo = false;
    InstalarEjecutorScan([&](QDialog &d) {
        dialogo = dynamic_cast<TqvScan *>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    edit_->AbrirScan(0);
    EXPECT_TRUE(dialogo);
}

// TarvoModulo's button OK keeps the current row's code as the result value.
TEST_F(BusquedasTest, AceptarGuardaElValorEnElModulo) {
    Ventana v;
    v.sql = kZonas;
    TqvScan s;
    v.abrir(&db(), s);
    s.qvQueryScan.locate("CODIGO", "MAD");
    s.BitBtnAceptar->click();
    EXPECT_EQ(s.ValorResultado.toString(), "MAD");
}

// Yes/no columns show as check boxes; numbers and dates take the list's formats.
TEST_F(BusquedasTest, ColumnasSiNoYFormatos) {
    Ventana v;
    v.sql = {"SELECT S.CODIGO,", "S.NOMBRE, S.ALBARANVENTASN, S.IDSERIESDOCUMENTOS", "FROM SERIESDOCUMENTOS S"};
    v.formatos = {"CODIGO@4@Código", "NOMBRE@30@Nombre", "ALBARANVENTASN@3@Alb.", "IDSERIESDOCUMENTOS@6@Id"};
    TqvScan s;
    v.abrir(&db(), s);
    const int col = s.qvDBGridScan->columnOf("ALBARANVENTASN");
    ASSERT_GE(col, 0);
    EXPECT_TRUE(s.qvDBGridScan->columns().at(col).checkBox);
    EXPECT_FALSE(s.qvDBGridScan->columns().at(s.qvDBGridScan->columnOf("NOMBRE")).checkBox);
    EXPECT_EQ(s.qvQueryScan.fieldByName("IDSERIESDOCUMENTOS").displayFormat(), "#,##0.##");
}

// Up or Esc in the edit hands the focus and the key to its parent.
TEST_F(BusquedasTest, FlechaArribaDevuelveElFocoAlPadre) {
    mostrar();
    for (int tecla : {int(Qt::Key_Up), int(Qt::Key_Escape)}) {
        edit_->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(edit_->hasFocus());
        QTest::keyClick(edit_, Qt::Key(tecla));
        QCoreApplication::processEvents();
        EXPECT_FALSE(edit_->hasFocus()) << tecla;
    }
}

// A long list: the typed text's row is looked for between the window's events,
// and whatever the window does meanwhile, the row it ends on is the right one.
class BusquedaListaLarga : public BusquedasTest {
protected:
    static constexpr int kFilas = 6000;
    void SetUp() override {
        BusquedasTest::SetUp();
        db().executeImmediate("CREATE TABLE LARGA (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40))");
        db().executeImmediate(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                      "INSERT INTO LARGA VALUES ('C' || LPAD(:I, 5, '0'), 'Fila ' || :I); "
                                      "I = I + 1; END END")
                                  .arg(kFilas));
        // The window reads in the default transaction: it must see the new rows.
        tr().commit();
        tr().start();
        v_.sql = {"SELECT L.CODIGO,", "L.NOMBRE", "FROM LARGA L"};
        v_.formatos = {"CODIGO@10@Código", "NOMBRE@40@Nombre"};
        s_ = std::make_unique<TqvScan>();
        v_.abrir(&db(), *s_);
        ASSERT_EQ(codigoActual(), "C00001");
        // Far from every row read: a search of a late code has work to do.
        ASSERT_LT(s_->qvQueryScan.cachedCount(), kFilas / 2);
    }
    void TearDown() override {
        // The window's list goes before the database it reads.
        s_.reset();
        BusquedasTest::TearDown();
    }
    QString codigoActual() { return s_->qvQueryScan.field(0)->asString(); }
    void teclear(const QString &texto) {
        s_->wwIncrementalSearchScan->setFocus();
        QTest::keyClicks(s_->wwIncrementalSearchScan, texto);
    }

    Ventana v_;
    std::unique_ptr<TqvScan> s_;
};

TEST_F(BusquedaListaLarga, UnCodigoQueNoEstaNoLeeTodaLaListaDeUnaVezYNoMueve) {
    teclear("X");
    // On return from the key the window is free again, the rest still to read.
    EXPECT_LT(s_->qvQueryScan.cachedCount(), kFilas);
    QTRY_COMPARE_WITH_TIMEOUT(s_->qvQueryScan.cachedCount(), kFilas, 120000);
    QTest::qWait(50);
    EXPECT_EQ(codigoActual(), "C00001");
}

TEST_F(BusquedaListaLarga, LaBusquedaTerminaEnLaFilaDelCodigo) {
    struct Caso {
        const char *tecleado;
        const char *esperado;
    };
    // Near (among the rows read), far, and the last row.
    for (const Caso &c : {Caso{"C0001", "C00010"}, Caso{"C0512", "C05120"}, Caso{"C06000", "C06000"}}) {
        SCOPED_TRACE(c.tecleado);
        s_->wwIncrementalSearchScan->clear();
        s_->qvQueryScan.first();
        teclear(QString::fromLatin1(c.tecleado));
        QTRY_COMPARE_WITH_TIMEOUT(codigoActual(), QString::fromLatin1(c.esperado), 120000);
        EXPECT_EQ(s_->qvDBGridScan->currentIndex().row(), s_->qvQueryScan.recNo() - 1);
    }
}

TEST_F(BusquedaListaLarga, EnterAlMomentoTomaLaFilaDelCodigoTecleado) {
    teclear("C05999");
    QTest::keyClick(s_->wwIncrementalSearchScan, Qt::Key_Return);
    EXPECT_EQ(s_->result(), QDialog::Accepted);
    EXPECT_EQ(s_->ValorResultado.toString(), "C05999");
}

TEST_F(BusquedaListaLarga, SiElUsuarioSeMueveMientrasBuscaLaBusquedaNoLoMueve) {
    teclear("C059");
    ASSERT_LT(s_->qvQueryScan.cachedCount(), kFilas);
    // The user goes down a row in the list before the search has read that far.
    QTest::keyClick(s_->qvDBGridScan, Qt::Key_Down);
    const QString elegido = codigoActual();
    QTest::qWait(300);
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(codigoActual(), elegido);
    EXPECT_NE(elegido.left(4), "C059");
}
