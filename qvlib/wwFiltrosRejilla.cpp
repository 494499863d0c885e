/*
 * Decides which rows a grid shows from a list of conditions on fields; a row stays when every
 * condition whose field exists accepts it. A change from the menu edits filtros_, hands a copy of
 * the list to a listener on the dataset and then, where EsAnalitica() is true, records the list in
 * an ini file. AplicarIniFiltros goes the other way: it fills the list from that file and applies
 * it without recording it again. Both directions must agree on section names, key names and the
 * order of the fields.
 */
#include "qvlib/wwFiltrosRejilla.h"

#include "plataforma/datos/dataset.h"
#include "plataforma/datos/datasource.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QLatin1Char kSeparador('@');

// Numbers compare as numbers, anything else as text.
int Comparar(const QString &a, const QString &b, Qt::CaseSensitivity cs) {
    bool okA = false, okB = false;
    // A decimal comma is read as a point, so "2,5" is 2.5 and "10" comes after "9". If either side
    // is not a number, as with "1.234,5" that turns into "1.234.5", both are compared as text.
    const double x = QString(a).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okA);
    const double y = QString(b).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okB);
    if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a, b, cs);
}

}  // namespace

QString FicheroIniFiltros() { return sys::installFile(QStringLiteral("IniFilters.ini")); }

bool TwwFiltroCampo::Acepta(const db::Field &campo) const {
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A null field counts as empty text, so Exacto with an empty FilterValue picks the null and
    // empty fields.
    const QString valor = campo.isNull() ? QString() : campo.asString();
    bool pasa = true;
    switch (MatchType) {
        case Inicio:
            pasa = valor.startsWith(FilterValue, cs);
            break;
        case Cualquiera:
            pasa = valor.contains(FilterValue, cs);
            break;
        case Exacto:
            pasa = valor.compare(FilterValue, cs) == 0;
            break;
        case Final:
            pasa = valor.endsWith(FilterValue, cs);
            break;
        case Rango:
            // Both bounds are inclusive and an empty one leaves its side open. With MinValue "5"
            // and no maximum, "10" passes as a number, while an empty value is compared as text
            // and fails.
            pasa = (MinValue.isEmpty() || Comparar(valor, MinValue, cs) >= 0) &&
                   (MaxValue.isEmpty() || Comparar(valor, MaxValue, cs) <= 0);
            break;
        case PalabraClave: {
            const QStringList palabras =
                FilterValue.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // One word is enough, even inside a longer one: "rojo azul" accepts "coche azul". A
            // FilterValue of blanks alone gives no words and passes.
            pasa = palabras.isEmpty();
            for (const QString &p : palabras)
                if (valor.contains(p, cs)) pasa = true;
            break;
        }
        default:
            // Returns before NonMatching is looked at, so Ninguno, or a number outside the list
            // read from the file, accepts the row and is never inverted.
            return true;
    }
    return NonMatching ? !pasa : pasa;
}

TwwFormGridFilterTypes::TwwFormGridFilterTypes(ui::DBGrid *Grid) : grid_(Grid) {}

void TwwFormGridFilterTypes::PonerFiltro(const TwwFiltroCampo &Filtro) {
    TwwFiltroCampo f = Filtro;
    f.TagString.remove(QLatin1Char('&'));
    bool sustituido = false;
    // Field names are matched without regard to case, and the new filter takes the place of the
    // old one, so the positions used as key suffixes in the file do not move.
    for (TwwFiltroCampo &x : filtros_)
        if (x.FieldName.compare(f.FieldName, Qt::CaseInsensitive) == 0) {
            x = f;
            sustituido = true;
        }
    if (!sustituido) filtros_ << f;
    Aplicar();
    Registrar();
}

void TwwFormGridFilterTypes::QuitarFiltros() {
    filtros_.clear();
    Aplicar();
    // With the list empty this records a count of 0 and no field names, which makes
    // AplicarIniFiltros return at once; the sections of the earlier fields are not read then.
    Registrar();
}

void TwwFormGridFilterTypes::Aplicar() {
    db::DataSet *d = grid_ ? grid_->dataSet() : nullptr;
    // Comes before the dataset check, so the earlier listener is dropped even when the grid no
    // longer has a dataset.
    filtro_.disconnect();
    if (!d) return;
    // The listener works on its own copy: a later change to filtros_ has no effect on the rows
    // until Aplicar runs again.
    const QList<TwwFiltroCampo> filtros = filtros_;
    filtro_ = d->onFilterRecord.connect([filtros](db::DataSet &ds, bool &accept) {
        for (const TwwFiltroCampo &f : filtros) {
            const db::Field *campo = ds.findField(f.FieldName);
            if (campo && !f.Acepta(*campo)) {
                // The listener can reject a row but never sets accept to true, so a rejection by
                // the dataset's own filter stands. A filter on a field the dataset lacks is passed
                // over.
                accept = false;
                return;
            }
        }
    });
    // Re-filtering: the rows are checked again with the new list.
    d->setFiltered(false);
    d->setFiltered(!filtros_.isEmpty());
}

