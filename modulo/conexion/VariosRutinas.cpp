/*
 * Supplies the routines shared by the windows: number, date and price text, the display text of
 * dataset fields, registry values, help pages, program starts and the forced end of the run. A
 * field's text comes from a display record, found in the field's own dataset or through an
 * installed finder, and one record type also writes a rounded amount back while the dataset is
 * being edited. The finder, the cleanups and the exit function live in function-local statics that
 * the installing routines fill beforehand. TerminarProceso and the termination signals share one
 * path: the cleanups run first, then the exit step.
 */
#include "modulo/conexion/Varios.h"

#include "modulo/conexion/Mensajes.h"
#include "plataforma/datos/query.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/format.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/memory.h"
#include "plataforma/sistema/registry.h"
#include "plataforma/sistema/termination.h"
#include "plataforma/sistema/version.h"
#include "qvlib/qvCampo.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvMemoryTable.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvRxMemoryData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <utility>

// ================================================================ rounding and formatting

namespace {

// One stage of the rounding: half away from zero at `decimales` decimals, the value
// given already scaled. Long double keeps the scaled value from losing the digit that
// decides.
long double escalarYTruncar(long double escalado) { return std::trunc(escalado + (escalado < 0 ? -0.5L : 0.5L)); }

long double potenciaDiez(int exponente) { return std::pow(10.0L, static_cast<long double>(exponente)); }

}  // namespace

double Redondear(int Decimales, double Valor) {
    if (!std::isfinite(Valor)) return Valor;
    // First stage at Decimales + 1; the second works on its scaled integer, so that
    // the intermediate 2.675 is exactly 2675 and not 2.67499... again.
    const long double primera = escalarYTruncar(static_cast<long double>(Valor) * potenciaDiez(Decimales + 1));
    const long double segunda = escalarYTruncar(primera / 10.0L);
    return static_cast<double>(segunda / potenciaDiez(Decimales));
}

double RedondearMultiplo(double Multiplo, double Valor) {
    if (Multiplo == 0 || !std::isfinite(Multiplo) || !std::isfinite(Valor)) return Valor;
    // The sign of the multiple does not matter: -5 rounds exactly as 5 does.
    const long double m = std::fabs(static_cast<long double>(Multiplo));
    long double escala = 1;
    for (int i = 0; i < 15 && std::trunc(m * escala) <= 0; ++i) escala *= 10;
    const long double mEntero = std::round(m * escala);
    if (mEntero <= 0)  // a multiple too small for the scales: nothing to round to
        return Valor;
    const long double vEntero = std::round(static_cast<long double>(Valor) * escala);
    // Remainder in [0, m): the multiple below and the one above surround the value,
    // negative values included.
    long double resto = std::fmod(vEntero, mEntero);
    // fmod takes the sign of the value, so a negative remainder is moved up by one multiple. For
    // -12 and 5 it is -2, which becomes 3; the multiple below is then -15 and the result -10.
    if (resto < 0) resto += mEntero;
    const long double inferior = vEntero - resto;
    // A tie fails the comparison and goes to the upper multiple, towards positive infinity: with
    // 10, 25 gives 30 and -25 gives -20. Redondear differs here, since it rounds halves away from
    // zero.
    const long double resultado = resto < mEntero - resto ? inferior : inferior + mEntero;
    return static_cast<double>(resultado / escala);
}

QString FechaTexto(const QDate &Fecha) {
    if (!Fecha.isValid()) return QString();
    return QStringLiteral("%1/%2/%3").arg(Fecha.day()).arg(Fecha.month()).arg(Fecha.year(), 4, 10, QChar(u'0'));
}

QString FechaTexto(const QDateTime &Fecha) { return FechaTexto(Fecha.date()); }

// Day and month are padded to two digits and the year to four, so dates of four-digit years all
// take ten characters, unlike FechaTexto.
QString FechaTextoGuiones(const QDate &Fecha) {
    if (!Fecha.isValid()) return QString();
    return QStringLiteral("%1-%2-%3")
        .arg(Fecha.day(), 2, 10, QChar(u'0'))
        .arg(Fecha.month(), 2, 10, QChar(u'0'))
        .arg(Fecha.year(), 4, 10, QChar(u'0'));
}

