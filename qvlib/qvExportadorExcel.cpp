#include "qvlib/qvExportadorExcel.h"

#include "plataforma/datos/datasource.h"
#include "plataforma/sistema/savefile.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvCampo.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvPerfil.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Excel keeps no column wider than this.
constexpr double kAnchoMaximo = 255;
// What a cell of text can hold.
constexpr int kTextoMaximo = 32767;

struct ColumnaSalida {
    QString titulo;
    db::Field *campo = nullptr;    // null: the title names no field the grid can read
    int ancho = 0;                 // characters of the longest text, for the fit
    lxw_format *numero = nullptr;  // the number format the grid shows; null: General
    bool soloFecha = false;        // the column shows dates without their time
};

class Libro {
public:
    explicit Libro(const QString &fichero) : nombre_(QFile::encodeName(fichero)) {
        // Each row goes to the sheet's file once the next one begins (the rows
        // are written in order), its texts written in it: the workbook holds one
        // row, not the whole sheet until the file closes.
        lxw_workbook_options opciones{};
        opciones.constant_memory = LXW_TRUE;
        libro_ = workbook_new_opt(nombre_.constData(), &opciones);
    }
    ~Libro() {
        if (libro_) workbook_close(libro_);
    }
    Libro(const Libro &) = delete;
    Libro &operator=(const Libro &) = delete;

    lxw_workbook *get() const { return libro_; }
    // Writes the file and frees the workbook.
    lxw_error cerrar() {
        lxw_workbook *l = libro_;
        libro_ = nullptr;
        return workbook_close(l);
    }

private:
    QByteArray nombre_;
    lxw_workbook *libro_ = nullptr;
};

// A cell as the window's thread reads it from its field and the workbook's
// thread writes it: what to write and in which format, in a few bytes.
enum class TipoCelda : quint8 { Vacia, Fallida, Blanco, Cadena, Numero, Logico, Fecha };
enum class FormatoCelda : quint8 { General, Texto, Fecha, FechaHora, Hora, Columna };

struct FechaLeida {
    qint16 anio;
    quint8 mes, dia, hora, minuto, segundo;
};

struct CeldaLeida {
    union {
        double numero;
        size_t texto;  // where its text begins in its slice's texts; a zero ends it
        bool logico;
        FechaLeida fecha;
    };
    TipoCelda tipo = TipoCelda::Vacia;
    FormatoCelda formato = FormatoCelda::General;
};

// Rows read one after another and their texts: a few large blocks, whichever
// thread frees them.
struct Tramo {
    std::vector<CeldaLeida> celdas;  // row after row, one cell per output column
    std::string textos;
    lxw_row_t primeraFila = 0;
    int filas = 0;
};

// Rows a slice holds, and slices read ahead of the workbook's thread at most.
constexpr int kFilasTramo = 1000;
constexpr size_t kTramosEnCola = 4;

struct Formatos {
    lxw_format *texto = nullptr;
    lxw_format *fecha = nullptr;
    lxw_format *fechaHora = nullptr;
    lxw_format *hora = nullptr;
};

// Excel reads "_xHHHH_" in a cell's text as an escaped character; a text that
// holds it literally keeps it only with its underscore escaped in turn.
QByteArray textoCelda(const QString &texto) {
    static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!texto.contains(QStringLiteral("_x"))) return texto.toUtf8();
    return QString(texto).replace(escape, QStringLiteral("_x005F_\\1")).toUtf8();
}

FechaLeida aFechaLeida(const QDateTime &v, bool conFecha, bool conHora) {
    FechaLeida d{};
    if (conFecha) {
        d.anio = static_cast<qint16>(v.date().year());
        d.mes = static_cast<quint8>(v.date().month());
        d.dia = static_cast<quint8>(v.date().day());
    }
    if (conHora) {
        const QTime t = v.time();
        d.hora = static_cast<quint8>(t.hour());
        d.minuto = static_cast<quint8>(t.minute());
        // Whole seconds, as the cell shows them: 23:59:59.999 would otherwise be
        // shown rounded up, at 00:00:00 of the next day.
        d.segundo = static_cast<quint8>(t.second());
    }
    return d;
}

