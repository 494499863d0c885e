#include "plataforma/pivote/chart.h"

#include "plataforma/sistema/format.h"

#include <QBarCategoryAxis>
#include <QCursor>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QPieLegendMarker>
#include <QScrollArea>
#include <QFontMetrics>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace pivot {

namespace {
// The smallest side of a pie drawn with its legend beside it.
constexpr int kPieMinimo = 160;
// The chart's title and margins above and below the pie; with the legend's own
// above and below its lines.
constexpr int kMargenTarta = 60;
constexpr int kMargenLeyenda = 100;
// What the value axis, its labels and the legend take of a bar chart's width.
constexpr int kAnchoEjeYLeyenda = 160;
// What the value axis, the legend under it and the margins take of its height.
constexpr int kAltoEjeYLeyenda = 130;
}  // namespace

QColor ColorSobre(const QColor &fondo) {
    // Perceived lightness (ITU-R BT.601 weights): below the middle, white reads better.
    const double luz = 0.299 * fondo.redF() + 0.587 * fondo.greenF() + 0.114 * fondo.blueF();
    return luz < 0.55 ? QColor(Qt::white) : QColor(Qt::black);
}

PivotChart::PivotChart(QWidget *parent) : QWidget(parent) {
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(2);
    auto *caja = new QHBoxLayout;
    caja->setContentsMargins(4, 2, 4, 0);
    caja->addWidget(new QLabel(QStringLiteral("Diagrama:"), this));
    selector_ = new QComboBox(this);
    selector_->setObjectName(QStringLiteral("SelectorDiagrama"));
    selector_->addItems({QStringLiteral("Sectores"), QStringLiteral("Barras"), QStringLiteral("Líneas")});
    caja->addWidget(selector_);
    caja->addWidget(new QLabel(QStringLiteral("Serie:"), this));
    selectorSerie_ = new QComboBox(this);
    selectorSerie_->setObjectName(QStringLiteral("SelectorSerie"));
    selectorSerie_->setMinimumWidth(160);
    caja->addWidget(selectorSerie_);
    personalizar_ = new QToolButton(this);
    personalizar_->setObjectName(QStringLiteral("BotonPersonalizar"));
    personalizar_->setText(QStringLiteral("Personalizar..."));
    caja->addWidget(personalizar_);
    caja->addStretch();
    capa->addLayout(caja);
    // The chart keeps the room its legend needs; a smaller tab scrolls instead of squeezing the pie.
    auto *desplazable = new QScrollArea(this);
    desplazable->setObjectName(QStringLiteral("DesplazableGrafico"));
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    vista_ = new QChartView;
    vista_->setRenderHint(QPainter::Antialiasing);
    vista_->setObjectName(QStringLiteral("VistaGrafico"));
    desplazable->setWidget(vista_);
    capa->addWidget(desplazable, 1);
    connect(selector_, &QComboBox::currentIndexChanged, this, [this](int i) { setDiagram(Diagram(i)); });
    connect(selectorSerie_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0) setPieSeries(i);
    });
    connect(personalizar_, &QToolButton::clicked, this, &PivotChart::customize);
    rebuild();
}

int PivotChart::legendLines() const {
    const QFontMetrics fm(vista_->chart() ? vista_->chart()->legend()->font() : font());
    // The chart's own height less the row of its selectors above it: its scroll
    // area may not have been laid out yet when the chart is resized.
    const int alto = height() - selector_->sizeHint().height() - 2 - layout()->spacing();
    return std::max(4, (std::max(alto, kPieMinimo + kMargenTarta) - kMargenLeyenda) / (fm.height() + 8));
}