QString FechaTextoGuiones(const QDateTime &Fecha) { return FechaTextoGuiones(Fecha.date()); }

namespace {

// Builds the mask for formatFloat: "#,##0" with 2 decimals becomes "#,##0.00". With 0 decimals, or
// a negative count, the point is left out too.
QString mascaraDecimales(const QString &entera, int decimales) {
    return decimales > 0 ? entera + u'.' + QString(decimales, u'0') : entera;
}

}  // namespace

// For width 8 and 2 decimals, -12.5 gives "12,50", is padded to "00012,50" and ends as "-0012,50".
// The digits are formatted from the absolute value, so the sign is placed separately at the end.
QString FormatearNumeroAncho(int Ancho, int Decimales, double Valor) {
    if (!std::isfinite(Valor)) throw ENumeroNoCabe("El valor a formatear no es un número.");
    QString texto = sys::formatFloat(mascaraDecimales(QStringLiteral("0"), Decimales), std::fabs(Valor));
    // A value that shows as zero carries no sign.
    const bool negativo =
        Valor < 0 && std::any_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // A negative value puts its sign where a padding zero was: it needs that room.
    const int sitio = negativo ? Ancho - 1 : Ancho;
    // Has to be checked before the padding: rightJustified does not shorten a longer text, and the
    // sign would then overwrite a digit of the amount.
    if (texto.size() > sitio)
        throw ENumeroNoCabe(QStringLiteral("El importe %1%2 no cabe en %3 posiciones.")
                                .arg(negativo ? QStringLiteral("-") : QString(), texto)
                                .arg(Ancho)
                                .toStdString());
    texto = texto.rightJustified(Ancho, u'0');
    if (negativo) texto[0] = u'-';
    return texto;
}

QString FormatearPrecio(const QVariant &Valor) {
    double numero = 0;
    const auto tipo = Valor.typeId();
    // Nulls are handled before the type is looked at, because a null variant can still carry the
    // string type.
    if (Valor.isNull() || !Valor.isValid()) {
        numero = 0;
    } else if (tipo == QMetaType::QString || tipo == QMetaType::QByteArray) {
        // The point is dropped as a thousands separator, together with blanks and currency signs:
        // "1.234,50" is read as "1234,50", and "12.5" as 125.
        QString limpio;
        for (const QChar c : Valor.toString())
            if (c == u'-' || c == u',' || c.isDigit()) limpio += c;
        numero = sys::parseSpanishNumber(limpio).value_or(0.0);
    } else {
        // A number is taken as it is: its text in exponent form would lose the exponent
        // once the letter is stripped.
        bool ok = false;
        numero = Valor.toDouble(&ok);
        if (!ok || !std::isfinite(numero)) numero = 0;
    }
    return sys::formatFloat(mascaraDecimales(QStringLiteral("#,##0"), DecimalesPrecio), numero);
}

// The result is midnight in local time, whatever time zone Fecha carried.
QDateTime SoloFecha(const QDateTime &Fecha) { return QDateTime(Fecha.date(), QTime(0, 0)); }

// The LEFT JOIN keeps an invoice whose series row is missing. The caller supplies the database and
// the transaction, and neither is committed or closed here.
void SerieNumeroFactura(fb::Database &Base, fb::Transaction &Transaccion, int IdFactura, QString &Texto) {
    Texto.clear();
    db::Query q;
    q.setName(QStringLiteral("Q_ObtenerSerieNumeroFacturaVenta"));
    try {
        q.setDatabase(&Base);
        q.setTransaction(&Transaccion);
        q.sql().setLines({QStringLiteral("SELECT SERIESFACTURAS.CODIGO, FACTURASVENTA.NUMERO, "
                                         "FACTURASVENTA.FECHAALTAFACTURA"),
                          QStringLiteral("FROM FACTURASVENTA"),
                          QStringLiteral("LEFT JOIN SERIESFACTURAS ON "
                                         "SERIESFACTURAS.IDSERIESFACTURAS = FACTURASVENTA.SERIEFACTURA"),
                          QStringLiteral("WHERE FACTURASVENTA.IDFACTURASVENTA = :IDFACTURA")});
        q.paramByName(QStringLiteral("IDFACTURA")).setAsInteger(IdFactura);
        q.open();
        // No invoice of that id: no text (a date of nothing would read as a real one).
        if (!q.isEmpty())
            Texto = q.fieldByName(QStringLiteral("CODIGO")).asString() + u'-' +
                    q.fieldByName(QStringLiteral("NUMERO")).asString() + u'-' +
                    sys::formatDate(q.fieldByName(QStringLiteral("FECHAALTAFACTURA")).asDate());
        q.close();
    } catch (...) {
        // Cleared again because the close above may raise after the text was already filled in.
        Texto.clear();
        try {
            q.close();
        } catch (...) {
            // Only a text to show: an invoice that cannot be read shows none.
        }
    }
}