// A date, a date and time or a time of day, not null.
CeldaLeida leerFecha(ColumnaSalida &c, const db::Field &f, bool modulo) {
    CeldaLeida r{};
    r.tipo = TipoCelda::Fecha;
    if (f.dataType() == db::FieldType::Time) {
        c.ancho = std::max(c.ancho, 8);
        r.formato = FormatoCelda::Hora;
        r.fecha = aFechaLeida(QDateTime(QDate(1900, 1, 1), f.asTime()), false, true);
        return r;
    }
    const QDateTime v = f.asDateTime();
    r.tipo = TipoCelda::Fallida;
    if (!v.isValid()) return r;
    if (!modulo && v.date() < QDate(1950, 1, 1)) {
        r.tipo = TipoCelda::Vacia;
        return r;
    }
    // Excel counts days from 1/1/1900: an earlier date has no cell value.
    if (v.date() < QDate(1900, 1, 1)) return r;
    // A day without its time of day is a date, as the grid shows it.
    const bool conHora = f.dataType() == db::FieldType::DateTime && !c.soloFecha && v.time() != QTime(0, 0);
    c.ancho = std::max(c.ancho, conHora ? 19 : 10);
    r.tipo = TipoCelda::Fecha;
    r.formato = conHora ? FormatoCelda::FechaHora : FormatoCelda::Fecha;
    r.fecha = aFechaLeida(v, true, conHora);
    return r;
}

// On the window's thread: the field's value as its cell will hold it; the
// column's width grows with its text.
CeldaLeida leerCelda(ColumnaSalida &c, TReglasCeldasExcel reglas, std::string &textos) {
    CeldaLeida r{};
    auto conTexto = [&](const QString &texto, FormatoCelda formato) {
        const QByteArray utf8 = textoCelda(texto);
        r.tipo = TipoCelda::Cadena;
        r.formato = formato;
        r.texto = textos.size();
        textos.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        textos.push_back('\0');
        return r;
    };
    auto fallida = [&] {
        r.tipo = TipoCelda::Fallida;
        return r;
    };
    db::Field *f = c.campo;
    const bool modulo = reglas == TReglasCeldasExcel::Modulo;
    if (!f || !CampoExportableExcel(*f)) return r;
    const db::FieldType tipo = f->dataType();
    const bool esTexto = tipo == db::FieldType::String || tipo == db::FieldType::Memo;

    if (esTexto && modulo) {
        // The text format keeps codes such as "00123" or "1/2" as they are.
        const QString texto = f->text();
        if (texto.size() > kTextoMaximo) return fallida();
        c.ancho = std::max(c.ancho, static_cast<int>(texto.size()));
        if (!texto.isEmpty()) return conTexto(texto, FormatoCelda::Texto);
        r.tipo = TipoCelda::Blanco;
        r.formato = FormatoCelda::Texto;
        return r;
    }
    // A value the grid shows as a word ("Si", "No", "Cancelado") is written as
    // the grid shows it, not as the number under it.
    if (!esTexto && f->onGetText) {
        const QString visto = f->displayText();
        if (std::any_of(visto.begin(), visto.end(), [](QChar ch) { return ch.isLetter(); })) {
            c.ancho = std::max(c.ancho, static_cast<int>(visto.size()));
            return conTexto(visto, FormatoCelda::General);
        }
    }
    if (f->isNull()) return r;

    switch (tipo) {
        case db::FieldType::String:
        case db::FieldType::Memo: {
            const QString texto = f->asString();
            if (texto.size() > kTextoMaximo) return fallida();
            if (texto.isEmpty()) return r;
            c.ancho = std::max(c.ancho, static_cast<int>(texto.size()));
            return conTexto(texto, FormatoCelda::General);
        }
        case db::FieldType::SmallInt:
        case db::FieldType::Integer:
        case db::FieldType::LargeInt: {
            const qlonglong v = f->asLargeInt();
            c.ancho = std::max(c.ancho, static_cast<int>(QString::number(v).size()));
            r.tipo = TipoCelda::Numero;
            r.formato = FormatoCelda::Columna;
            r.numero = static_cast<double>(v);
            return r;
        }
        case db::FieldType::Float:
        case db::FieldType::Currency:
        case db::FieldType::BCD: {
            const double v = f->asFloat();
            if (!std::isfinite(v)) return fallida();
            c.ancho = std::max(c.ancho, static_cast<int>(QString::number(v, 'g', 15).size()));
            r.tipo = TipoCelda::Numero;
            r.formato = FormatoCelda::Columna;
            r.numero = v;
            return r;
        }
        case db::FieldType::Boolean:
            c.ancho = std::max(c.ancho, 5);
            r.tipo = TipoCelda::Logico;
            r.logico = f->asBoolean();
            return r;
        case db::FieldType::Date:
        case db::FieldType::DateTime:
        case db::FieldType::Time:
            return leerFecha(c, *f, modulo);
        case db::FieldType::Blob:
            return r;
    }
    return r;
}

