// The chart of a pivot's summary: the categories are the members of the
// summary's row and column fields (its data groups), one series per data
// field. A pie by default, with the value and percentage on each slice; bars
// and lines from the diagram selector of its tool box, which also customises
// the series shown and the captions.
#pragma once

#include "plataforma/datos/dataset.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

class QChartView;
class QComboBox;
class QToolButton;
class QChart;
class QFontMetrics;

namespace pivot {

// The colour a text written on that background reads best in: white or black.
QColor ColorSobre(const QColor &fondo);

class PivotChart : public QWidget {
    Q_OBJECT
public:
    enum class Diagram { Pie, Bar, Line };

    explicit PivotChart(QWidget *parent = nullptr);

    // Which fields of the dataset are categories and which are series.
    void clear();
    void addDataGroup(const QString &fieldName);
    void addSeries(const QString &fieldName);
    const QStringList &dataGroups() const { return grupos_; }
    const QStringList &seriesFields() const { return series_; }
    void setDataSet(db::DataSet *ds) { ds_ = ds; }

    Diagram diagram() const { return diagrama_; }
    void setDiagram(Diagram d);
    // The series the pie shows (by index among the series).
    int pieSeries() const { return serieTarta_; }
    void setPieSeries(int i);
    bool showsLabels() const { return etiquetas_; }
    // Pies show at most this many slices; the rest go together as "Resto" (the
    // legend lists them all, each with its value).
    int maxSlices = 12;

    // Draws the chart again from the dataset's records.
    void rebuild();

    // What is drawn (tests and the customise dialog).
    QStringList categories() const { return categorias_; }
    QChart *chart() const;
    int drawnSeries() const;
    void customize();

protected:
    // A pie shows as many slices as its legend has lines for at the chart's height.
    void resizeEvent(QResizeEvent *e) override;

private:
    int legendLines() const;
    // The pixels the axis of the names has for each of them.
    int roomForLabels() const;
    // Whether every category's name fits across under its bar.
    bool fitAcross(const QFontMetrics &fm) const;
    // The categories as the bar and line charts' axis writes them, in that room (pixels).
    QStringList axisLabels(const QFontMetrics &fm, int room) const;
    // The whole category and value under the mouse, as a tip.
    void showTips(QChart *chart, const QStringList &seriesTitles, const QStringList &formats);
    // The shares written on the slices, each only where its slice holds it whole.
    void placePieLabels();
    QChartView *vista_;
    QComboBox *selector_;
    QComboBox *selectorSerie_;
    QToolButton *personalizar_;
    db::DataSet *ds_ = nullptr;
    QStringList grupos_, series_;
    QStringList categorias_;
    QList<bool> visibles_;
    Diagram diagrama_ = Diagram::Pie;
    int serieTarta_ = 0;
    bool etiquetas_ = true;
    int lineas_ = 0;        // legend lines the last pie was drawn for
    int sitioRotulos_ = 0;  // room the last axis' names were shortened for
};

}  // namespace pivot
