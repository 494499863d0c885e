#include "modulo/datos/AlbaranesIPC.h"

#include "modulo/datos/TomarRegistro.h"
#include "plataforma/datos/query.h"
#include "plataforma/ui/silentabort.h"

#include <stdexcept>

namespace {

[[noreturn]] void Fallar(const QString &Texto) { throw std::runtime_error(Texto.toStdString()); }

const char *const kLeer =
    "SELECT F.IPC_IMPORTEPENDIENTE, F.IPC_FECHAAPLICADO, F.IDSERIE, F.IDFORMAPAGO, F.IDCARTERA, F.IDALMACENFICHA,\n"
    "  F.IDAGENTESVENTA, CC.IDCLIENTE, CL.NOMBRE, CL.RAZONSOCIAL, CL.DIRECCION, CL.LOCALIDAD, CL.PROVINCIA,\n"
    "  CL.CODIGOPOSTAL, CL.NIF, CL.REGIMENIVA, T.IDARTICULOPRINCIPAL, T.IDALMACENFICHA, A.IVA, I.PORCENTAJEIVA,\n"
    "  I.PORCENTAJERECARGO\n"
    "FROM CONTRATOSFICHA F\n"
    "  INNER JOIN CONTRATOSCABECERA CC ON CC.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
    "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = CC.IDCLIENTE\n"
    "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = CC.IDCONTRATOSTIPOS\n"
    "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL\n"
    "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
    "WHERE F.IDCONTRATOSFICHA = :PERIODO AND F.IPC_OPCIONCOBROPENDIENTE = 2";

const char *const kCobrar =
    "UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 0, IPC_IMPORTEPENDIENTECOBRADO = :COBRADO\n"
    "WHERE IDCONTRATOSFICHA = :PERIODO AND IPC_OPCIONCOBROPENDIENTE = 2 AND IPC_IMPORTEPENDIENTE = :LEIDO";

// "Contrato C-1 - Nombre, periodo 2024": what a failed note concerns, as the user
// knows it; the period's id when even that cannot be read.
QString DescribirPeriodo(fb::Database *Base, int IdPeriodo) {
    try {
        fb::TransactionParams p;
        p.readOnly = true;
        fb::Transaction t(Base, p);
        t.setAutoStopAction(fb::EndAction::Rollback);
        t.start();
        fb::Statement q(Base, &t);
        q.prepare(
            QStringLiteral("SELECT CC.CODIGO, CC.NOMBRE, F.ANIO FROM CONTRATOSFICHA F\n"
                           "  INNER JOIN CONTRATOSCABECERA CC ON CC.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                           "WHERE F.IDCONTRATOSFICHA = :PERIODO"));
        q.setParam(QStringLiteral("PERIODO"), IdPeriodo);
        q.open();
        if (q.fetch())
            return QStringLiteral("Contrato %1 - %2, periodo %3")
                .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    } catch (...) {
        // Only a name for a message: the period's id says enough.
    }
    return QStringLiteral("Periodo %1").arg(IdPeriodo);
}

}  // namespace

TResultadoFacturacion TAlbaranesIPC::YaFacturado(TResultadoFacturacion &R) {
    // Billed by another user: nothing of this unit to keep.
    fb::Transaction &tr = motor_.Transaccion();
    if (tr.isActive()) tr.rollback();
    R.YaFacturado = true;
    R.Error = QStringLiteral("Su IPC pendiente ya lo había facturado otro usuario.");
    return R;
}

TResultadoFacturacion TAlbaranesIPC::Facturar(int IdPeriodo) {
    TResultadoFacturacion r;
    fb::Transaction &tr = motor_.Transaccion();
    try {
        motor_.EmpezarUnidad();
        const QVector<QVariant> v = LeerPendiente(IdPeriodo);
        const double importe = v[0].toDouble();
        if (importe == 0) return YaFacturado(r);
        // The note's series before anything is held: another note being
        // numbered in it lets it go within moments.
        motor_.TomarSerie(v[2]);
        if (!TomarPeriodo(IdPeriodo, importe)) return YaFacturado(r);
        CobrarPendiente(IdPeriodo, importe);
        const int albaran = CrearAlbaran(v);
        // Stands only if the commit reaches the database.
        r.AlbaranSinConfirmar = albaran;
        tr.commit();
        r.Facturado = true;
        r.IdAlbaran = albaran;
    } catch (const ui::SilentAbort &) {
        // The abort goes on; a lost connection takes the transaction with it.
        DeshacerUnidad(tr);
        throw;
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        r.Error = ui::exceptionText(e);
        r.ConexionPerdida = fb::isLostConnection(e);
        r.DiscoLleno = fb::isDiskFull(e);
        // The failure is in r.Error; a lost connection takes the transaction with it.
        DeshacerUnidad(tr);
    }
    return r;
}

void TAlbaranesIPC::ResolverEnVuelo(int IdPeriodo, int Albaran, TResultadoAlbaranesIPC &R) {
    // Its commit may have reached the database while the answer was lost: the
    // note it made stands then, and counts as this run's.
    QString periodo = QStringLiteral("Periodo %1").arg(IdPeriodo);
    const auto enVuelo = [&] {
        return QStringLiteral("El periodo que se estaba facturando (") + periodo + QStringLiteral(") ");
    };
    try {
        if (!ConectarAparte) throw std::runtime_error("sin conexión aparte");
        const std::unique_ptr<fb::Database> aparte = ConectarAparte();
        periodo = DescribirPeriodo(aparte.get(), IdPeriodo);
        const QVector<QVariant> fila =
            LeerFila(*aparte,
                     QStringLiteral("SELECT (SELECT S.CODIGO || '/' || A.NUMERO FROM ALBARANESVENTA A\n"
                                    "    INNER JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = A.SERIEDOCUMENTO\n"
                                    "    WHERE A.IDALBARANESVENTA = :A),\n"
                                    "  (SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = :P)\n"
                                    "FROM RDB$DATABASE"),
                     {{QStringLiteral("A"), Albaran}, {QStringLiteral("P"), IdPeriodo}});
        aparte->detach();
        const QString nota = fila.value(0).toString();
        const double pendiente = fila.value(1).toDouble();
        if (Albaran != 0 && !nota.isEmpty()) {
            ++R.Facturados;
            R.Albaranes.push_back(Albaran);
            R.EnVuelo = enVuelo() + QStringLiteral("quedó facturado en el albarán ") + nota + QLatin1Char('.');
        } else if (pendiente == 0) {
            R.EnVuelo = enVuelo() + QStringLiteral("ya no tiene IPC pendiente: lo había facturado otro usuario.");
        } else {
            R.EnVuelo = enVuelo() + QStringLiteral("no quedó facturado: su importe sigue pendiente.");
        }
        return;
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        // Not known: the user is told to look once the database can be reached.
    }
    R.EnVuelo = enVuelo() + QStringLiteral(
                                "queda sin confirmar: no se sabe si quedó facturado. Compruébelo cuando "
                                "la base de datos vuelva a estar disponible.");
}

void TAlbaranesIPC::DeshacerUnidad(fb::Transaction &tr) noexcept {
    try {
        if (tr.isActive()) tr.rollback();
    } catch (...) {
        // What failed is told by the caller; a lost connection takes the transaction with it.
    }
}

// The period's row of kLeer: its owed amount, what the note takes from it and from its customer.
QVector<QVariant> TAlbaranesIPC::LeerPendiente(int IdPeriodo) {
    fb::Transaction &tr = motor_.Transaccion();
    fb::Statement leer(tr.database(), &tr);
    leer.prepare(QString::fromUtf8(kLeer));
    leer.setParam(QStringLiteral("PERIODO"), IdPeriodo);
    leer.open();
    if (!leer.fetch()) {
        leer.close();
        Fallar(QStringLiteral("El periodo ya no tiene IPC pendiente de cobrar en un albarán propio."));
    }
    const QVector<QVariant> v = leer.row();
    leer.close();
    return v;
}

// The period held, as another user who bills it at the same moment leaves it;
// false when that user billed it first.
bool TAlbaranesIPC::TomarPeriodo(int IdPeriodo, double Importe) {
    fb::Transaction &tr = motor_.Transaccion();
    fb::Statement tomar(tr.database(), &tr);
    tomar.prepare(
        QStringLiteral("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = :PERIODO "
                       "WITH LOCK"));
    tomar.setParam(QStringLiteral("PERIODO"), IdPeriodo);
    TRegistroTomado periodo;
    try {
        periodo = TomarRegistro(tomar, Espera);
    } catch (const fb::Error &e) {
        if (e.kind() != fb::ErrorKind::LockConflict) throw;
        Fallar(
            QStringLiteral("Otro usuario tiene en uso el periodo; su IPC pendiente no se ha facturado. "
                           "Inténtelo de nuevo."));
    }
    if (periodo.Existe && periodo.Fila.value(0).toDouble() == 0) return false;
    if (!periodo.Existe || periodo.Fila.value(0).toDouble() != Importe)
        Fallar(
            QStringLiteral("El IPC pendiente del periodo ha cambiado mientras se facturaba; vuelva a hacer la "
                           "selección."));
    return true;
}

// Cleared as it was read.
void TAlbaranesIPC::CobrarPendiente(int IdPeriodo, double Importe) {
    fb::Transaction &tr = motor_.Transaccion();
    fb::Statement cobrar(tr.database(), &tr);
    cobrar.prepare(QString::fromUtf8(kCobrar));
    cobrar.setParam(QStringLiteral("COBRADO"), Importe);
    cobrar.setParam(QStringLiteral("PERIODO"), IdPeriodo);
    cobrar.setParam(QStringLiteral("LEIDO"), Importe);
    cobrar.execute();
    if (cobrar.rowsAffected() != 1) Fallar(QStringLiteral("El IPC pendiente del periodo ya está facturado."));
}

// The note from the row of kLeer: header, its one line, totals and agent; its id.
int TAlbaranesIPC::CrearAlbaran(const QVector<QVariant> &v) {
    const QString aplicado = v[1].toDate().toString(QStringLiteral("dd/MM/yyyy"));
    TDatosCabeceraAlbaran c;
    c.Referencia = QStringLiteral("IPC ") + aplicado;
    c.Fecha = QDate::currentDate();
    c.IdSerie = v[2];
    c.IdFormaPago = v[3];
    c.IdCartera = v[4];
    c.IdAlmacen = v[5];
    c.IdCliente = v[7].toInt();
    c.Nombre = v[8];
    c.RazonSocial = v[9];
    c.Direccion = v[10];
    c.Localidad = v[11];
    c.Provincia = v[12];
    c.CodigoPostal = v[13];
    c.Nif = v[14];
    c.RegimenIva = v[15];
    // A reverse-charge series applies its rule here as on every other note.
    c.ReglaSujetoPasivo = true;
    const int albaran = motor_.CrearCabecera(c);

    TLineaAlbaran l;
    l.Nombre = QStringLiteral("IPC atrasado desde: ") + aplicado;
    l.Precio = v[0].toDouble();
    l.Articulo.Articulo = v[16];
    l.Articulo.Almacen = v[17];
    l.Articulo.Iva = v[18];
    l.Articulo.PorcentajeIva = v[19].toDouble();
    l.Articulo.PorcentajeRecargo = v[20].toDouble();
    motor_.CosteLinea(motor_.InsertarLinea(albaran, l), 0, 0);
    motor_.Recalcular(albaran);
    motor_.AsignarAgente(albaran, v[6].toInt());
    return albaran;
}

TResultadoAlbaranesIPC TAlbaranesIPC::Generar(const std::vector<int> &Periodos) {
    TResultadoAlbaranesIPC r;
    if (generando_) return r;
    generando_ = true;
    // The engine's statements go at the end, so that the next run prepares
    // them against the database as it is then.
    struct TFin {
        bool &b;
        TMotorFacturacion &m;
        ~TFin() {
            b = false;
            m.Olvidar();
        }
    } fin{generando_, motor_};
    for (size_t i = 0; i < Periodos.size(); ++i) {
        const int p = Periodos[i];
        // The note touches the database only: a window that shows its busy bar
        // makes it on a worker thread and repaints meanwhile.
        TResultadoFacturacion f;
        db::runLongCall([&] { f = Facturar(p); });
        if (f.ConexionPerdida || f.DiscoLleno) {
            // No period after it can be billed: the run stops here, and says it once.
            r.NoIntentados = static_cast<int>(Periodos.size() - i - 1);
            if (f.ConexionPerdida) {
                r.Parada = TParadaProceso::ConexionPerdida;
                ResolverEnVuelo(p, f.AlbaranSinConfirmar, r);
            } else {
                r.Parada = TParadaProceso::DiscoLleno;
                r.Fallos << DescribirPeriodo(motor_.Transaccion().database(), p) + QStringLiteral(": ") + f.Error;
            }
            if (DespuesDeCadaAlbaran) DespuesDeCadaAlbaran();
            break;
        }
        if (f.Facturado) {
            ++r.Facturados;
            r.Albaranes.push_back(f.IdAlbaran);
        } else if (f.YaFacturado) {
            r.DeOtroUsuario << DescribirPeriodo(motor_.Transaccion().database(), p);
        } else {
            QString motivo = f.Error;
            motivo.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            r.Fallos << DescribirPeriodo(motor_.Transaccion().database(), p) + QStringLiteral(": ") + motivo;
        }
        if (DespuesDeCadaAlbaran) DespuesDeCadaAlbaran();
    }
    return r;
}