// On the workbook's thread: the cell read before, into the sheet.
lxw_error escribirCelda(lxw_worksheet *hoja, lxw_row_t fila, lxw_col_t col, const CeldaLeida &c, const char *textos,
                        lxw_format *numero, const Formatos &fmt) {
    lxw_format *formato = nullptr;
    switch (c.formato) {
        case FormatoCelda::General:
            break;
        case FormatoCelda::Texto:
            formato = fmt.texto;
            break;
        case FormatoCelda::Fecha:
            formato = fmt.fecha;
            break;
        case FormatoCelda::FechaHora:
            formato = fmt.fechaHora;
            break;
        case FormatoCelda::Hora:
            formato = fmt.hora;
            break;
        case FormatoCelda::Columna:
            formato = numero;
            break;
    }
    switch (c.tipo) {
        case TipoCelda::Vacia:
        case TipoCelda::Fallida:
            return LXW_NO_ERROR;
        case TipoCelda::Blanco:
            return worksheet_write_blank(hoja, fila, col, formato);
        case TipoCelda::Cadena:
            return worksheet_write_string(hoja, fila, col, textos + c.texto, formato);
        case TipoCelda::Numero:
            return worksheet_write_number(hoja, fila, col, c.numero, formato);
        case TipoCelda::Logico:
            return worksheet_write_boolean(hoja, fila, col, c.logico ? 1 : 0, formato);
        case TipoCelda::Fecha: {
            lxw_datetime d{};
            d.year = c.fecha.anio;
            d.month = c.fecha.mes;
            d.day = c.fecha.dia;
            d.hour = c.fecha.hora;
            d.min = c.fecha.minuto;
            d.sec = c.fecha.segundo;
            return worksheet_write_datetime(hoja, fila, col, &d, formato);
        }
    }
    return LXW_NO_ERROR;
}

// The workbook's own thread: it writes the slices that the window's thread
// reads, in their order, then fits the columns and writes the file. The cells
// of a large sheet are millions of small blocks; made and freed on this thread,
// the window's thread never has them to merge back into its own memory.
class EscritorLibro {
public:
    struct Hoja {
        Libro *libro;
        lxw_worksheet *hoja;
        Formatos fmt;
        std::vector<lxw_format *> numeros;  // each output column's number format
        std::vector<QString> titulos;
        TReglasCeldasExcel reglas;
    };

    explicit EscritorLibro(Hoja hoja) : h_(std::move(hoja)) {
        // Room for every slice there can be, made here: the workbook's thread
        // allocates nothing that the window's thread frees, which would have to
        // wait for that thread's memory while it gives it back.
        llenos_.reserve(kTramosEnCola + 2);
        vacios_.reserve(kTramosEnCola + 2);
        hilo_ = std::thread([this] { trabajar(); });
    }
    // Without terminar() (an error escaping the export) the rows given are still
    // written, without fitting the columns.
    ~EscritorLibro() {
        if (!hilo_.joinable()) return;
        std::unique_lock<std::mutex> l(m_);
        fin_ = true;
        cv_.notify_all();
        cv_.wait(l, [this] { return hecho_; });
        l.unlock();
        hilo_.detach();
    }
    EscritorLibro(const EscritorLibro &) = delete;
    EscritorLibro &operator=(const EscritorLibro &) = delete;