void TwwFormGridFilterTypes::Registrar() const {
    if (!qv::EsAnalitica()) return;
    // The grid's tooltip names the section, so AplicarIniFiltros needs that same text as
    // NombreForm. With the hint "Lista" and filters on CODIGO and NOMBRE, section "Lista" holds
    // FilterCount 2 and CamposFiltros "CODIGO@NOMBRE", and section "Lista_NOMBRE" holds
    // MatchType_1 and the rest.
    const QString hint = grid_ ? grid_->toolTip() : QString();
    // A grid's first filter starts the file anew: only one grid is kept.
    if (filtros_.size() == 1) QFile::remove(FicheroIniFiltros());
    sys::IniFile ini(FicheroIniFiltros(), sys::IniFile::Mode::Buffered);
    ini.writeInteger(hint, QStringLiteral("FilterCount"), static_cast<int>(filtros_.size()));
    QStringList campos;
    for (int i = 0; i < filtros_.size(); ++i) {
        const TwwFiltroCampo &f = filtros_[i];
        const QString s = hint + QLatin1Char('_') + f.FieldName;
        const QString n = QString::number(i);
        ini.writeInteger(s, QStringLiteral("MatchType_") + n, f.MatchType);
        ini.writeInteger(s, QStringLiteral("Tag_") + n, f.Tag);
        ini.writeString(s, QStringLiteral("TagString_") + n, f.TagString);
        ini.writeString(s, QStringLiteral("FieldName_") + n, f.FieldName);
        ini.writeString(s, QStringLiteral("DisplayLabel_") + n, f.DisplayLabel);
        ini.writeString(s, QStringLiteral("FilterValue_") + n, f.FilterValue);
        ini.writeString(s, QStringLiteral("MaxValue_") + n, f.MaxValue);
        ini.writeString(s, QStringLiteral("MinValue_") + n, f.MinValue);
        ini.writeBool(s, QStringLiteral("CaseSensitive_") + n, f.CaseSensitive);
        ini.writeBool(s, QStringLiteral("NonMatching_") + n, f.NonMatching);
        campos << f.FieldName;
    }
    ini.writeString(hint, QStringLiteral("CamposFiltros"), campos.join(kSeparador));
    // The writes above are buffered and reach the disk here together; on failure the user gets the
    // notice, while the filters go on working in the grid.
    qv::GuardarConfiguracion(ini, QStringLiteral("los filtros de la rejilla"));
}

void TwwFormGridFilterTypes::AplicarIniFiltros(const QString &NombreForm) {
    const sys::IniFile ini(FicheroIniFiltros());
    const int cuenta = ini.readInteger(NombreForm, QStringLiteral("FilterCount"), 0);
    QString campos = ini.readString(NombreForm, QStringLiteral("CamposFiltros"), QString());
    if (cuenta <= 0 && !campos.contains(kSeparador)) return;
    for (int i = 0; i < cuenta; ++i) {
        // Takes one name off the front at each turn: "CODIGO@NOMBRE" gives "CODIGO" and leaves
        // "NOMBRE", which has no separator and is taken whole. The position i must match the one
        // Registrar used as suffix.
        const int arroba = static_cast<int>(campos.indexOf(kSeparador));
        const QString campo = arroba >= 0 ? campos.left(arroba) : campos;
        campos = arroba >= 0 ? campos.mid(arroba + 1) : QString();
        const QString s = NombreForm + QLatin1Char('_') + campo;
        const QString n = QString::number(i);
        TwwFiltroCampo f;
        f.MatchType = ini.readInteger(s, QStringLiteral("MatchType_") + n, 0);
        f.Tag = ini.readInteger(s, QStringLiteral("Tag_") + n, 0);
        f.TagString = ini.readString(s, QStringLiteral("TagString_") + n);
        f.FieldName = ini.readString(s, QStringLiteral("FieldName_") + n, campo);
        f.DisplayLabel = ini.readString(s, QStringLiteral("DisplayLabel_") + n);
        f.FilterValue = ini.readString(s, QStringLiteral("FilterValue_") + n);
        f.MaxValue = ini.readString(s, QStringLiteral("MaxValue_") + n);
        f.MinValue = ini.readString(s, QStringLiteral("MinValue_") + n);
        f.CaseSensitive = ini.readBool(s, QStringLiteral("CaseSensitive_") + n, false);
        f.NonMatching = ini.readBool(s, QStringLiteral("NonMatching_") + n, false);
        // Added after the filters already in the list, which go on applying.
        filtros_ << f;
    }
    Aplicar();
}
