#include "qvlib/qvExportadorExcel.h"

#include "plataforma/datos/datasource.h"
#include "plataforma/sistema/savefile.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvCampo.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvPerfil.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Excel keeps no column wider than this.
constexpr double kAnchoMaximo = 255;
// What a cell of text can hold.
constexpr int kTextoMaximo = 32767;

struct ColumnaSalida {
    QString titulo;
    db::Field *campo = nullptr;  // null: the title names no field the grid can read
    int ancho = 0;               // characters of the longest text, for the fit
    lxw_format *numero = nullptr;  // the number format the grid shows; null: General
    bool soloFecha = false;        // the column shows dates without their time
};

enum class Celda { Escrita, Vacia, Fallida };


// The cells of a large sheet are millions of small blocks, freed at once when
// the workbook is written (in the background). Kept aside for reuse, they would
// be merged back all together by the next large request of the window's
// thread, which would stop answering meanwhile; while the export lasts each
// freed block is merged as it goes back.
class SinReservaDeBloques {
public:
    SinReservaDeBloques() { mallopt(M_MXFAST, 0); }
    ~SinReservaDeBloques() { mallopt(M_MXFAST, kReservaNormal); }
    SinReservaDeBloques(const SinReservaDeBloques &) = delete;
    SinReservaDeBloques &operator=(const SinReservaDeBloques &) = delete;

private:
    // The C library's own default.
    static constexpr int kReservaNormal = 64 * static_cast<int>(sizeof(size_t)) / 4;
};

class Libro {
public:
    explicit Libro(const QString &fichero) : nombre_(QFile::encodeName(fichero))
    {
        libro_ = workbook_new(nombre_.constData());
    }
    ~Libro()
    {
        if (libro_)
            workbook_close(libro_);
    }
    Libro(const Libro &) = delete;
    Libro &operator=(const Libro &) = delete;

    lxw_workbook *get() const { return libro_; }
    // Writes the file and frees the workbook.
    lxw_error cerrar()
    {
        lxw_workbook *l = libro_;
        libro_ = nullptr;
        return workbook_close(l);
    }

private:
    QByteArray nombre_;
    lxw_workbook *libro_ = nullptr;
};

struct Formatos {
    lxw_format *texto = nullptr;
    lxw_format *fecha = nullptr;
    lxw_format *fechaHora = nullptr;
    lxw_format *hora = nullptr;
};

// Excel reads "_xHHHH_" in a cell's text as an escaped character; a text that
// holds it literally keeps it only with its underscore escaped in turn.
QByteArray textoCelda(const QString &texto)
{
    static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!texto.contains(QStringLiteral("_x")))
        return texto.toUtf8();
    return QString(texto).replace(escape, QStringLiteral("_x005F_\\1")).toUtf8();
}

lxw_datetime aFechaExcel(const QDateTime &v, bool conFecha, bool conHora)
{
    lxw_datetime d{};
    if (conFecha) {
        d.year = v.date().year();
        d.month = v.date().month();
        d.day = v.date().day();
    }
    if (conHora) {
        const QTime t = v.time();
        d.hour = t.hour();
        d.min = t.minute();
        // Whole seconds, as the cell shows them: 23:59:59.999 would otherwise be
        // shown rounded up, at 00:00:00 of the next day.
        d.sec = t.second();
    }
    return d;
}