    // A slice to fill: one the thread gave back, or a new one.
    std::unique_ptr<Tramo> tramoVacio(lxw_row_t primeraFila) {
        std::unique_ptr<Tramo> t;
        {
            std::lock_guard<std::mutex> l(m_);
            if (!vacios_.empty()) {
                t = std::move(vacios_.back());
                vacios_.pop_back();
            }
        }
        if (!t) {
            t = std::make_unique<Tramo>();
            t->celdas.reserve(static_cast<size_t>(kFilasTramo) * h_.titulos.size());
            t->textos.reserve(static_cast<size_t>(kFilasTramo) * 64);
        }
        t->primeraFila = primeraFila;
        return t;
    }

    // Hands a filled slice over; waits while the thread is that far behind.
    void entregar(std::unique_ptr<Tramo> t) {
        std::unique_lock<std::mutex> l(m_);
        esperar(l, [this] { return llenos_.size() < kTramosEnCola || hecho_; });
        if (!hecho_) llenos_.push_back(std::move(t));
        l.unlock();
        cv_.notify_all();
    }

    // The last slice was given: fits the columns to Anchos (none: no fit), writes
    // the file and waits for it. An error of the thread is raised here.
    void terminar(std::vector<double> anchos) {
        std::unique_lock<std::mutex> l(m_);
        anchos_ = std::move(anchos);
        fin_ = true;
        cv_.notify_all();
        esperar(l, [this] { return hecho_; });
        l.unlock();
        // The thread ends on its own: the workbook's freed blocks go back to the
        // system as it ends, and nobody waits for that.
        hilo_.detach();
        if (error_) std::rethrow_exception(error_);
    }

    // After terminar().
    int fallidas() const { return fallidas_; }
    bool celdasCorrectas() const { return celdasCorrectas_; }
    // The first cell that failed (analytics' rules), empty when none did.
    QString errorCeldas() const {
        if (primeraFallida_ < 0) return {};
        return QStringLiteral("No se puede escribir la celda de la fila %1, columna %2")
            .arg(filaFallida_ + 1)
            .arg(h_.titulos[static_cast<size_t>(primeraFallida_)]);
    }
    lxw_error cierre() const { return cierre_; }
    int errorSistema() const { return sistema_; }

private:
    // Meanwhile the window's thread lets repaints and timers through, no input:
    // no click starts a second action or changes the list under the export.
    template <class Listo>
    void esperar(std::unique_lock<std::mutex> &l, Listo listo) {
        const QCoreApplication *app = QCoreApplication::instance();
        const bool bombear = app && QThread::currentThread() == app->thread();
        while (!cv_.wait_for(l, std::chrono::milliseconds(15), listo)) {
            if (!bombear) continue;
            l.unlock();
            TqvPanelEspera::Bombear();
            l.lock();
        }
    }

    void trabajar() {
        try {
            for (;;) {
                std::unique_ptr<Tramo> t;
                {
                    std::unique_lock<std::mutex> l(m_);
                    cv_.wait(l, [this] { return !llenos_.empty() || fin_; });
                    if (llenos_.empty()) break;
                    t = std::move(llenos_.front());
                    llenos_.erase(llenos_.begin());
                }
                cv_.notify_all();
                escribir(*t);
                t->celdas.clear();
                t->textos.clear();
                t->filas = 0;
                std::lock_guard<std::mutex> l(m_);
                vacios_.push_back(std::move(t));
            }
            std::vector<double> anchos;
            {
                std::lock_guard<std::mutex> l(m_);
                anchos = anchos_;
            }
            for (size_t c = 0; c < anchos.size(); ++c) {
                if (worksheet_set_column(h_.hoja, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), anchos[c],
                                         nullptr) != LXW_NO_ERROR)
                    qDebug() << "ajuste de la columna" << c << "no aplicado";
            }
            // The library keeps the system's reason of a failed write in errno,
            // which belongs to this thread.
            errno = 0;
            cierre_ = h_.libro->cerrar();
            sistema_ = errno;
        } catch (...) {
            error_ = std::current_exception();
        }
        // The last touch of this object: once told, the window's thread may free it.
        std::lock_guard<std::mutex> l(m_);
        hecho_ = true;
        cv_.notify_all();
    }

    void escribir(const Tramo &t) {
        const size_t columnas = h_.titulos.size();
        for (int r = 0; r < t.filas; ++r) {
            const lxw_row_t fila = t.primeraFila + static_cast<lxw_row_t>(r);
            for (size_t c = 0; c < columnas; ++c) {
                const CeldaLeida &celda = t.celdas[static_cast<size_t>(r) * columnas + c];
                if (celda.tipo != TipoCelda::Fallida &&
                    escribirCelda(h_.hoja, fila, static_cast<lxw_col_t>(c), celda, t.textos.data(), h_.numeros[c],
                                  h_.fmt) == LXW_NO_ERROR)
                    continue;
                ++fallidas_;
                if (h_.reglas == TReglasCeldasExcel::Analitica) {
                    celdasCorrectas_ = false;
                    if (primeraFallida_ < 0) {
                        primeraFallida_ = static_cast<int>(c);
                        filaFallida_ = fila;
                    }
                }
            }
        }
    }

    Hoja h_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Tramo>> llenos_, vacios_;
    std::vector<double> anchos_;
    bool fin_ = false;
    bool hecho_ = false;
    std::exception_ptr error_;
    int fallidas_ = 0;
    bool celdasCorrectas_ = true;
    int primeraFallida_ = -1;  // its column
    lxw_row_t filaFallida_ = 0;
    lxw_error cierre_ = LXW_NO_ERROR;
    int sistema_ = 0;
    std::thread hilo_;
};

