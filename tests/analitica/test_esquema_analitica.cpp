// The analytics schema: created once on a demo database, skipped while its
// marker stands, repeated (and its failures logged) when the marker is lost.
#include "tests/analitica/analitica_prueba.h"
#include "tests/analitica/carga_por_filas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using analitica::kMarcaEsquemaAnalitica;

class EsquemaAnaliticaTest : public AnaliticaPrueba {
protected:
    bool conEsquema() const override { return false; }

    QStringList textosDialogos() const {
        QStringList t;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) t << d.text;
        return t;
    }
    int marcas() {
        return contar(
            QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = '%1'").arg(QLatin1String(kMarcaEsquemaAnalitica)));
    }
    // The source of the load procedure the base holds now.
    QString fuenteCarga() {
        return valor(QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                                    "'PR_CARGOLAP_CONTRATOS_CONCEPTOS'"))
            .toString();
    }
    // The load procedure an earlier build left (the row-by-row one) in its place.
    void ponerCargaAnterior() {
        QString error;
        sesion_->EjecutarSentenciaActualizacion(
            QString::fromUtf8(prueba_analitica::kCargaPorFilas)
                .replace(QStringLiteral("PR_CARGOLAP_POR_FILAS"), QStringLiteral("PR_CARGOLAP_CONTRATOS_CONCEPTOS")),
            error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
};

TEST_F(EsquemaAnaliticaTest, CreaTablaProcedimientoYMarcaUnaSolaVez) {
    EXPECT_TRUE(sesion_->NecesitaActualizacion(QLatin1String(kMarcaEsquemaAnalitica)));
    EXPECT_TRUE(sesion_->ActualizarBD());
    EXPECT_TRUE(sesion_->ErroresActualizacion().isEmpty()) << sesion_->ErroresActualizacion().join("\n").toStdString();
    EXPECT_EQ(textosDialogos(), QStringList{QStringLiteral("La base de datos ha sido actualizada correctamente.")});
    EXPECT_FALSE(QFile::exists(registro()));

    // The fact table's columns in creation order, each on its host domain.
    const auto columnas =
        filas(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), TRIM(RF.RDB$FIELD_SOURCE) FROM RDB$RELATION_FIELDS RF "
                             "WHERE RF.RDB$RELATION_NAME = 'OLAP_CONTRATOS_CONCEPTOS' ORDER BY RF.RDB$FIELD_POSITION"));
    const auto &esperadas = analitica::ColumnasTablaHechos();
    ASSERT_EQ(columnas.size(), 75);
    ASSERT_EQ(esperadas.size(), 75u);
    for (int i = 0; i < columnas.size(); ++i) {
        EXPECT_EQ(columnas[i][0].toString(), esperadas[i].first) << i;
        EXPECT_EQ(columnas[i][1].toString(), esperadas[i].second) << i;
    }
    EXPECT_EQ(columnas[16][0].toString(), QStringLiteral("CONTRATO_CANCELADO_TEXTO"));
    EXPECT_EQ(columnas[74][0].toString(), QStringLiteral("HECHO_CONTADOR"));

    const auto parametros =
        filas(QStringLiteral("SELECT TRIM(RDB$PARAMETER_NAME), RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
                             "WHERE RDB$PROCEDURE_NAME = 'PR_CARGOLAP_CONTRATOS_CONCEPTOS' ORDER BY "
                             "RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"));
    ASSERT_EQ(parametros.size(), 2);
    EXPECT_EQ(parametros[0][0].toString(), QStringLiteral("ANIODESDE"));
    EXPECT_EQ(parametros[1][0].toString(), QStringLiteral("ANIOHASTA"));
    EXPECT_EQ(parametros[0][1].toInt() + parametros[1][1].toInt(), 0);  // both inputs

    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'PUBLIC' AND "
                  "RDB$RELATION_NAME IN ('OLAP_CONTRATOS_CONCEPTOS', 'PR_CARGOLAP_CONTRATOS_CONCEPTOS')")) > 1,
              true);
    const auto marca = filas(
        QStringLiteral("SELECT OBJID, VERSION FROM BDKL WHERE NAME = '%1'").arg(QLatin1String(kMarcaEsquemaAnalitica)));
    ASSERT_EQ(marca.size(), 1);
    EXPECT_GT(marca[0][0].toInt(), 0);
    EXPECT_EQ(marca[0][1].toInt(), analitica::kVersionEsquemaAnalitica);

    // With the marker in place nothing runs and nothing is shown.
    ui::DialogService::instance().clearRecord();
    EXPECT_FALSE(sesion_->NecesitaActualizacion(QLatin1String(kMarcaEsquemaAnalitica)));
    EXPECT_FALSE(sesion_->ActualizarBD());
    EXPECT_TRUE(textosDialogos().isEmpty());
    EXPECT_EQ(marcas(), 1);
}

