// The lookup edit: typed codes checked without a window, the search window
// opened by keys and double click, the linked field, the company filters and
// the parameters of the designed SELECT.
#include "busquedas_comun.h"

#include <QLabel>
#include <QRadioButton>
#include <QPushButton>
#include <QToolButton>

using namespace busquedas;

namespace {

struct Evento {
    int veces = 0;
    QString nombre;
    QVariant id;
    bool abierto = false;
};

void escuchar(TqvDBEditLookup *e, Evento &ev, const QString &campoId = "IDZONAS") {
    e->OnConfirmarCambios = [e, &ev, campoId](QObject *sender) {
        EXPECT_EQ(sender, e);
        ++ev.veces;
        ev.abierto = e->DataSetResultado().active();
        if (ev.abierto) {
            ev.nombre = e->DataSetResultado().fieldByName("NOMBRE").asString();
            ev.id = e->DataSetResultado().fieldByName(campoId).value();
        }
    };
}

}  // namespace

// A typed code, in any case, is found when the focus leaves the edit: the text
// and the field take the stored code, the event sees the whole row, and the
// row is gone once the event is over.
TEST_F(BusquedasTest, CodigoTecleadoSeLocalizaAlSalir) {
    struct Caso {
        const char *tecleado;
        bool editando;  // the linked dataset is already being edited
    };
    for (const Caso &c : {Caso{"vcen", false}, Caso{"VCEN", true}, Caso{"VcEn", false}}) {
        SCOPED_TRACE(c.tecleado);
        TablaEnlazada t("NOR");
        edit_->SetDataSource(&t.fuente);
        edit_->SetDataField("ZONA");
        Evento ev;
        escuchar(edit_, ev);
        mostrar();
        if (c.editando) t.tabla.edit();
        teclearYSalir(c.tecleado);
        EXPECT_EQ(ev.veces, 1);
        EXPECT_TRUE(ev.abierto);
        EXPECT_EQ(ev.nombre, "Valencia ciudad");
        EXPECT_EQ(ev.id.toInt(), 1);
        EXPECT_EQ(edit_->text(), "VCEN");
        // The match put the browsing dataset into edit and wrote the stored code.
        EXPECT_EQ(t.tabla.state(), db::State::Edit);
        EXPECT_EQ(t.valor(), "VCEN");
        EXPECT_FALSE(edit_->DataSetResultado().active());
        EXPECT_TRUE(mensajes().isEmpty()) << mensajes().join("|").toStdString();
        edit_->SetDataSource(nullptr);
        ventana_->hide();
    }
}

// An unknown code fires nothing and shows nothing; it reaches the field only
// when the field's dataset was already being edited.
TEST_F(BusquedasTest, CodigoDesconocido) {
    for (bool editando : {false, true}) {
        SCOPED_TRACE(editando);
        TablaEnlazada t("NOR");
        edit_->SetDataSource(&t.fuente);
        edit_->SetDataField("ZONA");
        Evento ev;
        escuchar(edit_, ev);
        mostrar();
        if (editando) t.tabla.edit();
        teclearYSalir("XYZ");
        EXPECT_EQ(ev.veces, 0);
        EXPECT_EQ(edit_->text(), "XYZ");
        EXPECT_EQ(t.valor(), editando ? "XYZ" : "NOR");
        EXPECT_EQ(t.tabla.state(), editando ? db::State::Edit : db::State::Browse);
        EXPECT_TRUE(mensajes().isEmpty());
        edit_->SetDataSource(nullptr);
        ventana_->hide();
    }
}

// Clearing the edit and leaving it never clears the field.
TEST_F(BusquedasTest, VaciarElEditNoBorraElCampo) {
    TablaEnlazada t("MAD");
    edit_->SetDataSource(&t.fuente);
    edit_->SetDataField("ZONA");
    EXPECT_EQ(edit_->text(), "MAD");
    Evento ev;
    escuchar(edit_, ev);
    mostrar();
    t.tabla.edit();
    teclearYSalir("");
    EXPECT_EQ(edit_->text(), "");
    EXPECT_EQ(ev.veces, 0);
    t.tabla.post();
    EXPECT_EQ(t.valor(), "MAD");
    edit_->SetDataSource(nullptr);
}