// A name beside the destination that no one else uses, hidden and without the
// destination's extension, so that no listing takes it for a workbook.
QString nombreTemporal(const QFileInfo &destino) {
    for (int intento = 0; intento < 100; ++intento) {
        const QString n = destino.absolutePath() + QStringLiteral("/.") + destino.fileName() +
                          QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        if (!QFileInfo::exists(n)) return n;
    }
    return {};
}

QString textoErrorLibro(lxw_error e) { return QString::fromUtf8(lxw_strerror(e)); }

// Whether a date-time display format shows a time of day ("hh", "nn", "ss",
// "HH:mm", "c" for the whole date and time).
bool formatoConHora(const QString &formato) {
    if (formato.isEmpty()) return true;
    static const QRegularExpression hora(QStringLiteral("[hHnsS]|^c$|(?<![yd/])m{2}(?=:)|:m"));
    return hora.match(formato).hasMatch();
}

// A fixed text of a number format, quoted as Excel reads a literal.
QString literalExcel(const QString &texto) {
    if (texto.isEmpty()) return {};
    return u'"' + QString(texto).remove(u'"') + u'"';
}

// A display format of the design ('...' literals) in Excel's notation ("..." literals).
QString formatoDisenoAExcel(const QString &formato) {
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
    if (enLiteral) salida += u'"';
    return salida;
}

// The text, date and time formats, then one per number format that the columns
// show, in the order of the columns.
Formatos crearFormatos(lxw_workbook *libro, std::vector<ColumnaSalida> &salida) {
    Formatos fmt;
    fmt.texto = workbook_add_format(libro);
    format_set_num_format(fmt.texto, "@");
    fmt.fecha = workbook_add_format(libro);
    format_set_num_format(fmt.fecha, "dd/mm/yyyy");
    fmt.fechaHora = workbook_add_format(libro);
    format_set_num_format(fmt.fechaHora, "dd/mm/yyyy hh:mm:ss");
    fmt.hora = workbook_add_format(libro);
    format_set_num_format(fmt.hora, "hh:mm:ss");
    std::map<QString, lxw_format *> formatosNumero;
    for (ColumnaSalida &c : salida) {
        if (!c.campo) continue;
        c.soloFecha = c.campo->dataType() == db::FieldType::Date ||
                      (c.campo->dataType() == db::FieldType::DateTime && !formatoConHora(c.campo->displayFormat()));
        const QString codigo = FormatoNumeroExcel(*c.campo);
        if (codigo.isEmpty()) continue;
        lxw_format *&f = formatosNumero[codigo];
        if (!f) {
            f = workbook_add_format(libro);
            format_set_num_format(f, codigo.toUtf8().constData());
        }
        c.numero = f;
    }
    return fmt;
}