TEST_F(EsquemaAnaliticaTest, ElAvisoFinalEsUnMensajeDeInformacionConSoloAceptar) {
    // The real dialog this time: whatever modal window comes up is read and closed.
    ui::DialogService::instance().clearScript();
    ui::DialogService::instance().setInteractiveWithoutScreen(true);
    QStringList visto;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&visto] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *caja = qobject_cast<QMessageBox *>(w)) {
            visto << caja->text() << QString::number(int(caja->icon())) << QString::number(caja->buttons().size());
            caja->buttons().first()->click();
        } else if (w) {
            visto << QLatin1String(w->metaObject()->className());
            w->close();
        }
    });
    vigia.start(20);
    EXPECT_TRUE(sesion_->ActualizarBD());
    vigia.stop();
    ui::DialogService::instance().setInteractiveWithoutScreen(false);
    EXPECT_EQ(visto, (QStringList{QStringLiteral("La base de datos ha sido actualizada correctamente."),
                                  QString::number(int(QMessageBox::Information)), QStringLiteral("1")}));
}

TEST_F(EsquemaAnaliticaTest, ConLaMarcaPuestaUnProcedimientoDeCargaAnteriorSeSustituyeSinAvisar) {
    ASSERT_TRUE(sesion_->ActualizarBD());
    const QString actual = fuenteCarga();
    // The load procedure an earlier build left (the row-by-row one), the marker in place.
    ponerCargaAnterior();
    if (HasFatalFailure()) return;
    ASSERT_NE(fuenteCarga(), actual);
    ui::DialogService::instance().clearRecord();
    EXPECT_FALSE(sesion_->ActualizarBD());
    EXPECT_EQ(fuenteCarga(), actual);
    EXPECT_TRUE(textosDialogos().isEmpty());
    EXPECT_TRUE(sesion_->ErroresActualizacion().isEmpty());
    EXPECT_EQ(marcas(), 1);
    // This build's procedure stays as it is.
    EXPECT_FALSE(sesion_->ActualizarBD());
    EXPECT_EQ(fuenteCarga(), actual);
}

