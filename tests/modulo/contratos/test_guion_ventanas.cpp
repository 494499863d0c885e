// TarvoModulo on a demo database made by `kelvo demo`, started by `kelvo lanzar`
// and driven by a window script: an edit that `salir` posts, and a failed step
// that ends the run without committing anything.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"

#include "plataforma/fb/fb.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class GuionVentanasTest : public tarvo::test::TarvoTest {
protected:
    using Resultado = tarvo::test::ResultadoPrograma;

    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    Resultado kelvo(const QStringList &args, const QStringList &guion = {}, const QStringList &respuestas = {}) {
        return tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, home(), guion, respuestas, {}, 90000);
    }

    QString nombreTipo(const QString &codigo) {
        fb::Database db;
        db.setPath(bd());
        db.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        fb::Transaction tr(&db);
        fb::Statement q(&db, &tr);
        q.prepare(QStringLiteral("SELECT NOMBRE FROM CONTRATOSTIPOS WHERE CODIGO = :C"));
        q.setParam(QStringLiteral("C"), codigo);
        q.open();
        const QString nombre = q.fetch() ? q.value(0).toString().trimmed() : QString();
        q.close();
        tr.commit();
        db.detach();
        return nombre;
    }

    // Opens the contract types, goes to the second row's record and edits its name.
    static QStringList editarSegundoTipo(const QString &nombre) {
        return {QStringLiteral("# tipos de contrato, segunda fila"),
                QStringLiteral("menu Contratos/Tipos Contratos"),
                QStringLiteral("espera FormMantenimientoTiposContratos"),
                QStringLiteral("pulsa TabSheetLista"),
                QStringLiteral("fila qvDBGridLista 2"),
                QStringLiteral("pulsa TabSheetFicha"),
                QStringLiteral("valor qvDBEditCodigo"),
                QStringLiteral("pulsa wwDBNavegador/Edit"),
                QStringLiteral("escribe qvDBEditNombre ") + nombre,
                QStringLiteral("valor FormMantenimientoTiposContratos/qvDBEditNombre")};
    }
};

}  // namespace

// `salir` with the edit pending asks first, as the clerk is asked: "Sí" stores it.
TEST_F(GuionVentanasTest, AnEditMadeByTheScriptIsPostedBySalirWhenTheClerkSaysYes) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const QString antes = nombreTipo(QStringLiteral("MANT"));
    ASSERT_FALSE(antes.isEmpty());

    QStringList guion = editarSegundoTipo(QStringLiteral("Mantenimiento por guion"));
    guion << QStringLiteral("salir");
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd()}, guion, {QStringLiteral("Yes")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_EQ(r.salida, QStringLiteral("qvDBEditCodigo\tMANT\n"
                                       "FormMantenimientoTiposContratos/qvDBEditNombre\tMantenimiento por guion\n"));
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    EXPECT_EQ(nombreTipo(QStringLiteral("MANT")), QStringLiteral("Mantenimiento por guion"));
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_EQ(dialogos.count(QStringLiteral("Hay cambios sin grabar")), 1) << dialogos.toStdString();

    // A failed step after the same edit: status 4, nothing of the edit committed.
    guion = editarSegundoTipo(QStringLiteral("Nunca grabado"));
    guion << QStringLiteral("pulsa BotonQueNoExiste") << QStringLiteral("salir");
    const Resultado f = kelvo({QStringLiteral("lanzar"), bd()}, guion);
    EXPECT_EQ(f.estado, 4);
    EXPECT_TRUE(
        f.errores.contains(QStringLiteral("TARVO_UI_SCRIPT: line 11: no hay ningún control BotonQueNoExiste\n")))
        << f.errores.toStdString();
    EXPECT_EQ(nombreTipo(QStringLiteral("MANT")), QStringLiteral("Mantenimiento por guion"));
}
