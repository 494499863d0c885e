// A date typed whole, as a clerk types it, into the two kinds of date edit of
// the programs: the windows' plain date edit and the data-aware picker, and any
// date edit under the programs' application object. Real key and mouse events only.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/ui/application.h"
#include "plataforma/ui/datetyping.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/dialogservice.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

enum class Clase { Simple, Enlazado };

const char *nombre(Clase c) { return c == Clase::Simple ? "DateEdit" : "DBDateTimePicker"; }

// A window with a line edit before the date edit and one after it, shown and
// active; the picker's record is in browse until something is typed.
struct Ventana {
    db::MemoryDataSet ds;
    db::DataSource src{&ds};
    QWidget w;
    QVBoxLayout *lay = new QVBoxLayout(&w);
    QLineEdit *antes = new QLineEdit;
    QDateTimeEdit *fecha = nullptr;
    ui::DBDateTimePicker *enlazado = nullptr;
    QLineEdit *despues = new QLineEdit;

    explicit Ventana(Clase c, QDate inicial = QDate(2024, 3, 5)) {
        ds.addField("FECHA", db::FieldType::Date);
        ds.open();
        ds.append();
        ds.fieldByName("FECHA").setAsDateTime(QDateTime(inicial, QTime(0, 0)));
        ds.post();
        if (c == Clase::Simple) {
            fecha = new ui::DateEdit(inicial);
        } else {
            enlazado = new ui::DBDateTimePicker;
            enlazado->setDataSource(&src);
            enlazado->setDataField(QStringLiteral("FECHA"));
            fecha = enlazado;
        }
        fecha->setObjectName(QStringLiteral("Fecha"));
        lay->addWidget(antes);
        lay->addWidget(fecha);
        lay->addWidget(despues);
        w.resize(300, 200);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        antes->setFocus();
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    ~Ventana() { ui::DialogService::instance().clearScript(); }

    QLineEdit *texto() const { return fecha->findChild<QLineEdit *>(); }
    // Into the date edit with Tab, from the edit before it.
    void entrarConTab() { QTest::keyClick(antes, Qt::Key_Tab); }
    QStringList avisos() const {
        QStringList out;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) out << d.text;
        return out;
    }
};

}  // namespace

TEST(TecleoFechas, UnaFechaEnteraSeTecleaDesdeElPrincipio) {
    struct Caso {
        const char *tecleado;
        QDate fecha;
    } casos[] = {
        {"01012027", QDate(2027, 1, 1)},   {"01/01/2027", QDate(2027, 1, 1)}, {"1/1/27", QDate(2027, 1, 1)},
        {"31-12-26", QDate(2026, 12, 31)}, {"5.3.2025", QDate(2025, 3, 5)},   {"150627", QDate(2027, 6, 15)},
        {"29/2/28", QDate(2028, 2, 29)},   {"7/11", QDate(2024, 11, 7)},      {"0911", QDate(2024, 11, 9)},
    };
    for (Clase clase : {Clase::Simple, Clase::Enlazado}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(testing::Message() << nombre(clase) << " '" << c.tecleado << "'");
            Ventana v(clase);
            v.entrarConTab();
            ASSERT_TRUE(v.fecha->hasFocus());
            EXPECT_EQ(v.texto()->selectedText(), QStringLiteral("05/03/2024"));
            QTest::keyClicks(v.fecha, QString::fromLatin1(c.tecleado));
            QTest::keyClick(v.fecha, Qt::Key_Tab);
            EXPECT_TRUE(v.despues->hasFocus());
            EXPECT_EQ(v.fecha->date(), c.fecha);
            EXPECT_EQ(v.texto()->text(), c.fecha.toString(QStringLiteral("dd/MM/yyyy")));
            EXPECT_TRUE(v.avisos().isEmpty()) << v.avisos().join('\n').toStdString();
            if (clase == Clase::Enlazado) {
                // The first digit put the record into edit; leaving wrote the field.
                EXPECT_EQ(v.ds.state(), db::State::Edit);
                EXPECT_EQ(v.ds.fieldByName("FECHA").asDateTime().date(), c.fecha);
            }
        }
    }
}