// Text typed by the user is a value, never SQL: quotes and comment marks find
// nothing and break nothing.
TEST_F(BusquedasTest, TextoConComillasNoCambiaLaConsulta) {
    Evento ev;
    escuchar(edit_, ev);
    for (const char *texto : {"' OR 1=1 --", "VCEN' OR 'A'='A", "\" OR \"\"=\"", "%'; DELETE FROM ZONAS; --"}) {
        SCOPED_TRACE(texto);
        edit_->CargarDataSetResultadoSinVentana(QString::fromUtf8(texto), true, false, false);
        EXPECT_EQ(ev.veces, 0);
        EXPECT_FALSE(edit_->DataSetResultado().active());
        EXPECT_TRUE(mensajes().isEmpty()) << mensajes().join("|").toStdString();
        // The designed text is back after every check.
        EXPECT_EQ(edit_->Consulta().sql().lines(), edit_->SQL());
    }
    fb::Statement st(&db(), &tr());
    st.prepare("SELECT COUNT(*) FROM ZONAS");
    st.open();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 7);
}

// F2 opens the search window on the edit's text; the row chosen there becomes
// the text, the field and the event's row, and leaving the edit afterwards does
// not check the code a second time.
TEST_F(BusquedasTest, F2AbreLaVentanaYLaFilaElegidaSeCopia) {
    TablaEnlazada t("NOR");
    edit_->SetDataSource(&t.fuente);
    edit_->SetDataField("ZONA");
    Evento ev;
    escuchar(edit_, ev);
    QString titulo;
    int filas = -1;
    conVentana([&](TqvScan &s) {
        titulo = s.windowTitle();
        filas = s.qvQueryScan.recordCount();
        // Typing positions the list; Enter takes the row.
        QTest::keyClicks(s.wwIncrementalSearchScan, "MA");
        QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_Return);
    });
    mostrar();
    edit_->setFocus();
    QCoreApplication::processEvents();
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_Delete);
    QTest::keyClick(edit_, Qt::Key_F2);
    EXPECT_EQ(veces_, 1);
    // What is searched, in the caption the edit gives, not the table's name.
    EXPECT_EQ(titulo, "Seleccione una Zona Búsqueda por Código");
    EXPECT_EQ(filas, 7);
    EXPECT_EQ(ev.veces, 1);
    EXPECT_EQ(ev.nombre, "Madrid y corredor");
    EXPECT_EQ(edit_->text(), "MAD");
    EXPECT_EQ(t.valor(), "MAD");
    EXPECT_EQ(edit_->ValorScan().toString(), "MAD");
    otro_->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(ev.veces, 1);
    edit_->SetDataSource(nullptr);
}

// A code typed after a pick in the window is the code checked: VC, a prefix of
// the picked VCEN, finds VC and not the row the window returned before, though
// the focus never left the edit after the pick.
TEST_F(BusquedasTest, CodigoTecleadoTrasElegirEnLaVentana) {
    fb::Statement ins(&db(), &tr());
    ins.prepare("INSERT INTO ZONAS (IDZONAS, CODIGO, NOMBRE, GRUPOEMPRESAS) VALUES (8, 'VC', 'Valencia comarca', 1)");
    ins.execute();
    TablaEnlazada t("NOR");
    edit_->SetDataSource(&t.fuente);
    edit_->SetDataField("ZONA");
    Evento ev;
    escuchar(edit_, ev);
    conVentana([&](TqvScan &s) {
        QTest::keyClicks(s.wwIncrementalSearchScan, "VCE");
        QTest::keyClick(s.wwIncrementalSearchScan, Qt::Key_Return);
    });
    mostrar();
    edit_->setFocus();
    QCoreApplication::processEvents();
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_Delete);
    QTest::keyClick(edit_, Qt::Key_F2);
    ASSERT_EQ(edit_->ValorScan().toString(), "VCEN");
    EXPECT_EQ(t.valor(), "VCEN");
    EXPECT_EQ(ev.nombre, "Valencia ciudad");
    for (const char *tecleado : {"VC", "vc"}) {
        SCOPED_TRACE(tecleado);
        teclearYSalir(tecleado);
        EXPECT_EQ(edit_->text(), "VC");
        EXPECT_EQ(t.valor(), "VC");
        EXPECT_EQ(ev.nombre, "Valencia comarca");
        EXPECT_EQ(ev.id.toInt(), 8);
    }
    edit_->SetDataSource(nullptr);
}