// ================================================================ field text

namespace {

// Built on first use, so a finder can be installed even while other static objects are still being
// initialised. It starts out empty, which TextoCampo checks before calling it.
TBuscadorRegistroCampo &buscadorRegistro() {
    static TBuscadorRegistroCampo b;
    return b;
}

void ponerFormato(db::Field &f, const QString &formato) {
    // Setting it tells the controls their layout changed: only when it does.
    if (f.displayFormat() != formato) f.setDisplayFormat(formato);
}

}  // namespace

// A new finder replaces the one before, and an empty one switches the lookup off.
void EstablecerBuscadorRegistroCampo(TBuscadorRegistroCampo Buscador) { buscadorRegistro() = std::move(Buscador); }

namespace {

// Copying into the plain record lets fields of the qv datasets and those answered by the finder
// share the same formatting overload.
TRegistroVisualizacion copiaRegistro(const TqvCampo &c) {
    TRegistroVisualizacion r;
    r.Tipo = c.Tipo();
    r.AccesoVisualizacion = c.AccesoVisualizacion();
    r.TextoNoAccesoVisualizacion = c.TextoNoAccesoVisualizacion();
    r.CambioMoneda = c.CambioMoneda();
    r.Decimales = c.Decimales();
    r.TextoFijoAnterior = c.TextoFijoAnterior();
    r.TextoFijoPosterior = c.TextoFijoPosterior();
    r.MascaraVisualizacion = c.MascaraVisualizacion();
    r.GetText = c.GetText();
    return r;
}

}  // namespace

// A record found directly wins, and the finder is not asked in that case.
void TextoCampo(db::Field &Field, QString &Text, bool DisplayText) {
    if (const TqvCampo *c = RegistroVisualizacionCampo(Field)) {
        TextoCampo(copiaRegistro(*c), Field, Text, DisplayText);
        return;
    }
    // Other datasets that keep display records answer here.
    const TBuscadorRegistroCampo &b = buscadorRegistro();
    if (!b) return;
    const std::optional<TRegistroVisualizacion> r = b(Field);
    if (r) TextoCampo(*r, Field, Text, DisplayText);
}