Celda escribirCelda(lxw_worksheet *hoja, lxw_row_t fila, lxw_col_t col, ColumnaSalida &c, TReglasCeldasExcel reglas,
                    const Formatos &fmt)
{
    db::Field *f = c.campo;
    const bool modulo = reglas == TReglasCeldasExcel::Modulo;
    if (!f || !CampoExportableExcel(*f))
        return Celda::Vacia;
    const db::FieldType tipo = f->dataType();
    const bool esTexto = tipo == db::FieldType::String || tipo == db::FieldType::Memo;

    if (esTexto && modulo) {
        // The text format keeps codes such as "00123" or "1/2" as they are.
        const QString texto = f->text();
        if (texto.size() > kTextoMaximo)
            return Celda::Fallida;
        c.ancho = std::max(c.ancho, static_cast<int>(texto.size()));
        const lxw_error e = texto.isEmpty() ? worksheet_write_blank(hoja, fila, col, fmt.texto)
                                            : worksheet_write_string(hoja, fila, col, textoCelda(texto).constData(),
                                                                     fmt.texto);
        return e == LXW_NO_ERROR ? Celda::Escrita : Celda::Fallida;
    }
    if (f->isNull())
        return Celda::Vacia;

    lxw_error e = LXW_NO_ERROR;
    switch (tipo) {
    case db::FieldType::String:
    case db::FieldType::Memo: {
        const QString texto = f->asString();
        if (texto.size() > kTextoMaximo)
            return Celda::Fallida;
        if (texto.isEmpty())
            return Celda::Vacia;
        c.ancho = std::max(c.ancho, static_cast<int>(texto.size()));
        e = worksheet_write_string(hoja, fila, col, textoCelda(texto).constData(), nullptr);
        break;
    }
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt: {
        const qlonglong v = f->asLargeInt();
        c.ancho = std::max(c.ancho, static_cast<int>(QString::number(v).size()));
        e = worksheet_write_number(hoja, fila, col, static_cast<double>(v), c.numero);
        break;
    }
    case db::FieldType::Float:
    case db::FieldType::Currency:
    case db::FieldType::BCD: {
        const double v = f->asFloat();
        if (!std::isfinite(v))
            return Celda::Fallida;
        c.ancho = std::max(c.ancho, static_cast<int>(QString::number(v, 'g', 15).size()));
        e = worksheet_write_number(hoja, fila, col, v, c.numero);
        break;
    }
    case db::FieldType::Boolean:
        c.ancho = std::max(c.ancho, 5);
        e = worksheet_write_boolean(hoja, fila, col, f->asBoolean() ? 1 : 0, nullptr);
        break;
    case db::FieldType::Date:
    case db::FieldType::DateTime: {
        const QDateTime v = f->asDateTime();
        if (!v.isValid())
            return Celda::Fallida;
        if (!modulo && v.date() < QDate(1950, 1, 1))
            return Celda::Vacia;
        // Excel counts days from 1/1/1900: an earlier date has no cell value.
        if (v.date() < QDate(1900, 1, 1))
            return Celda::Fallida;
        // A day without its time of day is a date, as the grid shows it.
        const bool conHora = tipo == db::FieldType::DateTime && !c.soloFecha && v.time() != QTime(0, 0);
        lxw_datetime d = aFechaExcel(v, true, conHora);
        c.ancho = std::max(c.ancho, conHora ? 19 : 10);
        e = worksheet_write_datetime(hoja, fila, col, &d, conHora ? fmt.fechaHora : fmt.fecha);
        break;
    }
    case db::FieldType::Time: {
        lxw_datetime d = aFechaExcel(QDateTime(QDate(1900, 1, 1), f->asTime()), false, true);
        c.ancho = std::max(c.ancho, 8);
        e = worksheet_write_datetime(hoja, fila, col, &d, fmt.hora);
        break;
    }
    case db::FieldType::Blob:
        return Celda::Vacia;
    }
    return e == LXW_NO_ERROR ? Celda::Escrita : Celda::Fallida;
}

// A name beside the destination that no one else uses, hidden and without the
// destination's extension, so that no listing takes it for a workbook.
QString nombreTemporal(const QFileInfo &destino)
{
    for (int intento = 0; intento < 100; ++intento) {
        const QString n = destino.absolutePath() + QStringLiteral("/.") + destino.fileName() +
                          QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        if (!QFileInfo::exists(n))
            return n;
    }
    return {};
}

QString textoErrorLibro(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

// Whether a date-time display format shows a time of day ("hh", "nn", "ss",
// "HH:mm", "c" for the whole date and time).
bool formatoConHora(const QString &formato)
{
    if (formato.isEmpty())
        return true;
    static const QRegularExpression hora(QStringLiteral("[hHnsS]|^c$|(?<![yd/])m{2}(?=:)|:m"));
    return hora.match(formato).hasMatch();
}

// A fixed text of a number format, quoted as Excel reads a literal.
QString literalExcel(const QString &texto)
{
    if (texto.isEmpty())
        return {};
    return u'"' + QString(texto).remove(u'"') + u'"';
}

// A display format of the design ('...' literals) in Excel's notation ("..." literals).
QString formatoDisenoAExcel(const QString &formato)
{
    QString salida;
    bool enLiteral = false;
    for (const QChar ch : formato) {
        if (ch == u'\'' || ch == u'"') {
            enLiteral = !enLiteral;
            salida += u'"';
        } else {
            salida += ch;
        }
    }
    if (enLiteral)
        salida += u'"';
    return salida;
}

}  // namespace

QString NombreHojaExcel(const QString &Nombre)
{
    QString n = Nombre;
    static const QRegularExpression prohibidos(QStringLiteral("[\\[\\]:*?/\\\\]"));
    n.remove(prohibidos);
    n = n.simplified();
    while (n.startsWith(u'\''))
        n.remove(0, 1);
    n = n.left(31);
    while (n.endsWith(u'\'') || n.endsWith(u' '))
        n.chop(1);
    return n;
}

