#include "analitica/SeleccionAnalitica.h"

#include "analitica/ModuloSesion.h"
#include "modulo/conexion/Mensajes.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvServicios.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace analitica {

QStringList SqlCodigoNombre(const QString &t, const QString &alias) {
    return {QStringLiteral("SELECT %1.CODIGO,").arg(alias), QStringLiteral("%1.NOMBRE").arg(alias),
            QStringLiteral("FROM %1 %2").arg(t, alias), QStringLiteral("ORDER BY %1.CODIGO").arg(alias)};
}

QStringList ColumnasCodigoNombre(int a, int b, const QString &t2) {
    return {QStringLiteral("CODIGO\t%1\tCódigo").arg(a), QStringLiteral("NOMBRE\t%1\t%2").arg(b).arg(t2)};
}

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
                if (db::Param *p = e->ParametrosSQL().findParam(QStringLiteral("EMPRESA"))) p->setValue(empresa);
            };
        return e;
    }
    auto *e = new QLineEdit(padre);
    e->setObjectName(QStringLiteral("Edit%1%2").arg(f.Nombre, lado));
    return e;
}

void EnlazarDesdeHasta(QLineEdit *desde, QLineEdit *hasta, bool busqueda) {
    if (busqueda) {
        QObject::connect(desde, &QLineEdit::textChanged, hasta, [hasta](const QString &t) { hasta->setText(t); });
        return;
    }
    QObject::connect(desde, &QLineEdit::editingFinished, hasta, [desde, hasta] {
        if (hasta->text().isEmpty()) hasta->setText(desde->text());
    });
}

void TPanelEspera::Crear(QWidget *dialogo) {
    Panel = new QWidget(dialogo);
    Panel->setObjectName(QStringLiteral("PanelEspera"));
    Panel->setAutoFillBackground(true);
    Panel->setStyleSheet(QStringLiteral("#PanelEspera { background: white; border: 1px solid gray; }"));
    auto *capa = new QVBoxLayout(Panel);
    auto *texto = new QLabel(QStringLiteral("Cargando Datos..."), Panel);
    texto->setStyleSheet(QStringLiteral("font: bold 12pt"));
    texto->setAlignment(Qt::AlignCenter);
    capa->addWidget(texto);
    Barra = new TDistractBar(Panel);
    Barra->setObjectName(QStringLiteral("BarraDeProgreso"));
    Barra->SetBarCount(15);
    Barra->SetBarSpacing(5);
    Barra->SetBackGroundColor(Qt::white);
    Barra->SetBarColorOn(QColor(219, 219, 219));
    Barra->SetBarColorOnEnd(Qt::black);
    Barra->SetBarColorOffEnd(Qt::red);
    Barra->SetOptions(doDrawLine);
    Barra->SetProcess(apFillLeft);
    Barra->SetInterval(200);
    Barra->setMinimumHeight(18);
    capa->addWidget(Barra);
    Panel->resize(300, 80);
    Panel->hide();
}

void TPanelEspera::Mostrar() {
    QWidget *d = Panel->parentWidget();
    Panel->move(std::max(0, (d->width() - Panel->width()) / 2), std::max(0, (d->height() - Panel->height()) / 2));
    Barra->SetAnimated(true);
    Panel->show();
    Panel->raise();
    Panel->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TPanelEspera::Ocultar() {
    Panel->hide();
    Barra->SetAnimated(false);
}

void CargarSeleccion(QDialog &dialogo, TPanelEspera &espera, const std::function<void()> &cargar) {
    try {
        espera.Mostrar();
        cargar();
        espera.Ocultar();
        dialogo.accept();
    } catch (...) {
        espera.Ocultar();
        MostrarMensaje(QStringLiteral("Error en la consulta"),
                       QStringLiteral("\r\nSe produjo un error al realizar la consulta, asegurese de que las opciones son las "
                                      "correctas. Error: ") +
                           qv::TextoError(std::current_exception()));
    }
}

}  // namespace analitica