// Cancel leaves what was typed, the field and the event alone.
TEST_F(BusquedasTest, CancelarConservaLoTecleado) {
    TablaEnlazada t("NOR");
    edit_->SetDataSource(&t.fuente);
    edit_->SetDataField("ZONA");
    Evento ev;
    escuchar(edit_, ev);
    for (int tecla : {int(Qt::Key_Escape), -1}) {
        conVentana([&](TqvScan &s) {
            if (tecla > 0)
                QTest::keyClick(s.qvDBGridScan, Qt::Key(tecla));
            else
                s.BitBtnCancelar->click();
        });
        edit_->setText("VS");
        edit_->AbrirScan(0);
        EXPECT_EQ(edit_->text(), "VS");
        EXPECT_EQ(ev.veces, 0);
        EXPECT_EQ(t.valor(), "NOR");
        EXPECT_EQ(t.tabla.state(), db::State::Browse);
    }
    edit_->SetDataSource(nullptr);
}

// F4 and F5 open the window in their own modes, the double click and the button
// search by code; without a database the keys do nothing.
TEST_F(BusquedasTest, TeclasYBotonAbrenLaVentanaEnSuModo) {
    int modo = -1;
    conVentana([&](TqvScan &s) { modo = s.TipoOrdenacion(); });
    mostrar();
    edit_->setFocus();
    QCoreApplication::processEvents();
    struct Caso {
        std::function<void()> accion;
        int modo;
    };
    const Caso casos[] = {
        {[&] { QTest::keyClick(edit_, Qt::Key_F2); }, 0},
        {[&] { QTest::keyClick(edit_, Qt::Key_F4); }, 1},
        {[&] { QTest::keyClick(edit_, Qt::Key_F5); }, 2},
        {[&] { QTest::mouseDClick(edit_, Qt::LeftButton); }, 0},
        {[&] { edit_->Boton()->click(); }, 0},
    };
    int esperadas = 0;
    for (const Caso &c : casos) {
        modo = -1;
        c.accion();
        ++esperadas;
        EXPECT_EQ(veces_, esperadas);
        EXPECT_EQ(modo, c.modo);
    }
    int botones = 0;
    edit_->OnButtonClick = [&](QObject *) { ++botones; };
    edit_->SetDataBase(nullptr);
    QTest::keyClick(edit_, Qt::Key_F2);
    edit_->Boton()->click();
    EXPECT_EQ(veces_, esperadas);
    EXPECT_EQ(botones, 1);
    // A read-only edit opens nothing either.
    edit_->SetDataBase(&db());
    edit_->setReadOnly(true);
    QTest::keyClick(edit_, Qt::Key_F2);
    EXPECT_EQ(veces_, esperadas);
}

// The company and company-group options restrict the window-less check to the
// rows of that id.
TEST_F(BusquedasTest, FiltrosDeEmpresaYGrupo) {
    struct Caso {
        QStringList sql;
        TConjuntoOpciones opciones;
        int valor;
        const char *codigo;
        QVariant id;  // null: not found
        const char *campoId;
    };
    const QStringList series{"SELECT S.CODIGO,", "S.NOMBRE, S.IDSERIESDOCUMENTOS", "FROM SERIESDOCUMENTOS S"};
    const QStringList zonas{"SELECT CODIGO,", "NOMBRE, IDZONAS", "FROM ZONAS"};
    const Caso casos[] = {
        {series, {Filtrar_por_Empresa}, 1, "ALB", 1, "IDSERIESDOCUMENTOS"},
        {series, {Filtrar_por_Empresa}, 2, "ALB", 6, "IDSERIESDOCUMENTOS"},
        {series, {Filtrar_por_Empresa}, 2, "PRE", QVariant(), "IDSERIESDOCUMENTOS"},
        {series, {}, 2, "PRE", 5, "IDSERIESDOCUMENTOS"},
        {zonas, {Filtrar_por_Grupo_de_Empresas}, 1, "CAT", 5, "IDZONAS"},
        {zonas, {Filtrar_por_Grupo_de_Empresas}, 2, "CAT", QVariant(), "IDZONAS"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.sql.last()).arg(c.valor).arg(c.codigo).toStdString());
        edit_->SetSQL(c.sql);
        edit_->SetOpcionesBusqueda(c.opciones);
        edit_->ValorGrupoEmpresas = c.valor;
        Evento ev;
        escuchar(edit_, ev, c.campoId);
        edit_->CargarDataSetResultadoSinVentana(c.codigo, true, false, false);
        EXPECT_EQ(ev.veces, c.id.isNull() ? 0 : 1);
        if (!c.id.isNull()) {
            EXPECT_EQ(ev.id.toInt(), c.id.toInt());
        }
        EXPECT_TRUE(mensajes().isEmpty()) << mensajes().join("|").toStdString();
    }
}