// Every record into slices for the workbook's thread, with the dataset's
// controls off, and back to the record it was on. ErrorLectura: why the rows
// stopped short.
void leerFilas(db::DataSet &ds, std::vector<ColumnaSalida> &salida, TReglasCeldasExcel reglas,
               const std::function<void(int)> &onProgress, EscritorLibro &escritor, QString &errorLectura) {
    db::ControlsDisabled controles(ds);
    const db::Bookmark marca = ds.getBookmark();
    ds.first();
    lxw_row_t fila = 1;
    int hechos = 0;
    std::unique_ptr<Tramo> tramo = escritor.tramoVacio(fila);
    while (!ds.eof()) {
        if (fila >= LXW_ROW_MAX) {
            // The records that do not fit would be lost without a word.
            errorLectura = QStringLiteral("Demasiadas filas para una hoja de Excel");
            break;
        }
        for (ColumnaSalida &c : salida) {
            CeldaLeida celda{};
            try {
                celda = leerCelda(c, reglas, tramo->textos);
            } catch (const std::exception &) {
                celda = CeldaLeida{};
                celda.tipo = TipoCelda::Fallida;
            }
            tramo->celdas.push_back(celda);
        }
        ++tramo->filas;
        ++fila;
        ++hechos;
        if (tramo->filas == kFilasTramo) {
            escritor.entregar(std::move(tramo));
            tramo = escritor.tramoVacio(fila);
        }
        if (onProgress) onProgress(hechos);
        ds.next();
    }
    if (tramo->filas > 0) escritor.entregar(std::move(tramo));
    if (onProgress) onProgress(hechos);
    if (marca != 0 && ds.bookmarkValid(marca)) ds.gotoBookmark(marca);
}

// One output column per listed title: the grid's last column of that title.
std::vector<ColumnaSalida> columnasDeSalida(const ui::DBGrid &Grid, const QStringList &Titulos) {
    std::vector<ColumnaSalida> salida;
    const QList<ui::GridColumn> &columnas = Grid.columns();
    for (const QString &titulo : Titulos) {
        int encontrada = -1;
        for (int i = 0; i < columnas.size(); ++i)
            if (columnas[i].title == titulo) encontrada = i;
        if (encontrada < 0) continue;
        salida.push_back({titulo, Grid.columnField(encontrada), static_cast<int>(titulo.size())});
    }
    return salida;
}

// The temporary name the workbook is written under beside Destino (the file
// Nombre); empty, with Error saying why, when there is none to be had.
QString temporalJunto(const QString &Nombre, const QFileInfo &Destino, QString &Error) {
    if (Destino.isDir()) {
        Error = QStringLiteral("%1 es una carpeta").arg(Nombre);
        return {};
    }
    if (!QFileInfo(Destino.absolutePath()).isDir()) {
        Error = QStringLiteral("No existe la carpeta %1").arg(QDir::toNativeSeparators(Destino.absolutePath()));
        return {};
    }
    const QString temporal = nombreTemporal(Destino);
    if (temporal.isEmpty())
        Error = QStringLiteral("No se puede crear un fichero temporal en %1").arg(Destino.absolutePath());
    return temporal;
}

}  // namespace

QString NombreHojaExcel(const QString &Nombre) {
    QString n = Nombre;
    static const QRegularExpression prohibidos(QStringLiteral("[\\[\\]:*?/\\\\]"));
    n.remove(prohibidos);
    n = n.simplified();
    while (n.startsWith(u'\'')) n.remove(0, 1);
    n = n.left(31);
    while (n.endsWith(u'\'') || n.endsWith(u' ')) n.chop(1);
    return n;
}

QString FormatoNumeroExcel(const db::Field &Campo) {
    if (!db::isNumericType(Campo.dataType())) return {};
    if (const TqvCampo *r = RegistroVisualizacionCampo(Campo)) {
        // Amounts, quantities and percentages show their mask and fixed texts.
        if (r->GetText() && r->Tipo() >= 1 && r->Tipo() <= 3 && !r->MascaraVisualizacion().isEmpty())
            return literalExcel(r->TextoFijoAnterior()) + formatoDisenoAExcel(r->MascaraVisualizacion()) +
                   literalExcel(r->TextoFijoPosterior());
    }
    if (!Campo.displayFormat().isEmpty()) return formatoDisenoAExcel(Campo.displayFormat());
    if (Campo.dataType() == db::FieldType::Currency) return QStringLiteral("#,##0.00");
    return {};
}