void PivotChart::placePieLabels() {
    QChart *g = vista_->chart();
    auto *tarta = g && !g->series().isEmpty() ? qobject_cast<QPieSeries *>(g->series().first()) : nullptr;
    if (!tarta) return;
    const QRectF area = g->plotArea();
    const double radio = tarta->pieSize() * std::min(area.width(), area.height()) / 2;
    // A share written inside its slice stands halfway out from the centre.
    const double r = radio / 2;
    constexpr double kGrado = 3.14159265358979323846 / 180;
    for (QPieSlice *s : tarta->slices()) {
        const QFontMetricsF fm(s->labelFont());
        const double ancho = fm.horizontalAdvance(s->label()) + 4, alto = fm.height() + 2;
        const double abre = s->angleSpan() * kGrado;
        // The angle of its middle from twelve o'clock: the label takes its width
        // across the slice at the top and bottom, its height at the sides.
        const double medio = (s->startAngle() + s->angleSpan() / 2) * kGrado;
        const double cuerda = abre >= 180 * kGrado ? 2 * r : 2 * r * std::sin(abre / 2);
        const double across = ancho * std::fabs(std::cos(medio)) + alto * std::fabs(std::sin(medio));
        const double outward = ancho * std::fabs(std::sin(medio)) + alto * std::fabs(std::cos(medio));
        s->setLabelVisible(etiquetas_ && cuerda >= across && outward <= radio);
    }
}

void PivotChart::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (diagrama_ == Diagram::Pie && lineas_ != 0 && legendLines() != lineas_) rebuild();
    // The names on the axis are shortened for the room of the moment.
    const int sitio = roomForLabels();
    if (diagrama_ != Diagram::Pie && sitioRotulos_ != 0 && std::abs(sitio - sitioRotulos_) > 8) rebuild();
}

void PivotChart::clear() {
    grupos_.clear();
    series_.clear();
    visibles_.clear();
}

void PivotChart::addDataGroup(const QString &f) { grupos_ << f; }

void PivotChart::addSeries(const QString &f) {
    series_ << f;
    visibles_ << true;
}

void PivotChart::setDiagram(Diagram d) {
    if (d == diagrama_) return;
    diagrama_ = d;
    selector_->setCurrentIndex(int(d));
    rebuild();
}

void PivotChart::setPieSeries(int i) {
    if (i == serieTarta_) return;
    serieTarta_ = i;
    rebuild();
}

QChart *PivotChart::chart() const { return vista_->chart(); }

int PivotChart::drawnSeries() const { return int(vista_->chart()->series().size()); }