void TextoCampo(const TRegistroVisualizacion &Registro, db::Field &Field, QString &Text, bool DisplayText) {
    // Tested before the value is touched, so a hidden field is neither formatted nor rounded. With
    // the user level at 0, the default record level 4 shows the field and a level of -1 hides it.
    if (Registro.AccesoVisualizacion < NivelVisualizacionUsuario) {
        Text = Registro.TextoNoAccesoVisualizacion;
        return;
    }
    // On this path the fixed texts before and after the value are left out too.
    if (!Registro.GetText) {
        Text = Field.defaultText(DisplayText);
        return;
    }
    QString valor;
    switch (Registro.Tipo) {
        case 0:
        case 4:
        case 7:
            valor = Field.defaultText(DisplayText);
            break;
        case 1: {
            const double importe = Field.asFloat();
            // A rate of 0 means no conversion and also avoids dividing by zero. An amount of 100
            // with a rate of 4 is shown as 25.
            const double cambio = Registro.CambioMoneda == 0 ? 1.0 : Registro.CambioMoneda;
            valor = sys::formatFloat(Registro.MascaraVisualizacion, importe / cambio);
            db::DataSet *ds = Field.dataSet();
            const db::State estado = ds ? ds->state() : db::State::Inactive;
            // Asking for the text can change the field, so this is limited to a dataset in an
            // editing state and a writable field; a field without a dataset counts as inactive.
            if ((estado == db::State::Edit || estado == db::State::Insert || estado == db::State::SetKey) &&
                !Field.readOnly()) {
                // The stored amount is rounded, not the converted one on show. The text was built
                // above, so it still comes from the value before rounding.
                const double redondeado = Redondear(Registro.Decimales, importe);
                // Without this comparison a field that is already rounded would be written again
                // whenever its text is asked for.
                if (redondeado != importe) {
                    try {
                        Field.setAsFloat(redondeado);
                    } catch (const std::exception &e) {
                        TratarExcepcion(e);
                    }
                }
            }
            break;
        }
        case 2:
        case 3:
            valor = sys::formatFloat(Registro.MascaraVisualizacion, Field.asFloat());
            break;
        case 6:
            ponerFormato(Field, QStringLiteral("dd/mm/yyyy"));
            // A null date leaves the value empty instead of formatting a date that is not there;
            // the fixed texts are still added.
            if (!Field.isNull()) valor = sys::formatDate(Field.asDate());
            break;
        case 8:
            // The format is set before the text is asked for, so that defaultText can already use
            // it.
            ponerFormato(Field, QStringLiteral("dd/mm/yy hh:nn"));
            valor = Field.defaultText(DisplayText);
            break;
        case 9:
            ponerFormato(Field, QStringLiteral("hh:nn"));
            valor = Field.defaultText(DisplayText);
            break;
        // Types not listed, such as 5, show just the two fixed texts with nothing between them.
        default:
            break;
    }
    Text = Registro.TextoFijoAnterior + valor + Registro.TextoFijoPosterior;
}

QString RutaFotocopiaTemporal() { return sys::installFile(QStringLiteral("FotocopiaTemporal.qrp")); }

// ================================================================ registry

QVariant LeerRegistro(const QString &Clave, const QString &Valor) {
    sys::Registry r;
    if (!r.openKey(Clave, false)) return QVariant();
    switch (r.valueType(Valor)) {
        case sys::Registry::Type::Integer:
            // The bare dereference rests on valueType having just reported an integer.
            return *r.readInteger(Valor);
        case sys::Registry::Type::String:
            return r.readString(Valor);
        case sys::Registry::Type::None:
            break;
    }
    return QVariant();
}

// A Tipo other than 1 or 3 opens the key but writes no value. With Tipo 3, a Dato that cannot be
// read as a number is written as 0.
void EscribirRegistro(const QString &Clave, const QString &Valor, const QVariant &Dato, int Tipo) {
    sys::Registry r;
    if (!r.openKey(Clave, true)) return;
    if (Tipo == 3)
        r.writeInteger(Valor, Dato.toInt());
    else if (Tipo == 1)
        r.writeString(Valor, Dato.toString());
}

// ================================================================ help and manual

void MostrarAyuda(const QString &Pagina) {
    try {
        const QString clave = QString::fromLatin1(ClaveKelvoSQL);
        const QString valor = QString::fromLatin1(ValorNavegador);
        QVariant navegador = LeerRegistro(clave, valor);
        // The choice goes on with 0 in memory, so a write that fails does not keep the page from
        // opening.
        if (navegador.isNull()) {
            EscribirRegistro(clave, valor, 0, 3);
            navegador = 0;
        }
        // The stored value has to be an integer: a string "1" comes back as a QString and selects
        // IExplore.
        const bool esEntero = navegador.typeId() == QMetaType::Int;
        const QString programa =
            esEntero && navegador.toInt() == 1 ? QStringLiteral("NetScape") : QStringLiteral("IExplore");
        const QString pagina = sys::installFile(QStringLiteral("Ayuda\\Ayuda Tarvo\\") + Pagina);
        // The check has already told the user which file is missing, so nothing more is said here.
        if (!ExisteFicheroAyuda(pagina)) return;
        // The browser's own failure to start is not reported.
        sys::openUrlInBrowser(QUrl::fromLocalFile(pagina), programa);
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("Error"), QStringLiteral("No es posible visualizar el fichero de Ayuda ..."));
    }
}