// The window lists only the rows of the company, and counts them.
TEST_F(BusquedasTest, LaVentanaFiltraPorEmpresa) {
    edit_->SetSQL({"SELECT S.CODIGO,", "S.NOMBRE, S.IDSERIESDOCUMENTOS", "FROM SERIESDOCUMENTOS S"});
    edit_->SetOpcionesBusqueda({Filtrar_por_Empresa});
    for (auto [empresa, filas] : {std::pair{1, 5}, std::pair{2, 2}}) {
        edit_->ValorGrupoEmpresas = empresa;
        int n = -1;
        QString cuenta;
        conVentana([&](TqvScan &s) {
            n = s.qvQueryScan.recordCount();
            cuenta = s.StaticTextNumeroRegistros->text();
        });
        edit_->setText("");
        edit_->AbrirScan(1);
        EXPECT_EQ(n, filas);
        EXPECT_EQ(cuenta, QString("Nº Reg: %1").arg(filas));
    }
}

// ParamByName gives the designed parameters, which reach both the check and the
// window; an unknown name shows its error text and gives nothing.
TEST_F(BusquedasTest, ParamByName) {
    edit_->SetSQL({"SELECT S.CODIGO,", "S.NOMBRE, S.IDSERIESDOCUMENTOS", "FROM SERIESDOCUMENTOS S",
                   "WHERE S.EMPRESA = :Empresa"});
    db::Param *p = edit_->ParamByName("Empresa");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(mensajes().isEmpty());
    for (auto [empresa, id] : {std::pair{2, 6}, std::pair{1, 1}}) {
        edit_->ParamByName("EMPRESA")->setValue(empresa);
        Evento ev;
        escuchar(edit_, ev, "IDSERIESDOCUMENTOS");
        edit_->CargarDataSetResultadoSinVentana("ALB", true, false, false);
        EXPECT_EQ(ev.veces, 1);
        EXPECT_EQ(ev.id.toInt(), id);
        int filas = -1;
        conVentana([&](TqvScan &s) { filas = s.qvQueryScan.recordCount(); });
        edit_->setText("");
        edit_->AbrirScan(0);
        EXPECT_EQ(filas, empresa == 1 ? 5 : 2);
    }
    EXPECT_EQ(edit_->ParamByName("NOEXISTE"), nullptr);
    const QStringList m = mensajes();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("Error en ParamByName\n")) << m[0].toStdString();
    EXPECT_TRUE(m[0].contains("NOEXISTE")) << m[0].toStdString();
}