void PivotChart::rebuild() {
    vista_->setMinimumSize(0, 0);
    auto *grafico = new QChart;
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->legend()->setAlignment(Qt::AlignRight);
    categorias_.clear();
    std::vector<std::vector<double>> valores(size_t(series_.size()));
    QStringList titulos;
    QStringList formatos;
    if (ds_ && ds_->active()) {
        for (const QString &s : series_) {
            db::Field *f = ds_->findField(s);
            titulos << (f ? f->displayLabel() : s);
            formatos << (f ? f->displayFormat() : QString());
        }
        const db::Bookmark marca = ds_->getBookmark();
        ds_->disableControls();
        for (ds_->first(); !ds_->eof(); ds_->next()) {
            QStringList partes;
            for (const QString &g : grupos_)
                // A level the summary leaves folded has no member: it adds nothing to the caption.
                if (db::Field *f = ds_->findField(g); f && !f->displayText().trimmed().isEmpty())
                    partes << f->displayText();
            categorias_ << (partes.isEmpty() ? QStringLiteral("Total") : partes.join(QStringLiteral(" - ")));
            for (int k = 0; k < series_.size(); ++k) {
                db::Field *f = ds_->findField(series_[k]);
                valores[size_t(k)].push_back(f && !f->isNull() ? f->asFloat() : 0.0);
            }
        }
        if (marca && ds_->bookmarkValid(marca)) ds_->gotoBookmark(marca);
        ds_->enableControls();
    }
    const QSignalBlocker b(selectorSerie_);
    selectorSerie_->clear();
    selectorSerie_->addItems(titulos);
    selectorSerie_->setCurrentIndex(std::clamp(serieTarta_, 0, std::max(0, int(titulos.size()) - 1)));
    selectorSerie_->setEnabled(diagrama_ == Diagram::Pie && titulos.size() > 1);
    if (categorias_.isEmpty() || series_.isEmpty()) {
        grafico->setTitle(QStringLiteral("Sin datos que mostrar"));
    } else if (diagrama_ == Diagram::Pie) {
        const int k = std::clamp(serieTarta_, 0, int(series_.size()) - 1);
        grafico->setTitle(titulos[k].trimmed());
        auto *tarta = new QPieSeries;
        // The pie takes its room: the shares are written inside the slices.
        tarta->setPieSize(0.9);
        std::vector<int> orden(size_t(categorias_.size()));
        for (size_t i = 0; i < orden.size(); ++i) orden[i] = int(i);
        const auto &v = valores[size_t(k)];
        std::stable_sort(orden.begin(), orden.end(),
                         [&v](int a, int b) { return std::fabs(v[size_t(a)]) > std::fabs(v[size_t(b)]); });
        double total = 0, resto = 0;
        for (double x : v) total += std::fabs(x);
        // As many slices as the legend has lines for at this height, one of them "Resto".
        lineas_ = legendLines();
        int caben = 0;
        for (double x : v) caben += x != 0;
        const int porciones = caben > lineas_ ? std::min(maxSlices, lineas_ - 1) : maxSlices;
        for (size_t i = 0; i < orden.size(); ++i) {
            const double x = std::fabs(v[size_t(orden[i])]);
            if (x == 0) continue;
            if (int(i) >= porciones) {
                resto += x;
                continue;
            }
            tarta->append(categorias_[orden[i]], x);
        }
        if (resto > 0) tarta->append(QStringLiteral("Resto"), resto);
        // The legend names each slice with its value; the pie itself only shows the share,
        // inside the slice, so that long names never shrink it.
        QStringList leyenda;
        for (QPieSlice *s : tarta->slices()) {
            const double pct = total > 0 ? s->value() * 100.0 / total : 0;
            leyenda << QStringLiteral("%1: %2 (%3 %)")
                           .arg(s->label(), sys::formatFloat(formatos[k], s->value()),
                                sys::formatFloat(QStringLiteral("0.0"), pct));
            s->setLabel(sys::formatFloat(QStringLiteral("0.0"), pct) + QStringLiteral(" %"));
            s->setLabelPosition(QPieSlice::LabelInsideHorizontal);
        }
        grafico->addSeries(tarta);
        // The chart's theme gives each slice its colour as it takes the series: the
        // share written on a slice is light on a dark slice and dark on a light one.
        for (QPieSlice *s : tarta->slices()) s->setLabelColor(ColorSobre(s->brush().color()));
        // Each share is written where its slice holds it, at the pie's size of the moment.
        connect(grafico, &QChart::plotAreaChanged, this, &PivotChart::placePieLabels);
        const QList<QLegendMarker *> marcas = grafico->legend()->markers(tarta);
        for (int i = 0; i < marcas.size() && i < leyenda.size(); ++i) marcas[i]->setLabel(leyenda[i]);
        grafico->legend()->setVisible(true);
        // Room for every legend entry beside a pie that stays readable.
        const QFontMetrics fm(grafico->legend()->font());
        int ancho = 0;
        for (const QString &t : leyenda) ancho = std::max(ancho, fm.horizontalAdvance(t));
        vista_->setMinimumSize(
            ancho + 60 + kPieMinimo,
            std::max(int(leyenda.size()) * (fm.height() + 8) + kMargenLeyenda, kPieMinimo + kMargenTarta));
    } else {
        auto *eje = new QBarCategoryAxis;
        // Names too long to stand under their bars: the bars lie down, their
        // names at their left; the lines write them upwards.
        const QFontMetrics fm(eje->labelsFont());
        const bool tumbadas = diagrama_ == Diagram::Bar && !fitAcross(fm);
        const int sitio = roomForLabels();
        const QStringList rotulos = tumbadas || !fitAcross(fm) ? axisLabels(fm, sitio) : categorias_;
        eje->append(rotulos);
        if (!tumbadas && rotulos != categorias_) eje->setLabelsAngle(-90);
        grafico->addAxis(eje, tumbadas ? Qt::AlignLeft : Qt::AlignBottom);
        auto *ejeY = new QValueAxis;
        ejeY->setLabelFormat(QStringLiteral("%.0f"));
        grafico->addAxis(ejeY, tumbadas ? Qt::AlignBottom : Qt::AlignLeft);
        // The series' names under the chart: the width is the names' room.
        grafico->legend()->setAlignment(Qt::AlignBottom);
        sitioRotulos_ = sitio;
        // Lying bars want a line of height for each name, or Qt shows "...":
        // the chart grows and scrolls.
        if (tumbadas) vista_->setMinimumHeight(int(categorias_.size()) * (fm.height() + 10) + kAltoEjeYLeyenda);
        double minimo = 0, maximo = 0;
        if (diagrama_ == Diagram::Bar) {
            QAbstractBarSeries *barras = tumbadas ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                                  : static_cast<QAbstractBarSeries *>(new QBarSeries);
            for (int k = 0; k < series_.size(); ++k) {
                if (!visibles_.value(k, true)) continue;
                auto *set = new QBarSet(titulos[k].trimmed());
                for (double x : valores[size_t(k)]) {
                    *set << x;
                    minimo = std::min(minimo, x);
                    maximo = std::max(maximo, x);
                }
                barras->append(set);
            }
            barras->setLabelsVisible(etiquetas_ && categorias_.size() * series_.size() <= 24);
            grafico->addSeries(barras);
            barras->attachAxis(eje);
            barras->attachAxis(ejeY);
        } else {
            for (int k = 0; k < series_.size(); ++k) {
                if (!visibles_.value(k, true)) continue;
                auto *linea = new QLineSeries;
                linea->setName(titulos[k].trimmed());
                for (size_t i = 0; i < valores[size_t(k)].size(); ++i) {
                    const double x = valores[size_t(k)][i];
                    linea->append(double(i), x);
                    minimo = std::min(minimo, x);
                    maximo = std::max(maximo, x);
                }
                linea->setPointLabelsVisible(etiquetas_ && categorias_.size() <= 24);
                linea->setPointLabelsFormat(QStringLiteral("@yPoint"));
                grafico->addSeries(linea);
                linea->attachAxis(eje);
                linea->attachAxis(ejeY);
            }
        }
        ejeY->setRange(minimo, maximo > minimo ? maximo * 1.05 : minimo + 1);
        QStringList nombres;
        for (const QString &t : titulos) nombres << t.trimmed();
        showTips(grafico, nombres, formatos);
    }
    QChart *viejo = vista_->chart();
    vista_->setChart(grafico);
    delete viejo;
    placePieLabels();
}