TEST_F(EsquemaAnaliticaTest, UnaBaseConLaMarcaPeroSinLaTablaDeCargaLaRecibeConElProcedimiento) {
    ASSERT_TRUE(sesion_->ActualizarBD());
    const QString actual = fuenteCarga();
    const QString tablaCarga = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'")
                                   .arg(QLatin1String(analitica::kTablaCargaHechos));
    // As an earlier build left it: its own load procedure, and no load table.
    ponerCargaAnterior();
    if (HasFatalFailure()) return;
    QString error;
    sesion_->EjecutarSentenciaActualizacion(
        QStringLiteral("DROP TABLE %1").arg(QLatin1String(analitica::kTablaCargaHechos)), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(contar(tablaCarga), 0);
    ui::DialogService::instance().clearRecord();
    EXPECT_FALSE(sesion_->ActualizarBD());
    EXPECT_TRUE(sesion_->ErroresActualizacion().isEmpty()) << sesion_->ErroresActualizacion().join("\n").toStdString();
    EXPECT_TRUE(textosDialogos().isEmpty());
    EXPECT_EQ(contar(tablaCarga), 1);
    EXPECT_EQ(fuenteCarga(), actual);
    // And the reload runs on it.
    datos_->PrepararDatosTablaEstadistica(1980, 2050);
    EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS")), 0);
}

TEST_F(EsquemaAnaliticaTest, MarcaSinObjidRepiteLaActualizacionYSoloFallaLaTabla) {
    ASSERT_TRUE(sesion_->ActualizarBD());
    // The marker row lost: the update runs again over the objects already there.
    ejecutar(QStringLiteral("DELETE FROM BDKL WHERE NAME = '%1'").arg(QLatin1String(kMarcaEsquemaAnalitica)));
    ui::DialogService::instance().clearRecord();
    EXPECT_TRUE(sesion_->ActualizarBD());
    // The table exists already: that statement alone fails, and is logged with its text.
    ASSERT_EQ(sesion_->ErroresActualizacion().size(), 1);
    EXPECT_TRUE(
        sesion_->ErroresActualizacion()[0].contains(QStringLiteral("\r\nCREATE TABLE OLAP_CONTRATOS_CONCEPTOS")));
    QFile log(registro());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray contenido = log.readAll();
    EXPECT_TRUE(contenido.contains("CREATE TABLE OLAP_CONTRATOS_CONCEPTOS"));
    EXPECT_FALSE(contenido.contains("CREATE OR ALTER PROCEDURE"));
    // After errors the closing message says so and where the log is; the marker row is back.
    ASSERT_EQ(textosDialogos().size(), 1);
    EXPECT_TRUE(textosDialogos()[0].startsWith(
        QStringLiteral("La actualización de la base de datos ha terminado con errores.")));
    EXPECT_TRUE(textosDialogos()[0].contains(QDir::toNativeSeparators(QFileInfo(registro()).absoluteFilePath())));
    EXPECT_EQ(marcas(), 1);
    EXPECT_FALSE(sesion_->ActualizarBD());
}

TEST_F(EsquemaAnaliticaTest, SinMarcaPeroConOtraVersionDelAnfitrionTambienActualiza) {
    // Markers of other products in BDKL do not count.
    EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM BDKL")), 0);
    EXPECT_EQ(marcas(), 0);
    EXPECT_TRUE(sesion_->NecesitaActualizacion(QLatin1String(kMarcaEsquemaAnalitica)));
}

TEST_F(EsquemaAnaliticaTest, ConexionFallidaSoloAvisaSiSePide) {
    const QString ruta = fresh().folder() + QStringLiteral("/no_existe.fdb");
    analitica::TDatosSesion otra;
    EXPECT_FALSE(
        otra.AbrirBaseDeDatos(ruta, QLatin1String(tarvo::test::kUser), false, QLatin1String(tarvo::test::kPassword)));
    EXPECT_TRUE(textosDialogos().isEmpty());
    EXPECT_FALSE(
        otra.AbrirBaseDeDatos(ruta, QLatin1String(tarvo::test::kUser), true, QLatin1String(tarvo::test::kPassword)));
    EXPECT_EQ(textosDialogos(), QStringList{QStringLiteral("Error al Abrir la Base de Datos: ") + ruta});
    EXPECT_FALSE(otra.BaseDeDatos.isConnected());
    // Without a connection the schema statements run nothing and report nothing...
    QString error = QStringLiteral("x");
    otra.EjecutarSentenciaActualizacion(QStringLiteral("DELETE FROM BDKL"), error);
    EXPECT_TRUE(error.isEmpty());
    // ...while the marker check fails, and the update with it.
    EXPECT_ANY_THROW(otra.ActualizarBD());
}

TEST_F(EsquemaAnaliticaTest, SentenciaFallidaDevuelveSuErrorYDeshace) {
    QString error;
    sesion_->EjecutarSentenciaActualizacion(QStringLiteral("INSERT INTO TABLA_QUE_NO_EXISTE VALUES (1)"), error);
    EXPECT_TRUE(error.endsWith(QStringLiteral("\r\nINSERT INTO TABLA_QUE_NO_EXISTE VALUES (1)")));
    EXPECT_GT(error.indexOf(QStringLiteral("\r\n")), 0);
    // The next statement runs on a fresh transaction and is committed on its own.
    sesion_->EjecutarSentenciaActualizacion(
        QStringLiteral("INSERT INTO BDKL (VERSION, NAME, LASTUPDATE) VALUES (1, 'prueba', 'NOW')"), error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME = 'prueba'")), 1);
}

}  // namespace