QString NombreFicheroExcel(const QString &Fichero) {
    const QString limpio = Fichero.trimmed();
    if (limpio.isEmpty()) return limpio;
    const QString sufijo = QFileInfo(limpio).suffix();
    if (sufijo.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) return limpio;
    if (sufijo.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return limpio.left(limpio.size() - sufijo.size()) + QStringLiteral("xlsx");
    return limpio + QStringLiteral(".xlsx");
}

bool CampoExportableExcel(const db::Field &Campo) { return Campo.dataType() != db::FieldType::Blob; }

TqvExportadorExcel::TqvExportadorExcel()
    : Reglas(qv::EsAnalitica() ? TReglasCeldasExcel::Analitica : TReglasCeldasExcel::Modulo) {}

bool TqvExportadorExcel::Exportar() {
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

    std::vector<ColumnaSalida> salida = columnasDeSalida(*Grid, columnas_);
    if (salida.size() > static_cast<size_t>(LXW_COL_MAX)) {
        ultimoError_ = QStringLiteral("Demasiadas columnas para una hoja de Excel");
        return false;
    }

    const QFileInfo destino(FileName);
    const QString temporal = temporalJunto(FileName, destino, ultimoError_);
    if (temporal.isEmpty()) return false;

    bool correcto = true;
    {
        Libro libro(temporal);
        if (!libro.get()) {
            ultimoError_ = QStringLiteral("No se puede crear el libro de Excel");
            return false;
        }
        const QByteArray nombreHoja = NombreHojaExcel(Hoja).toUtf8();
        lxw_worksheet *hoja =
            workbook_add_worksheet(libro.get(), nombreHoja.isEmpty() ? nullptr : nombreHoja.constData());
        if (!hoja) {
            libro.cerrar();
            QFile::remove(temporal);
            ultimoError_ = QStringLiteral("No se puede crear la hoja del libro de Excel");
            return false;
        }
        worksheet_set_portrait(hoja);
        EscritorLibro::Hoja destinoFilas{&libro, hoja, crearFormatos(libro.get(), salida), {}, {}, Reglas};
        for (const ColumnaSalida &c : salida) {
            destinoFilas.numeros.push_back(c.numero);
            destinoFilas.titulos.push_back(c.titulo);
        }

        for (size_t c = 0; c < salida.size(); ++c) {
            const lxw_error e = worksheet_write_string(hoja, 0, static_cast<lxw_col_t>(c),
                                                       textoCelda(salida[c].titulo).constData(), nullptr);
            if (e != LXW_NO_ERROR) {
                correcto = false;
                ultimoError_ = textoErrorLibro(e);
            }
        }

        // The rows are read here, the dataset's thread, and written there.
        EscritorLibro escritor(std::move(destinoFilas));
        QString errorLectura;
        std::vector<double> anchos;
        try {
            leerFilas(*ds, salida, Reglas, OnProgress, escritor, errorLectura);
            if (AutoFit) {
                for (const ColumnaSalida &c : salida) anchos.push_back(std::min(kAnchoMaximo, c.ancho + 2.0));
            }
        } catch (const std::exception &e) {
            errorLectura = QString::fromUtf8(e.what());
        }
        escritor.terminar(std::move(anchos));

        celdasFallidas_ = escritor.fallidas();
        if (!escritor.celdasCorrectas()) {
            correcto = false;
            if (ultimoError_.isEmpty()) ultimoError_ = escritor.errorCeldas();
        }
        if (!errorLectura.isEmpty()) {
            correcto = false;
            ultimoError_ = errorLectura;
        }
        if (escritor.cierre() != LXW_NO_ERROR) {
            correcto = false;
            ultimoError_ =
                QStringLiteral("No se puede escribir el fichero %1: %2")
                    .arg(QDir::toNativeSeparators(destino.absoluteFilePath()),
                         sys::libraryWriteReason(escritor.errorSistema(), textoErrorLibro(escritor.cierre())));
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