// A folder does not count as a help file, so a path that names one is reported as missing.
bool ExisteFicheroAyuda(const QString &Fichero) {
    if (QFileInfo(Fichero).isFile()) return true;
    // Nothing would appear: the user learns which file the installation lacks.
    MostrarErrorAviso(QStringLiteral("Error"),
                      QStringLiteral("No se encuentra el fichero de Ayuda %1").arg(QDir::toNativeSeparators(Fichero)));
    return false;
}

// No exception is caught here, unlike in MostrarAyuda, so one raised on the way reaches the
// caller.
void AbrirManualPDF(const QString &Destino, const QString &RutaManual) {
    const QString manual = sys::installFile(RutaManual);
    if (!ExisteFicheroAyuda(manual)) return;
    // The viewer gets the file and the destination as arguments of its own; the
    // viewer's failure to start is not reported.
    sys::openPdfAtDestination(manual, Destino);
}

// ================================================================ processes

namespace {

// Passed to the waiting calls as their callback. Clicks and keys are handled during the wait too,
// so the window that started the program can be entered again before the wait ends.
void atenderVentanas() { QCoreApplication::processEvents(); }

// A name with a slash is taken as a path, others are looked up by findProgram. Folders usually
// carry the execute permission as well, which is why isFile is tested too.
bool esPrograma(const QString &fichero) {
    const QString ruta = fichero.contains(u'/') ? fichero : sys::findProgram(fichero);
    if (ruta.isEmpty()) return false;
    const QFileInfo fi(ruta);
    return fi.isFile() && fi.isExecutable();
}

}  // namespace

void EjecutarYEsperar(const QString &Fichero, const QStringList &Parametros, bool Esperar) {
    try {
        if (esPrograma(Fichero)) {
            const QString programa = sys::findProgram(Fichero);
            if (Esperar)
                sys::startAndWait(programa, Parametros, QString(), {}, atenderVentanas);
            else
                sys::startDetached(programa, Parametros);
            return;
        }
        // Parametros plays no part for a document.
        if (Esperar)
            sys::startDocumentAndWait(Fichero, atenderVentanas);
        else
            sys::startDocument(Fichero);
    } catch (...) {
        // Nothing that fails to start is reported here.
    }
}

void EjecutarComando(const QString &Programa, const QStringList &Argumentos, const QString &Carpeta, QString &Salida) {
    Salida.clear();
    try {
        const sys::RunResult r = sys::runAndRead(Programa, Argumentos, -1, Carpeta);
        // The error output follows the whole standard output, so the order in which the two were
        // written is lost. The exit status is not looked at: a program that started and failed
        // still returns its text.
        if (r.started) Salida = r.output + r.errors;
    } catch (...) {
        Salida.clear();
    }
}