QString FormatoNumeroExcel(const db::Field &Campo)
{
    if (!db::isNumericType(Campo.dataType()))
        return {};
    if (const TqvCampo *r = RegistroVisualizacionCampo(Campo)) {
        // Amounts, quantities and percentages show their mask and fixed texts.
        if (r->GetText() && r->Tipo() >= 1 && r->Tipo() <= 3 && !r->MascaraVisualizacion().isEmpty())
            return literalExcel(r->TextoFijoAnterior()) + formatoDisenoAExcel(r->MascaraVisualizacion()) +
                   literalExcel(r->TextoFijoPosterior());
    }
    if (!Campo.displayFormat().isEmpty())
        return formatoDisenoAExcel(Campo.displayFormat());
    if (Campo.dataType() == db::FieldType::Currency)
        return QStringLiteral("#,##0.00");
    return {};
}

QString NombreFicheroExcel(const QString &Fichero)
{
    const QString limpio = Fichero.trimmed();
    if (limpio.isEmpty())
        return limpio;
    const QString sufijo = QFileInfo(limpio).suffix();
    if (sufijo.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return limpio;
    if (sufijo.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return limpio.left(limpio.size() - sufijo.size()) + QStringLiteral("xlsx");
    return limpio + QStringLiteral(".xlsx");
}

bool CampoExportableExcel(const db::Field &Campo)
{
    return Campo.dataType() != db::FieldType::Blob;
}

TqvExportadorExcel::TqvExportadorExcel()
    : Reglas(qv::EsAnalitica() ? TReglasCeldasExcel::Analitica : TReglasCeldasExcel::Modulo)
{
}

bool TqvExportadorExcel::Exportar()
{
    ultimoError_.clear();
    celdasFallidas_ = 0;
    if (!Grid) {
        ultimoError_ = QStringLiteral("No grid assigned");
        return false;
    }
    db::DataSource *fuente = Grid->dataSource();
    db::DataSet *ds = fuente ? fuente->dataSet() : nullptr;
    if (!ds) {
        ultimoError_ = QStringLiteral("Dataset or DataSource unassigned");
        return false;
    }
    if (FileName.trimmed().isEmpty()) {
        ultimoError_ = QStringLiteral("No se ha indicado el fichero Excel");
        return false;
    }
    // The content is always the current format: the name says so, so that
    // Excel and the desktop open it without a complaint.
    FileName = NombreFicheroExcel(FileName);

    // One output column per listed title: the grid's last column of that title.
    std::vector<ColumnaSalida> salida;
    const QList<ui::GridColumn> &columnas = Grid->columns();
    for (const QString &titulo : columnas_) {
        int encontrada = -1;
        for (int i = 0; i < columnas.size(); ++i)
            if (columnas[i].title == titulo)
                encontrada = i;
        if (encontrada < 0)
            continue;
        salida.push_back({titulo, Grid->columnField(encontrada), static_cast<int>(titulo.size())});
    }
    if (salida.size() > static_cast<size_t>(LXW_COL_MAX)) {
        ultimoError_ = QStringLiteral("Demasiadas columnas para una hoja de Excel");
        return false;
    }

    const QFileInfo destino(FileName);
    if (destino.isDir()) {
        ultimoError_ = QStringLiteral("%1 es una carpeta").arg(FileName);
        return false;
    }
    if (!QFileInfo(destino.absolutePath()).isDir()) {
        ultimoError_ = QStringLiteral("No existe la carpeta %1").arg(QDir::toNativeSeparators(destino.absolutePath()));
        return false;
    }
    const QString temporal = nombreTemporal(destino);
    if (temporal.isEmpty()) {
        ultimoError_ = QStringLiteral("No se puede crear un fichero temporal en %1").arg(destino.absolutePath());
        return false;
    }

    bool correcto = true;
    {
        const SinReservaDeBloques sinReserva;
        Libro libro(temporal);
        if (!libro.get()) {
            ultimoError_ = QStringLiteral("No se puede crear el libro de Excel");
            return false;
        }
        const QByteArray nombreHoja = NombreHojaExcel(Hoja).toUtf8();
        lxw_worksheet *hoja = workbook_add_worksheet(libro.get(), nombreHoja.isEmpty() ? nullptr
                                                                                     : nombreHoja.constData());
        if (!hoja) {
            libro.cerrar();
            QFile::remove(temporal);
            ultimoError_ = QStringLiteral("No se puede crear la hoja del libro de Excel");
            return false;
        }
        worksheet_set_portrait(hoja);
        Formatos fmt;
        fmt.texto = workbook_add_format(libro.get());
        format_set_num_format(fmt.texto, "@");
        fmt.fecha = workbook_add_format(libro.get());
        format_set_num_format(fmt.fecha, "dd/mm/yyyy");
        fmt.fechaHora = workbook_add_format(libro.get());
        format_set_num_format(fmt.fechaHora, "dd/mm/yyyy hh:mm:ss");
        fmt.hora = workbook_add_format(libro.get());
        format_set_num_format(fmt.hora, "hh:mm:ss");
        // One format per number format that the columns show.
        std::map<QString, lxw_format *> formatosNumero;
        for (ColumnaSalida &c : salida) {
            if (!c.campo)
                continue;
            c.soloFecha = c.campo->dataType() == db::FieldType::Date ||
                          (c.campo->dataType() == db::FieldType::DateTime && !formatoConHora(c.campo->displayFormat()));
            const QString codigo = FormatoNumeroExcel(*c.campo);
            if (codigo.isEmpty())
                continue;
            lxw_format *&f = formatosNumero[codigo];
            if (!f) {
                f = workbook_add_format(libro.get());
                format_set_num_format(f, codigo.toUtf8().constData());
            }
            c.numero = f;
        }

        for (size_t c = 0; c < salida.size(); ++c) {
            const lxw_error e = worksheet_write_string(hoja, 0, static_cast<lxw_col_t>(c),
                                                       textoCelda(salida[c].titulo).constData(), nullptr);
            if (e != LXW_NO_ERROR) {
                correcto = false;
                ultimoError_ = textoErrorLibro(e);
            }
        }

        int hechos = 0;
        try {
            db::ControlsDisabled controles(*ds);
            const db::Bookmark marca = ds->getBookmark();
            ds->first();
            lxw_row_t fila = 1;
            while (!ds->eof()) {
                if (fila >= LXW_ROW_MAX) {
                    // The records that do not fit would be lost without a word.
                    correcto = false;
                    ultimoError_ = QStringLiteral("Demasiadas filas para una hoja de Excel");
                    break;
                }
                for (size_t c = 0; c < salida.size(); ++c) {
                    Celda r = Celda::Fallida;
                    try {
                        r = escribirCelda(hoja, fila, static_cast<lxw_col_t>(c), salida[c], Reglas, fmt);
                    } catch (const std::exception &) {
                        r = Celda::Fallida;
                    }
                    if (r == Celda::Fallida) {
                        ++celdasFallidas_;
                        if (Reglas == TReglasCeldasExcel::Analitica) {
                            correcto = false;
                            if (ultimoError_.isEmpty())
                                ultimoError_ = QStringLiteral("No se puede escribir la celda de la fila %1, columna %2")
                                                   .arg(fila + 1)
                                                   .arg(salida[c].titulo);
                        }
                    }
                }
                ++fila;
                ++hechos;
                if (OnProgress)
                    OnProgress(hechos);
                ds->next();
            }

            if (AutoFit) {
                for (size_t c = 0; c < salida.size(); ++c) {
                    const double ancho = std::min(kAnchoMaximo, salida[c].ancho + 2.0);
                    if (worksheet_set_column(hoja, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), ancho,
                                             nullptr) != LXW_NO_ERROR)
                        qDebug() << "ajuste de la columna" << c << "no aplicado";
                }
            }
            if (OnProgress)
                OnProgress(hechos);
            if (marca != 0 && ds->bookmarkValid(marca))
                ds->gotoBookmark(marca);
        } catch (const std::exception &e) {
            correcto = false;
            ultimoError_ = QString::fromUtf8(e.what());
        }

        // Writing the file compresses the whole sheet: in the background, while
        // the window keeps repainting.
        // The library keeps the system's reason of a failed write in errno, which
        // belongs to the thread that wrote.
        lxw_error cierre = LXW_NO_ERROR;
        int sistema = 0;
        TqvPanelEspera::EnSegundoPlano([&] {
            errno = 0;
            cierre = libro.cerrar();
            sistema = errno;
        });
        if (cierre != LXW_NO_ERROR) {
            correcto = false;
            ultimoError_ = QStringLiteral("No se puede escribir el fichero %1: %2")
                               .arg(QDir::toNativeSeparators(destino.absoluteFilePath()),
                                    sys::libraryWriteReason(sistema, textoErrorLibro(cierre)));
        }
    }

    if (!correcto) {
        QFile::remove(temporal);
        return false;
    }
    // Replaces a file of the same name in one step: until here it is untouched.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporal).toStdString()),
                            std::filesystem::path(QFile::encodeName(destino.absoluteFilePath()).toStdString()), ec);
    if (ec) {
        QFile::remove(temporal);
        ultimoError_ = QStringLiteral("No se puede guardar %1: %2")
                           .arg(QDir::toNativeSeparators(destino.absoluteFilePath()),
                                QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    return true;
}