// The window-less check keeps GROUP before ORDER whatever their designed order,
// adds its condition before them and leaves the designed text as it was.
TEST_F(BusquedasTest, ComprobacionSinVentanaRehaceLaConsulta) {
    const QStringList sql{"SELECT Z.CODIGO,", "Z.NOMBRE, COUNT(*) AS N", "FROM ZONAS Z", "ORDER BY Z.CODIGO",
                          "GROUP BY Z.CODIGO, Z.NOMBRE"};
    edit_->SetSQL(sql);
    Evento ev;
    edit_->OnConfirmarCambios = [&](QObject *) {
        ++ev.veces;
        ev.nombre = edit_->DataSetResultado().fieldByName("NOMBRE").asString();
    };
    edit_->CargarDataSetResultadoSinVentana("vsur", true, false, false);
    EXPECT_EQ(ev.veces, 1);
    EXPECT_EQ(ev.nombre, "Valencia sur");
    const QStringList l = edit_->UltimaComprobacion();
    ASSERT_GE(l.size(), 3);
    EXPECT_TRUE(l[l.size() - 3].startsWith("WHERE (Z.CODIGO LIKE CAST(:")) << l.join("\n").toStdString();
    EXPECT_EQ(l[l.size() - 2], "GROUP BY Z.CODIGO, Z.NOMBRE");
    EXPECT_EQ(l[l.size() - 1], "ORDER BY Z.CODIGO");
    EXPECT_EQ(edit_->SQL(), sql);
    EXPECT_EQ(edit_->Consulta().sql().lines(), sql);

    // An aggregate first column gets no condition: the first row of the list is taken.
    edit_->SetSQL({"SELECT MAX(Z.CODIGO) AS CODIGO,", "MAX(Z.NOMBRE) AS NOMBRE", "FROM ZONAS Z"});
    edit_->SetOpcionesBusqueda({Filtrar_por_Empresa});
    ev = {};
    edit_->CargarDataSetResultadoSinVentana("VSUR", true, false, false);
    EXPECT_EQ(ev.veces, 1);
    EXPECT_FALSE(edit_->UltimaComprobacion().join("\n").contains("LIKE"));
    EXPECT_FALSE(edit_->UltimaComprobacion().join("\n").contains("EMPRESA"));
}

// First and last rows can be asked for instead of a text.
TEST_F(BusquedasTest, PrimeroYUltimo) {
    struct Caso {
        bool primero, ultimo;
        const char *esperado;
    };
    for (const Caso &c : {Caso{true, false, "AND"}, Caso{false, true, "VSUR"}, Caso{true, true, "VSUR"}}) {
        QString codigo;
        edit_->OnConfirmarCambios = [&](QObject *) { codigo = edit_->DataSetResultado().field(0)->asString(); };
        edit_->CargarDataSetResultadoSinVentana("", true, c.primero, c.ultimo);
        EXPECT_EQ(codigo, c.esperado);
        EXPECT_FALSE(edit_->DataSetResultado().active());
    }
}

// The option setter keeps a member of each pair only without the other one.
TEST_F(BusquedasTest, OpcionesDeBusquedaPorParejas) {
    struct Caso {
        TConjuntoOpciones dado, queda;
    };
    const Caso casos[] = {
        {{Filtrar_por_Empresa, Filtrar_por_Grupo_de_Empresas}, {}},
        {{Es_Tabla_Articulos, Es_Tabla_Clientes, Es_Compras}, {Es_Compras}},
        {{Filtrar_por_Empresa, Es_Tabla_Clientes}, {Filtrar_por_Empresa, Es_Tabla_Clientes}},
        {{Incluir_Valores_Repetidos, Usar_Datos_Auxiliares, Filtrar_por_Grupo_de_Empresas},
         {Incluir_Valores_Repetidos, Usar_Datos_Auxiliares, Filtrar_por_Grupo_de_Empresas}},
    };
    for (const Caso &c : casos) {
        edit_->SetOpcionesBusqueda(c.dado);
        EXPECT_EQ(edit_->OpcionesBusqueda().bits(), c.queda.bits()) << c.dado.bits();
    }
}