// A click into the field selects its text, so that what is typed replaces it.
TEST(TecleoFechas, UnClicSeleccionaElTextoYLoTecleadoLoSustituye) {
    for (Clase clase : {Clase::Simple, Clase::Enlazado}) {
        SCOPED_TRACE(nombre(clase));
        Ventana v(clase);
        QLineEdit *t = v.texto();
        QTest::mouseClick(t, Qt::LeftButton, Qt::NoModifier, QPoint(t->width() / 2, t->height() / 2));
        ASSERT_TRUE(v.fecha->hasFocus());
        EXPECT_EQ(t->selectedText(), QStringLiteral("05/03/2024"));
        QTest::keyClicks(v.fecha, QStringLiteral("01012027"));
        EXPECT_EQ(v.fecha->date(), QDate(2027, 1, 1));
        // Complete with its eighth digit: read at once, before leaving.
        EXPECT_EQ(t->text(), QStringLiteral("01/01/2027"));
        QTest::keyClick(v.fecha, Qt::Key_Return);
        EXPECT_EQ(v.fecha->date(), QDate(2027, 1, 1));
    }
}

// An impossible date says why; with Tab or Enter the field keeps the focus and
// the typed text, selected, so that the next digits type the date anew.
TEST(TecleoFechas, UnaFechaImposibleLoDiceYSeQuedaEnElCampo) {
    struct Caso {
        const char *tecleado;
        int tecla;
        const char *aviso;
    } casos[] = {
        {"31022027", 0, "«31022027» no es una fecha válida: febrero de 2027 no tiene día 31."},
        // Refused as soon as it is whole: Enter or Tab after it say nothing more.
        {"31022027", Qt::Key_Return, "«31022027» no es una fecha válida: febrero de 2027 no tiene día 31."},
        {"13/13/2027", Qt::Key_Tab, "«13/13/2027» no es una fecha válida: no hay mes 13."},
        {"31/4/27", Qt::Key_Tab, "«31/4/27» no es una fecha válida: abril de 2027 no tiene día 31."},
        {"13/13/2027", 0, "«13/13/2027» no es una fecha válida: no hay mes 13."},
        {"0101202", Qt::Key_Return,
         "«0101202» no es una fecha: escríbala como dd/mm/aaaa (por ejemplo 01012027 o 1/1/27)."},
        {"1/1/202", Qt::Key_Tab, "«1/1/202» no es una fecha: el año se escribe con dos o con cuatro cifras."},
    };
    for (Clase clase : {Clase::Simple, Clase::Enlazado}) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(testing::Message() << nombre(clase) << " '" << c.tecleado << "'");
            Ventana v(clase);
            v.entrarConTab();
            QTest::keyClicks(v.fecha, QString::fromLatin1(c.tecleado));
            if (c.tecla) QTest::keyClick(v.fecha, Qt::Key(c.tecla));
            EXPECT_EQ(v.avisos(), QStringList{QString::fromUtf8(c.aviso)});
            EXPECT_TRUE(v.fecha->hasFocus());
            EXPECT_EQ(v.fecha->date(), QDate(2024, 3, 5));
            EXPECT_EQ(v.texto()->selectedText(), QString::fromLatin1(c.tecleado));
            // Typed again over it, the date is taken.
            QTest::keyClicks(v.fecha, QStringLiteral("28022027"));
            QTest::keyClick(v.fecha, Qt::Key_Tab);
            EXPECT_TRUE(v.despues->hasFocus());
            EXPECT_EQ(v.fecha->date(), QDate(2027, 2, 28));
            EXPECT_EQ(v.avisos().size(), 1);
        }
    }
}

// Left by a click elsewhere, an impossible date is said once the focus is
// there, and the date stays as it was.
TEST(TecleoFechas, AlSalirConUnClicUnaFechaImposibleSeAvisaYNoSeGuarda) {
    for (Clase clase : {Clase::Simple, Clase::Enlazado}) {
        SCOPED_TRACE(nombre(clase));
        Ventana v(clase);
        v.entrarConTab();
        QTest::keyClicks(v.fecha, QStringLiteral("30/2"));
        QTest::mouseClick(v.despues, Qt::LeftButton);
        ASSERT_TRUE(v.despues->hasFocus());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !v.avisos().isEmpty(); }, 10000)) << "sin aviso";
        EXPECT_EQ(v.avisos().size(), 1);
        EXPECT_EQ(v.avisos().first(),
                  QStringLiteral("«30/2» no es una fecha válida: febrero de 2024 no tiene día 30."));
        EXPECT_EQ(v.fecha->date(), QDate(2024, 3, 5));
        EXPECT_EQ(v.texto()->text(), QStringLiteral("05/03/2024"));
        if (clase == Clase::Enlazado) {
            EXPECT_EQ(v.ds.fieldByName("FECHA").asDateTime().date(), QDate(2024, 3, 5));
        }
    }
}