namespace {

// Ids grow and are not reused after a removal, so the map's order is the order of registration and
// walking it backwards gives last in, first out.
struct Terminacion {
    std::map<int, std::function<void()>> limpiezas;
    int siguiente = 1;
    std::function<void(int)> salida;
};

Terminacion &terminacion() {
    static Terminacion t;
    return t;
}

bool nombraEstePrograma(const QString &nombre) {
    QString buscado = sys::nativeRelative(nombre.trimmed());
    if (buscado.isEmpty()) return false;
    const QString ruta = QCoreApplication::applicationFilePath();
    const QFileInfo propio(ruta);
    QStringList candidatos{buscado};
    // The name is tried with and without the suffix, so "prog.exe" matches a running file called
    // "prog".
    if (buscado.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) candidatos << buscado.chopped(4);
    for (const QString &c : candidatos) {
        if (c.compare(propio.fileName(), Qt::CaseInsensitive) == 0) return true;
        // Only names with a slash are compared as paths. The canonical path also recognises the
        // program when it was started through a symbolic link.
        if (c.contains(u'/') && (c.compare(ruta, Qt::CaseInsensitive) == 0 ||
                                 c.compare(propio.canonicalFilePath(), Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

}  // namespace

// The id is what QuitarLimpiezaTerminacion needs later. An empty function is accepted and skipped
// when the cleanups run.
int RegistrarLimpiezaTerminacion(std::function<void()> Limpieza) {
    Terminacion &t = terminacion();
    const int id = t.siguiente++;
    t.limpiezas.emplace(id, std::move(Limpieza));
    return id;
}

// An id that is unknown or whose cleanup has already been taken out to run removes nothing.
void QuitarLimpiezaTerminacion(int Id) { terminacion().limpiezas.erase(Id); }

void EstablecerSalidaTerminacion(std::function<void(int)> Salida) { terminacion().salida = std::move(Salida); }

void EjecutarLimpiezasTerminacion() {
    // Taken out first: a cleanup that ends the run again finds nothing left to run.
    std::map<int, std::function<void()>> limpiezas;
    // From here on the shared list is empty: a cleanup registered by another one waits for a later
    // call, and removing an id no longer stops a cleanup of this pass.
    limpiezas.swap(terminacion().limpiezas);
    // Last registered first: the session's databases close after what stands on them.
    for (auto it = limpiezas.rbegin(); it != limpiezas.rend(); ++it) {
        try {
            if (it->second) it->second();
        } catch (...) {
            // Ending anyway: a cleanup that fails must not keep the others from running.
        }
    }
}

void SalirTerminacion(int Codigo) {
    Terminacion &t = terminacion();
    // An installed exit function may return, and then so does this routine; callers must not count
    // on the process being gone.
    if (t.salida) {
        t.salida(Codigo);
        return;
    }
    // _Exit does not flush the standard streams, so buffered output would be lost without these
    // two calls.
    std::fflush(stdout);
    std::fflush(stderr);
    // Past the cleanups nothing of the normal shut-down may run (it would commit).
    std::_Exit(Codigo);
}

void TerminarEstePrograma(int Codigo) {
    EjecutarLimpiezasTerminacion();
    SalirTerminacion(Codigo);
}

bool TerminarProceso(const QString &NombreFichero) {
    if (!nombraEstePrograma(NombreFichero)) return false;
    // The line after this is reached only when an installed exit function returns.
    TerminarEstePrograma(CodigoSalidaTerminarProceso);
    return true;
}

void TerminarConSenales() {
    // The signal number is ignored, so the exit status is the same for whichever watched signal
    // arrives.
    sys::watchTerminationSignals([](int) { TerminarEstePrograma(CodigoSalidaTerminarProceso); });
    // The database client sets handlers of its own; the hook lets the program's handlers be put
    // back after that.
    fb::setAttachHook(sys::reassertTerminationSignals);
}

void LiberarMemoria() { sys::trimWorkingSet(); }

void LeerInfoVersion(const QString &Fichero, const QString &Clave, QString &Valor) {
    // Cleared first, so that the early returns below leave an empty text and not the caller's old
    // one.
    Valor.clear();
    // Windows reports these codes for a file without version resources and for a key
    // that the resource does not hold.
    constexpr int kSinRecursoVersion = 1813;
    constexpr int kSinClave = 1814;
    const QString titulo = QCoreApplication::applicationName();
    // TarvoAnalitica's build says nothing of a file without version information and
    // names the key that is missing.
    const bool analitica = qv::EsAnalitica();
    // versionValue takes a key and no file, so it can answer just for the running program; another
    // file has to be turned away before it is asked.
    if (!nombraEstePrograma(Fichero)) {
        if (!analitica)
            MostrarMensaje(titulo, QStringLiteral("Lo siento, no hay VersionInfo disponible en este ejecutable. ") +
                                       QString::number(kSinRecursoVersion));
        return;
    }
    const std::optional<QString> v = sys::versionValue(Clave);
    if (!v) {
        MostrarMensaje(titulo, analitica ? QStringLiteral("No existe ") + Clave +
                                               QStringLiteral(" en este ejecutable ") + QString::number(kSinClave)
                                         : QStringLiteral("No existe esa información en este ejecutable ") +
                                               QString::number(kSinClave));
        return;
    }
    // Longer values are cut to their first 261 characters.
    Valor = v->left(261);
}