// Each search option of the edit reaches the window it opens as its own setting,
// and so do the edit's text, sizes, count and company group.
TEST_F(BusquedasTest, CadaOpcionLlegaALaVentanaComoSuAjuste) {
    struct Caso {
        TOpciones opcion;
        bool qvscan::Inicio::*ajuste;
    };
    const Caso casos[] = {
        {Filtrar_por_Grupo_de_Empresas, &qvscan::Inicio::UsarGrupoEmpresas},
        {Filtrar_por_Empresa, &qvscan::Inicio::UsarEmpresa},
        {Incluir_Valores_Repetidos, &qvscan::Inicio::Repetidos},
        {Es_Compras, &qvscan::Inicio::Compras},
        {Es_Tabla_Articulos, &qvscan::Inicio::Articulos},
        {Es_Tabla_Clientes, &qvscan::Inicio::Clientes},
        {Usar_Datos_Auxiliares, &qvscan::Inicio::UsarDatosAuxiliares},
    };
    for (const Caso &c : casos) {
        edit_->SetOpcionesBusqueda({c.opcion});
        const qvscan::Inicio i = edit_->InicioScan(2);
        for (const Caso &otro : casos)
            EXPECT_EQ(i.*otro.ajuste, otro.opcion == c.opcion) << c.opcion << " " << otro.opcion;
        EXPECT_EQ(i.TipoOrdenacion, 2);
    }
    edit_->setText("ZO");
    edit_->ValorGrupoEmpresas = 3;
    edit_->Caption_Ventana = "Zonas";
    edit_->Es_FichaArticulo = true;
    edit_->Caracteres_Ignorar_Busqueda_F2 = 2;
    edit_->Ventana_Scan_Grande = false;
    edit_->Funcionamiento_Grande = true;
    edit_->Control_En_Rejilla = true;
    edit_->Contar_Registros_Seleccion = false;
    const qvscan::Inicio i = edit_->InicioScan(0);
    EXPECT_EQ(i.TextoScan, "ZO");
    EXPECT_EQ(i.GrupoEmpresas, 3);
    EXPECT_EQ(i.CaptionVentana, "Zonas");
    EXPECT_TRUE(i.Es_FichaArticulo);
    EXPECT_EQ(i.Caract_Ignorar_Codigo, 2);
    EXPECT_FALSE(i.VerGrande);
    EXPECT_TRUE(i.Funcionamiento_Grande);
    EXPECT_TRUE(i.ControlEnRejilla);
    EXPECT_FALSE(i.ContarRegistros);
    EXPECT_EQ(i.DataBase, &db());
    EXPECT_EQ(i.FormatoCampos, edit_->FormatoCampos());
}

// A result column longer than 8190 characters is cut to 8190.
TEST_F(BusquedasTest, ColumnaLargaSeCortaEn8190) {
    db().executeImmediate("CREATE TABLE QV_LARGOS (CODIGO VARCHAR(10), TEXTO VARCHAR(9000))");
    db().executeImmediate(QString("INSERT INTO QV_LARGOS VALUES ('L1', '%1')").arg(QString(9000, 'x')));
    edit_->SetSQL({"SELECT L.CODIGO,", "L.TEXTO", "FROM QV_LARGOS L"});
    int largo = -1;
    edit_->OnConfirmarCambios = [&](QObject *) {
        largo = int(edit_->DataSetResultado().fieldByName("TEXTO").asString().size());
    };
    edit_->CargarDataSetResultadoSinVentana("L1", true, false, false);
    EXPECT_EQ(largo, 8190);
}

// The caption labels light up while the edit has the focus and get their look back.
TEST_F(BusquedasTest, EtiquetasResaltadas) {
    auto *l = new QLabel("Zona", ventana_.get());
    const QColor antes = l->palette().color(QPalette::WindowText);
    edit_->SetEtiqueta1(l);
    edit_->SetEtiqueta(true);
    mostrar();
    edit_->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(l->font().bold());
    otro_->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(l->palette().color(QPalette::WindowText), antes);
    EXPECT_FALSE(l->font().bold());
    delete l;
    EXPECT_FALSE(edit_->Etiqueta());
}

// Type-ahead completion fills in the rest of the first matching code, selected.
TEST_F(BusquedasTest, AutoScanCompletaElCodigo) {
    edit_->AutoScan = true;
    mostrar();
    edit_->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(edit_, "V");
    EXPECT_EQ(edit_->text(), "VCEN");
    EXPECT_EQ(edit_->selectedText(), "CEN");
    QTest::keyClicks(edit_, "N");
    EXPECT_EQ(edit_->text(), "VNOR");
    EXPECT_EQ(edit_->selectedText(), "OR");
}