int PivotChart::roomForLabels() const {
    // Qt gives the axis of the names at most 2/5 of the chart, less its ticks
    // and margins; a little less than that, or it shortens them again to a bare
    // "...". The chart's own size less the row of its selectors (and the bar of
    // the scroll area): its scroll area may not have been laid out yet.
    const int alto = height() - selector_->sizeHint().height() - 2 - layout()->spacing();
    const int ancho = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return (diagrama_ == Diagram::Bar ? ancho : alto) * 2 / 5 - 70;
}

bool PivotChart::fitAcross(const QFontMetrics &fm) const {
    const int n = std::max<int>(1, int(categorias_.size()));
    const int porCategoria = std::max(1, (vista_->width() - kAnchoEjeYLeyenda) / n);
    int mayor = 0;
    for (const QString &c : categorias_) mayor = std::max(mayor, fm.horizontalAdvance(c));
    return mayor + 8 <= porCategoria;
}

QStringList PivotChart::axisLabels(const QFontMetrics &fm, int sitio) const {
    // Each name as long as the room the axis has for it (Qt's own shortening
    // leaves a bare "..."), shortened by "…" at its end, or in its middle when
    // the ends alone would read alike. The whole name is the tip of its bars.
    const int largo = std::max(40, sitio);
    for (Qt::TextElideMode modo : {Qt::ElideRight, Qt::ElideMiddle}) {
        QStringList r;
        for (const QString &c : categorias_) r << fm.elidedText(c, modo, largo);
        if (QSet<QString>(r.begin(), r.end()).size() == r.size()) return r;
    }
    // Names that read alike even so are told apart by their order.
    QStringList r;
    for (int i = 0; i < categorias_.size(); ++i) {
        const QString orden = QStringLiteral("%1. ").arg(i + 1);
        r << orden + fm.elidedText(categorias_[i], Qt::ElideRight, largo - fm.horizontalAdvance(orden));
    }
    return r;
}