// Backspace takes back a typed digit; Escape drops what was typed.
TEST(TecleoFechas, RetrocesoYEscapeDeshacenLoTecleado) {
    Ventana v(Clase::Simple);
    v.entrarConTab();
    QTest::keyClicks(v.fecha, QStringLiteral("0202"));
    EXPECT_EQ(v.texto()->text(), QStringLiteral("0202"));
    QTest::keyClick(v.fecha, Qt::Key_Backspace);
    QTest::keyClicks(v.fecha, QStringLiteral("32026"));
    EXPECT_EQ(v.fecha->date(), QDate(2026, 3, 2));
    QTest::keyClick(v.fecha, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(v.fecha, QStringLiteral("1511"));
    QTest::keyClick(v.fecha, Qt::Key_Escape);
    EXPECT_EQ(v.texto()->text(), QStringLiteral("02/03/2026"));
    QTest::keyClick(v.fecha, Qt::Key_Tab);
    EXPECT_EQ(v.fecha->date(), QDate(2026, 3, 2));
    EXPECT_TRUE(v.avisos().isEmpty());
}

// A blank picker takes a typed date too, and a record that cannot be edited
// takes none.
TEST(TecleoFechas, ElSelectorEnBlancoTomaLaFechaYElDeSoloLecturaNinguna) {
    {
        Ventana v(Clase::Enlazado);
        v.ds.edit();
        v.ds.fieldByName("FECHA").clear();
        v.ds.post();
        ASSERT_TRUE(v.enlazado->isBlank());
        v.entrarConTab();
        QTest::keyClicks(v.fecha, QStringLiteral("1/1/27"));
        QTest::keyClick(v.fecha, Qt::Key_Tab);
        EXPECT_EQ(v.enlazado->value().date(), QDate(2027, 1, 1));
        EXPECT_EQ(v.ds.fieldByName("FECHA").asDateTime().date(), QDate(2027, 1, 1));
    }
    {
        Ventana v(Clase::Enlazado);
        v.src.setAutoEdit(false);
        v.entrarConTab();
        QTest::keyClicks(v.fecha, QStringLiteral("01012027"));
        QTest::keyClick(v.fecha, Qt::Key_Tab);
        EXPECT_EQ(v.ds.state(), db::State::Browse);
        EXPECT_EQ(v.ds.fieldByName("FECHA").asDateTime().date(), QDate(2024, 3, 5));
    }
}

TEST(TecleoFechas, LaLecturaDeUnaFechaTecleada) {
    struct Caso {
        const char *texto;
        QDate fecha;
    } casos[] = {{"01012027", QDate(2027, 1, 1)},
                 {" 1/1/27 ", QDate(2027, 1, 1)},
                 {"1 1 2027", QDate(2027, 1, 1)},
                 {"0101", QDate(2030, 1, 1)},
                 {"010199", QDate(2099, 1, 1)},
                 {"1/1/", QDate()},
                 {"010", QDate()},
                 {"abc", QDate()},
                 {"00012027", QDate()}};
    for (const Caso &c : casos) {
        QString why;
        const QDate d = ui::readTypedDate(QString::fromLatin1(c.texto), {}, 2030, why);
        EXPECT_EQ(d, c.fecha) << c.texto;
        EXPECT_EQ(why.isEmpty(), c.fecha.isValid()) << c.texto << " " << why.toStdString();
    }
    QString why;
    // Two-digit years by the caller's rule when it gives one.
    EXPECT_EQ(ui::readTypedDate(
                  QStringLiteral("1/1/14"), [](int y) { return 2100 + y; }, 2030, why),
              QDate(2114, 1, 1));
}

// A date edit built as Qt's own, as a dialog might, takes typed dates too: the
// programs' application object gives them to every one.
TEST(TecleoFechas, CualquierEditorDeFechasDelProgramaTomaLaFechaTecleada) {
    ASSERT_NE(qobject_cast<ui::Application *>(qApp), nullptr);
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *antes = new QLineEdit;
    auto *fecha = new QDateEdit(QDate(2024, 3, 5));
    fecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lay->addWidget(antes);
    lay->addWidget(fecha);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    antes->setFocus();
    QTest::keyClick(antes, Qt::Key_Tab);
    ASSERT_TRUE(fecha->hasFocus());
    QTest::keyClicks(fecha, QStringLiteral("1/1/27"));
    QTest::keyClick(fecha, Qt::Key_Return);
    EXPECT_EQ(fecha->date(), QDate(2027, 1, 1));
}