// The button's width accepts 1 to 74 only; hiding the button leaves one pixel.
TEST_F(BusquedasTest, AnchoDelBoton) {
    for (auto [dado, queda] :
         {std::pair{20, 20}, std::pair{0, 20}, std::pair{75, 20}, std::pair{74, 74}, std::pair{1, 1}}) {
        edit_->SetWidthButton(dado);
        EXPECT_EQ(edit_->WidthButton(), queda) << dado;
    }
    edit_->SetVisibleButton(false);
    EXPECT_EQ(edit_->WidthButton(), 1);
    edit_->SetVisibleButton(true);
    EXPECT_EQ(edit_->WidthButton(), 16);
}

// Enter moves the focus on as Tab does, and the code is checked on the way out;
// the character never reaches the text.
TEST_F(BusquedasTest, EnterPasaAlSiguienteControl) {
    Evento ev;
    escuchar(edit_, ev);
    mostrar();
    edit_->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(edit_, "mad");
    QTest::keyClick(edit_, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(otro_->hasFocus());
    EXPECT_EQ(ev.veces, 1);
    EXPECT_EQ(edit_->text(), "MAD");
}

// Disabling the edit disables its button and swaps its glyph.
TEST_F(BusquedasTest, DeshabilitarApagaElBoton) {
    const QImage encendido = edit_->Boton()->icon().pixmap(12, 12).toImage();
    edit_->SetEnabled(false);
    EXPECT_FALSE(edit_->Boton()->isEnabled());
    EXPECT_NE(edit_->Boton()->icon().pixmap(12, 12).toImage(), encendido);
    EXPECT_EQ(edit_->ContadorAutoScan(), 0);
    edit_->SetEnabled(true);
    EXPECT_TRUE(edit_->Boton()->isEnabled());
    EXPECT_EQ(edit_->Boton()->icon().pixmap(12, 12).toImage(), encendido);
}

// With Usar_Datos_Auxiliares the window shows the warehouse and both tariffs, is
// at least 753 pixels wide, and the tariff chosen reaches the list's parameter.
TEST_F(BusquedasTest, DatosAuxiliaresEnLaVentana) {
    edit_->SetSQL(
        {"SELECT Z.CODIGO,", "Z.NOMBRE", "FROM ZONAS Z", "WHERE (CAST(:ParCodigoTarifa AS VARCHAR(10)) <> 'NADA')"});
    edit_->ParamByName("ParCodigoTarifa")->setValue("PVP");
    edit_->SetOpcionesBusqueda({Usar_Datos_Auxiliares});
    edit_->Datos_Auxiliares().SetCodigoTarifaVentas("PVP");
    edit_->Datos_Auxiliares().SetNombreTarifaVentas("Tarifa general");
    edit_->Datos_Auxiliares().SetCodigoTarifaCliente("PREF");
    edit_->Datos_Auxiliares().SetNombreTarifaCliente("Tarifa clientes preferentes");
    edit_->Datos_Auxiliares().SetCodigoAlmacen("01");
    edit_->Datos_Auxiliares().SetNombreAlmacen("Almacén central Valencia");
    QString almacen, defecto, cliente, parametro;
    int ancho = 0;
    conVentana([&](TqvScan &s) {
        almacen = s.LabelAlmacenStock->text();
        defecto = s.RGTarifaDefecto->text();
        cliente = s.RGTarifaCliente->text();
        ancho = s.width();
        s.RGTarifaCliente->click();
        parametro = s.qvQueryScan.params().findParam("PARCODIGOTARIFA")->value().toString();
    });
    edit_->AbrirScan(0);
    EXPECT_EQ(almacen, "Almacén: 01 Almacén central Valencia");
    EXPECT_EQ(defecto, "   Defecto PVP Tarifa general");
    EXPECT_EQ(cliente, "   Cliente   PREF Tarifa clientes preferentes");
    EXPECT_EQ(ancho, 753);
    EXPECT_EQ(parametro, "PREF");
}

// OnKeyPress sees each typed character first and may change or drop it.
TEST_F(BusquedasTest, OnKeyPressCambiaOQuitaCaracteres) {
    edit_->OnKeyPress = [](QObject *, QChar &c) {
        if (c == QLatin1Char('x'))
            c = QChar();
        else
            c = c.toUpper();
    };
    mostrar();
    edit_->setFocus();
    QTest::keyClicks(edit_, "vxs");
    EXPECT_EQ(edit_->text(), "VS");
}