void PivotChart::showTips(QChart *grafico, const QStringList &titulos, const QStringList &formatos) {
    // The whole name of the category under the mouse, with its value.
    auto tip = [this, titulos, formatos](int indice, const QString &serie, double valor) {
        if (indice < 0 || indice >= categorias_.size()) return;
        const QString formato = formatos.value(int(titulos.indexOf(serie)));
        QToolTip::showText(QCursor::pos(),
                           categorias_[indice] + QStringLiteral(": ") + sys::formatFloat(formato, valor), vista_);
    };
    for (QAbstractSeries *s : grafico->series()) {
        if (auto *barras = qobject_cast<QAbstractBarSeries *>(s)) {
            connect(barras, &QAbstractBarSeries::hovered, this, [tip](bool dentro, int indice, QBarSet *set) {
                if (!dentro) return QToolTip::hideText();
                tip(indice, set->label(), set->at(indice));
            });
        } else if (auto *linea = qobject_cast<QLineSeries *>(s)) {
            connect(linea, &QLineSeries::hovered, this, [tip, linea](const QPointF &p, bool dentro) {
                if (!dentro) return QToolTip::hideText();
                const int indice = int(std::lround(p.x()));
                tip(indice, linea->name(), indice >= 0 && indice < linea->count() ? linea->at(indice).y() : p.y());
            });
        }
    }
}

void PivotChart::customize() {
    QDialog d(this);
    d.setObjectName(QStringLiteral("PersonalizarGrafico"));
    d.setWindowTitle(QStringLiteral("Personalizar el gráfico"));
    auto *capa = new QVBoxLayout(&d);
    capa->addWidget(new QLabel(QStringLiteral("Series mostradas en barras y líneas:"), &d));
    auto *lista = new QListWidget(&d);
    lista->setObjectName(QStringLiteral("ListaSeries"));
    for (int k = 0; k < series_.size(); ++k) {
        db::Field *f = ds_ ? ds_->findField(series_[k]) : nullptr;
        auto *it = new QListWidgetItem(f ? f->displayLabel() : series_[k], lista);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(visibles_.value(k, true) ? Qt::Checked : Qt::Unchecked);
    }
    capa->addWidget(lista);
    auto *etiquetas = new QCheckBox(QStringLiteral("Mostrar los valores"), &d);
    etiquetas->setObjectName(QStringLiteral("CheckBoxEtiquetas"));
    etiquetas->setChecked(etiquetas_);
    capa->addWidget(etiquetas);
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BotonAceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    capa->addWidget(botones);
    connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    for (int k = 0; k < lista->count() && k < visibles_.size(); ++k)
        visibles_[k] = lista->item(k)->checkState() == Qt::Checked;
    etiquetas_ = etiquetas->isChecked();
    rebuild();
}

}  // namespace pivot
