// The windows of TarvoModulo on a database of a firm's real size.
//
// The database is the demo with its contracts copied (tests/fixture/escala.h:
// some 20,000 contracts, 28,000 periods, 123,000 due dates, 29,500 shipping
// addresses, 11,500 of them today's in the first company). Each action of the
// table runs TarvoModulo (started by kelvo as the host does) on a fresh copy
// of it, through the window script: the steps that lead to the action, a
// `bloqueo`, the action, another `bloqueo`, and the steps that close it. The
// second `bloqueo` is the longest time the GUI thread went without answering
// during the action. Printed, one line each:
//
//   bloqueo <acción>: N ms
//   peor bloqueo (ms): N                                     goal: 250 at most
//
// Then the CPI increase applied in-process to every candidate of two such
// databases, one with some 200 candidates and one with ten times as many (and
// ten times the contracts): its cost per contract must not grow with them.
//
//   ms por contrato con 2000 / con 200: R                    goal: 1.3 at most
//
//   build/bin/bench_ventanas                   builds the databases in a temporary folder
//   build/bin/bench_ventanas --base RUTA       the windows on copies of RUTA, made before
//   build/bin/bench_ventanas --crear RUTA [COPIAS]   only makes the database (500 copies)
//   build/bin/bench_ventanas --solo TEXTO      only the actions whose name holds TEXTO (the CPI's
//                                              cost per contract is "coste del IPC por contrato")
//
// A new action is one more row of Acciones(): its name, its steps and its
// dialogs' answers (%HOME% in an answer is the run's installation folder).
#include "modulo/facturacion/IncrementoIPC.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using tarvo::test::TEscala;
using tarvo::test::TTamanoBase;

struct TAccion {
    QString Nombre;
    QStringList Preparar;    // the steps up to the action
    QStringList Medir;       // the action, measured
    QStringList Despues;     // what closes it
    QStringList Respuestas;  // the answers of its dialogs, in order
    bool Analitica = false;  // run in TarvoAnalitica (its concept analysis) instead of TarvoModulo
};

QStringList S(std::initializer_list<const char *> Lineas) {
    QStringList l;
    for (const char *x : Lineas) l << QString::fromUtf8(x);
    return l;
}

// The launcher's CPI of 3 % in mode 1 for the current year, up to its proposal.
QStringList HastaPropuestaIPC() {
    return S({"lateral Renovación e IPC", "espera FormVentanaRenovacionEIPC", "pulsa BotonIncremento", "pulsa qvButton1",
              "espera FormIndicarIncrementoIPC", "escribe qvDBEditIPC 3", "pulsa FormIndicarIncrementoIPC/btnRenovar",
              "pulsa qvButtonModo1"});
}

// Configurar e Imprimir Distribución opened on today's addresses, its selection
// (which opens by itself) on distribution form FURG.
QStringList HastaDistribucionFurgoneta() {
    return S({"lateral Distribución", "espera FormSeleccionDireccionRutaOrden 600",
              "escribe qvDBEditLookupTipoDistribucion FURG", "pulsa btnRenovar"});
}

// Then route R01 chosen: the list of one route (some 2,000 rows).
QStringList HastaRutaR01() { return HastaDistribucionFurgoneta() + S({"escribe qvDBEditLookupRuta R01"}); }

// Vencimientos General after its "Selección": every due date of the company.
QStringList HastaVencimientosGeneral() {
    return S({"menu Consultas/Vencimientos/Vencimientos General", "espera FormConsultasVencimientosClientes 60",
              "pulsa FormConsultasVencimientosClientes/SpeedButtonSeleccionConsulta"});
}

// The renewal's options of the launcher's not-renewed list, up to its start.
QStringList HastaRenovar() {
    return S({"lateral Renovación e IPC", "espera FormVentanaRenovacionEIPC", "pulsa BotonRenovacion",
              "pulsa btnRenovar", "espera FormConsultasRenovacion 600", "pulsa SpeedButtonRenovar",
              "espera FormRenovacionContratos 600"});
}

// TarvoAnalitica's concept analysis of every state, its facts reloaded first
// (the copies of the demo have none until then).
QStringList HastaAnaliticaConceptos() {
    return S({"espera FormSeleccionDatos_AnaliticaContratos_Conceptos 600",
              "marca CheckBoxActualizarDatosTablaIntermedia 1", "marca CheckBoxCanceladoTodos 1"});
}

// The print dialog of a window's listing, on screen.
QStringList ListadoEnPantalla(const char *Boton) {
    return QStringList{QStringLiteral("pulsa ") + QString::fromUtf8(Boton)} +
           S({"espera FormImprimirListado 600", "marca RadioPantalla 1"});
}

// From that dialog to the preview shown.
QStringList APantalla() { return S({"pulsa BitBtnAceptar", "espera QRStandardPreview 600"}); }

std::vector<TAccion> Acciones() {
    const QStringList facturacion = S({"lateral Facturar", "espera FormMantenimientoGenerarAlbaranes"});
    const QStringList propuesta =
        HastaPropuestaIPC() + S({"pulsa BitBtnIniciarIPC", "espera FormConsultasIncrementoIPC 600"});
    const QStringList listaAFacturar =
        S({"pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta",
           "pulsa FormMantenimientoGenerarAlbaranes/BotonExportar", "espera FormListaFacturarVencimientos 600"});
    const QStringList distribucion = HastaDistribucionFurgoneta();
    const QStringList ruta = HastaRutaR01();
    const QStringList vencimientos = HastaVencimientosGeneral();
    const QStringList contratos = S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"});
    const QStringList listaContratos = contratos + S({"pulsa TabSheetLista"});
    const QStringList busqueda = contratos + S({"pulsa BotonBuscarContrato", "espera qvScan 600"});
    const QStringList listado =
        ListadoEnPantalla("FormConsultasVencimientosClientes/SpeedButtonListadoConsulta") + APantalla();
    const QStringList direcciones = S({"menu Consultas/Direcciones Envio", "espera FormConsultasDistribucion 60",
                                       "pulsa FormConsultasDistribucion/SpeedButtonSeleccionConsulta"});
    const QStringList etiquetas =
        ListadoEnPantalla("FormConsultasDistribucion/SpeedButtonListadoConsulta") + APantalla();
    return {
        {QStringLiteral("Aplicar Selección (facturación)"), facturacion,
         S({"pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta"}), {}, {}},
        {QStringLiteral("Vista Previa - Facturación"),
         facturacion + S({"pulsa FormMantenimientoGenerarAlbaranes/SpeedButtonSeleccionConsulta"}),
         S({"pulsa FormMantenimientoGenerarAlbaranes/BotonExportar", "espera FormListaFacturarVencimientos 600"}),
         S({"pulsa FormListaFacturarVencimientos/BotonCancelar"}), {}},
        {QStringLiteral("Marcar Todos (lista a facturar)"), facturacion + listaAFacturar,
         S({"pulsa FormListaFacturarVencimientos/SpeedButton1"}), S({"pulsa FormListaFacturarVencimientos/BotonCancelar"}),
         {}},
        {QStringLiteral("Desmarcar Todos (lista a facturar)"), facturacion + listaAFacturar,
         S({"pulsa FormListaFacturarVencimientos/SpeedButton2"}), S({"pulsa FormListaFacturarVencimientos/BotonCancelar"}),
         {}},
        {QStringLiteral("Propuesta IPC"), HastaPropuestaIPC(),
         S({"pulsa BitBtnIniciarIPC", "espera FormConsultasIncrementoIPC 600"}), {}, {}},
        {QStringLiteral("Desmarcar Todos (propuesta IPC)"), propuesta,
         S({"pulsa FormConsultasIncrementoIPC/SpeedButton3"}), {}, {}},
        {QStringLiteral("Aplicar a todas las cuotas (propuesta IPC)"), propuesta,
         S({"pulsa FormConsultasIncrementoIPC/SpeedButton4"}), {}, {}},
        {QStringLiteral("Aplicar IPC"), propuesta, S({"pulsa FormConsultasIncrementoIPC/SpeedButtonRenovar"}), {},
         S({"OK", "OK"})},
        {QStringLiteral("Selección albaranes IPC pendiente"),
         S({"menu Facturación/Generar Albaranes Pte. IPC", "espera FormConsultasGeneracionAlbaranesIPC 600"}),
         S({"pulsa FormConsultasGeneracionAlbaranesIPC/SpeedButtonSeleccionConsulta"}), {}, {}},
        {QStringLiteral("Generar albaranes IPC pendiente"),
         S({"menu Facturación/Generar Albaranes Pte. IPC", "espera FormConsultasGeneracionAlbaranesIPC 600"}),
         S({"pulsa FormConsultasGeneracionAlbaranesIPC/SpeedButtonRenovar"}), {}, S({"OK", "OK"})},
        {QStringLiteral("Abrir Configurar e Imprimir Distribución"), {},
         S({"lateral Distribución", "espera FormSeleccionDireccionRutaOrden 600"}),
         S({"escribe qvDBEditLookupTipoDistribucion FURG", "pulsa btnRenovar"}), {}},
        {QStringLiteral("Selección FURG (distribución)"),
         S({"lateral Distribución", "espera FormSeleccionDireccionRutaOrden 600",
            "escribe qvDBEditLookupTipoDistribucion FURG"}),
         S({"pulsa btnRenovar"}), {}, {}},
        {QStringLiteral("Renumerar Toda la Lista (distribución)"), ruta, S({"pulsa Button4"}), {}, {}},
        {QStringLiteral("Mover a Posición (distribución)"),
         ruta + S({"fila qvDBGridConsulta 4", "pulsa Button3", "espera FormVentanaMoverLineaaPosicion",
                   "escribe EditNumeroLinea 1"}),
         S({"pulsa BitBtnAceptar"}), {}, S({"OK"})},
        {QStringLiteral("GUARDAR CONFIGURACIÓN (distribución)"), ruta + S({"pulsa Button4"}),
         S({"pulsa Button5"}), {}, S({"OK", "OK"})},
        {QStringLiteral("Ruta R01 (distribución)"), distribucion, S({"escribe qvDBEditLookupRuta R01"}), {}, {}},
        {QStringLiteral("IMPRIMIR ETIQUETAS en pantalla (distribución)"), ruta,
         ListadoEnPantalla("SpeedButton7") + APantalla(), S({"pulsa QRStandardPreview/BotonCerrar"}), {}},
        {QStringLiteral("Abrir Mantenimiento de Contratos"), {},
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"}), {}, {}},
        {QStringLiteral("Lista de contratos (contratos)"),
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60"}), S({"pulsa TabSheetLista"}), {}, {}},
        {QStringLiteral("Todos los Años (contratos)"),
         S({"menu Contratos/Contratos", "espera FormMantenimientoContratos 60", "pulsa TabSheetLista"}),
         S({"marca RadioTodosLosAnios 1"}), {}, {}},
        {QStringLiteral("Selección (Vencimientos General)"),
         S({"menu Consultas/Vencimientos/Vencimientos General", "espera FormConsultasVencimientosClientes 60"}),
         S({"pulsa FormConsultasVencimientosClientes/SpeedButtonSeleccionConsulta"}), {}, {}},
        {QStringLiteral("Abrir el selector de Excel (Vencimientos General)"), vencimientos,
         S({"pulsa FormConsultasVencimientosClientes/SpeedButton1", "espera FormExportacionExcell 600"}),
         S({"pulsa btnCancelar"}), {}},
        {QStringLiteral("Exportar a Excel (Vencimientos General)"),
         vencimientos + S({"pulsa FormConsultasVencimientosClientes/SpeedButton1", "espera FormExportacionExcell 600",
                           "pulsa ButtonPasaraVisualizarTodas"}),
         S({"pulsa btnAceptar"}), {}, S({"text:%HOME%/vencimientos.xlsx", "No"})},
        {QStringLiteral("Listado en pantalla (Vencimientos General)"), vencimientos, listado,
         S({"pulsa QRStandardPreview/BotonCerrar"}), {}},
        {QStringLiteral("Guardar en PDF el listado (Vencimientos General)"), vencimientos + listado,
         S({"pulsa QRStandardPreview/BotonGuardar"}), S({"pulsa QRStandardPreview/BotonCerrar"}),
         S({"text:%HOME%/vencimientos.pdf"})},
        {QStringLiteral("Selección (Direcciones Envio)"),
         S({"menu Consultas/Direcciones Envio", "espera FormConsultasDistribucion 60"}),
         S({"pulsa FormConsultasDistribucion/SpeedButtonSeleccionConsulta"}), {}, {}},
        {QStringLiteral("Etiquetas en pantalla (Direcciones Envio)"), direcciones, etiquetas,
         S({"pulsa QRStandardPreview/BotonCerrar"}), {}},
        {QStringLiteral("Guardar en PDF las etiquetas (Direcciones Envio)"), direcciones + etiquetas,
         S({"pulsa QRStandardPreview/BotonGuardar"}), S({"pulsa QRStandardPreview/BotonCerrar"}),
         S({"text:%HOME%/etiquetas.pdf"})},
        {QStringLiteral("Ctrl+Fin (Vencimientos General)"), vencimientos,
         S({"tecla FormConsultasVencimientosClientes/qvDBGridConsulta Ctrl+End"}), {}, {}},
        {QStringLiteral("Cerrar tras Ctrl+Fin (Vencimientos General)"),
         vencimientos + S({"tecla FormConsultasVencimientosClientes/qvDBGridConsulta Ctrl+End"}),
         S({"pulsa FormConsultasVencimientosClientes/SpeedButtonCerrar"}), {}, {}},
        {QStringLiteral("Confirmar todos (Vencimientos General)"),
         vencimientos + S({"pulsa FormConsultasVencimientosClientes/BotonConfirmar", "espera FormConfirmarVencimientos"}),
         S({"pulsa FormConfirmarVencimientos/BotonConfirmar"}), {}, S({"OK"})},
        {QStringLiteral("Ctrl+Fin (lista de contratos)"), listaContratos,
         S({"tecla FormMantenimientoContratos/qvDBGridLista Ctrl+End"}), {}, {}},
        {QStringLiteral("Abrir Buscar (lista de contratos)"), listaContratos,
         S({"pulsa FormMantenimientoContratos/BotonBuscar", "espera FormDialogoFiltrar 600"}),
         S({"pulsa FormDialogoFiltrar/BotonCancelar"}), {}},
        // Two columns on from the first, the contract code's: the codes that hold a 1.
        {QStringLiteral("Aplicar un filtro (lista de contratos)"),
         listaContratos + S({"tecla FormMantenimientoContratos/qvDBGridLista Right",
                             "tecla FormMantenimientoContratos/qvDBGridLista Right",
                             "pulsa FormMantenimientoContratos/BotonBuscar", "espera FormDialogoFiltrar 600",
                             "escribe FormDialogoFiltrar/EditInformacion *1*", "pulsa SpeedButtonIncluirAlFiltro"}),
         S({"pulsa FormDialogoFiltrar/BotonAceptar"}), {}, {}},
        {QStringLiteral("Pestaña Envios (contratos)"), contratos, S({"pulsa TabSheetEnvios"}), {}, {}},
        {QStringLiteral("Abrir la búsqueda de contratos (contratos)"), contratos,
         S({"pulsa BotonBuscarContrato", "espera qvScan 600"}), S({"pulsa qvScan/BitBtnCancelar"}), {}},
        {QStringLiteral("Teclear un código en la búsqueda de contratos (contratos)"), busqueda,
         S({"escribe qvScan/wwIncrementalSearchScan 00005"}), S({"pulsa qvScan/BitBtnCancelar"}), {}},
        {QStringLiteral("Buscar por nombre de contrato (contratos)"),
         busqueda + S({"escribe qvScan/ComboBoxOtrasBusquedas Nombre Contrato", "escribe qvScan/EditBuscarScan mant"}),
         S({"pulsa qvScan/btnAceptarBuscarScan"}), S({"pulsa qvScan/BitBtnCancelar"}), {}},
        {QStringLiteral("Generar Albaranes (lista a facturar)"),
         facturacion + listaAFacturar + S({"pulsa FormListaFacturarVencimientos/SpeedButton1"}),
         S({"pulsa FormListaFacturarVencimientos/BitBtnAceptar"}), {}, S({"OK"})},
        {QStringLiteral("Renovar contratos (renovación)"), HastaRenovar(),
         S({"pulsa FormRenovacionContratos/btnRenovar", "desaparece FormRenovacionesContratos 3600"}), {},
         S({"OK", "OK"})},
        {QStringLiteral("Recargar hechos (TarvoAnalitica)"), HastaAnaliticaConceptos(),
         S({"pulsa BotonConfirmar", "espera FormAnaliticaContratos_Conceptos 3600"}), {}, {}, true},
        {QStringLiteral("Detalle, Datos de la Fila (TarvoAnalitica)"),
         HastaAnaliticaConceptos() + S({"pulsa BotonConfirmar", "espera FormAnaliticaContratos_Conceptos 3600"}),
         S({"pulsa DrillDownTableView", "valor LabelTotalRegistros"}), {}, {}, true},
    };
}

QString Kelvo() { return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvo"); }
QString Analitica() { return QCoreApplication::applicationDirPath() + QStringLiteral("/TarvoAnalitica"); }

void CopiarBase(const QString &Ruta, const QString &Carpeta) {
    QDir().mkpath(Carpeta);
    const QFileInfo origen(Ruta);
    for (const QString &f : {origen.fileName(), QStringLiteral("CODIGOS_POSTALES.FDB")}) {
        const QString destino = Carpeta + QLatin1Char('/') + f;
        QFile::remove(destino);
        if (!QFile::copy(origen.absolutePath() + QLatin1Char('/') + f, destino))
            throw std::runtime_error("no se puede copiar " + f.toStdString() + " en " + Carpeta.toStdString());
    }
}

void Tamano(const char *Que, const TTamanoBase &t) {
    std::printf("%s: %lld contratos, %lld periodos, %lld vencimientos, %lld direcciones de envío\n", Que, t.Contratos,
                t.Periodos, t.Vencimientos, t.Envios);
    std::fflush(stdout);
}

// The action on a copy of the base; its GUI hold in ms, or -1 when the
// program did not get through its steps (why on stderr).
int Medir(const TAccion &a, const QString &Base, const QString &Trabajo) {
    const QString carpeta = Trabajo + QStringLiteral("/accion");
    CopiarBase(Base, carpeta);
    const QString ruta = carpeta + QLatin1Char('/') + QFileInfo(Base).fileName();
    const QString casa = Trabajo + QStringLiteral("/casa");
    QDir().mkpath(casa);
    QStringList respuestas = a.Respuestas;
    respuestas.replaceInStrings(QStringLiteral("%HOME%"), casa);
    const QStringList guion = a.Preparar + QStringList{QStringLiteral("bloqueo")} + a.Medir +
                              QStringList{QStringLiteral("bloqueo")} + a.Despues + QStringList{QStringLiteral("salir")};
    // TarvoAnalitica as TarvoModulo starts it: company, user, base, its
    // connection, the analysis (the concepts').
    const QStringList args =
        a.Analitica ? QStringList{QStringLiteral("1"), QStringLiteral("1"), ruta, QStringLiteral("1"),
                                  QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword),
                                  QStringLiteral("6041")}
                    : QStringList{QStringLiteral("lanzar"), ruta};
    const tarvo::test::ResultadoPrograma r = tarvo::test::EjecutarConGuion(a.Analitica ? Analitica() : Kelvo(), args,
                                                                           casa, guion, respuestas, {}, 3 * 3600 * 1000);
    QList<int> bloqueos;
    for (const QString &l : r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (l.startsWith(QStringLiteral("bloqueo\t"))) bloqueos << l.section(QLatin1Char('\t'), 1).toInt();
    if (r.estado != 0 || bloqueos.size() != 2) {
        std::fprintf(stderr, "%s: el programa no ha llegado al final (estado %d)\n%s\n", qPrintable(a.Nombre), r.estado,
                     qPrintable(r.errores.right(2000)));
        return -1;
    }
    return bloqueos[1];
}

// The candidates of the CPI of 3 % for the current year, of every company.
std::vector<TContratoIPC> PropuestaIPC(fb::Database &db) {
    std::vector<int> empresas;
    {
        fb::Transaction tr(&db);
        tr.start();
        fb::Statement q(&db, &tr);
        q.prepare(QStringLiteral("SELECT IDEMPRESAS FROM EMPRESAS ORDER BY IDEMPRESAS"));
        q.open();
        while (q.fetch()) empresas.push_back(q.value(0).toInt());
        q.close();
        tr.commit();
    }
    std::vector<TContratoIPC> contratos;
    for (int empresa : empresas) {
        std::vector<TContratoIPC> c = CargarPropuestaIPC(db, empresa, QDate::currentDate().year(), true, 3);
        contratos.insert(contratos.end(), c.begin(), c.end());
    }
    return contratos;
}

std::unique_ptr<fb::Database> Abrir(const QString &Ruta) {
    auto db = std::make_unique<fb::Database>();
    db->setPath(Ruta);
    db->attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    return db;
}

// The pages this attachment has read from the cache or the disk so far.
long long PaginasLeidas(fb::Database &db) {
    fb::Transaction tr(&db);
    tr.start();
    long long n = 0;
    {
        fb::Statement q(&db, &tr);
        q.prepare(QStringLiteral("SELECT I.MON$PAGE_FETCHES FROM MON$IO_STATS I\n"
                                 "  JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = I.MON$STAT_ID\n"
                                 "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
        q.open();
        if (q.fetch()) n = q.value(0).toLongLong();
        q.close();
    }
    tr.commit();
    return n;
}

struct TMedidaIPC {
    int Contratos = 0;
    double Ms = 0;            // per contract
    double Paginas = 0;       // pages read per contract
};

// The CPI applied to every candidate of the base.
TMedidaIPC MedirIPC(const QString &Ruta) {
    auto base = Abrir(Ruta);
    fb::Database &db = *base;
    const std::vector<TContratoIPC> contratos = PropuestaIPC(db);
    TOpcionesIPC o;
    o.Anio = QDate::currentDate().year();
    TAplicacionIPC aplicacion(db);
    const long long antes = PaginasLeidas(db);
    QElapsedTimer t;
    t.start();
    const TResultadoIPC r = aplicacion.Aplicar(contratos, o);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const long long paginas = PaginasLeidas(db) - antes;
    base->detach();
    if (!r.Fallos.isEmpty()) throw std::runtime_error("IPC: " + r.Fallos.first().toStdString());
    if (r.Aplicados == 0) throw std::runtime_error("IPC: ningún contrato aplicado");
    return {r.Aplicados, ms / r.Aplicados, double(paginas) / r.Aplicados};
}

int Ventanas(const QString &Base, const QString &Trabajo, const QString &Solo) {
    int peor = 0;
    bool fallo = false;
    for (const TAccion &a : Acciones()) {
        if (!Solo.isEmpty() && !a.Nombre.contains(Solo, Qt::CaseInsensitive)) continue;
        const int ms = Medir(a, Base, Trabajo);
        if (ms < 0) {
            fallo = true;
            continue;
        }
        std::printf("bloqueo %s: %d ms\n", qPrintable(a.Nombre), ms);
        std::fflush(stdout);
        peor = std::max(peor, ms);
    }
    std::printf("peor bloqueo (ms): %d\n", peor);
    std::fflush(stdout);
    return fallo ? 1 : 0;
}

void Ipc(const QString &Trabajo) {
    // One demo, two sizes: some 200 candidates and ten times as many, with ten
    // times the contracts.
    const QString demo = Trabajo + QStringLiteral("/demo/KELVO.FDB");
    QDir().mkpath(Trabajo + QStringLiteral("/casa"));
    tarvo::test::CrearBaseEscala(Kelvo(), Trabajo + QStringLiteral("/casa"), demo, TEscala{0, 0});
    int porCopia = 0;
    {
        auto db = Abrir(demo);
        porCopia = static_cast<int>(PropuestaIPC(*db).size());
        db->detach();
    }
    if (porCopia == 0) throw std::runtime_error("IPC: la demo no tiene contratos a los que subir el IPC este año");
    const auto copiasPara = [porCopia](int Contratos) { return std::max(1, (Contratos + porCopia / 2) / porCopia) - 1; };
    // The small one twice, before and after the big one, its better time taken:
    // the machine's other work weighs more on a short run.
    struct TPaso {
        const char *Nombre;
        int Contratos;
    };
    const TPaso pasos[] = {{"pequeña", 200}, {"grande", 2000}, {"pequeña", 200}};
    TMedidaIPC pequena, grande;
    for (size_t i = 0; i < std::size(pasos); ++i) {
        const QString carpeta = Trabajo + QStringLiteral("/ipc%1").arg(i);
        CopiarBase(demo, carpeta);
        const QString ruta = carpeta + QStringLiteral("/KELVO.FDB");
        Tamano(qPrintable(QStringLiteral("base del IPC %1").arg(QString::fromUtf8(pasos[i].Nombre))),
               tarvo::test::CopiarContratos(ruta, TEscala{copiasPara(pasos[i].Contratos), 0}));
        const TMedidaIPC m = MedirIPC(ruta);
        std::printf("IPC de %d contratos: %.2f ms y %.0f páginas leídas por contrato\n", m.Contratos, m.Ms, m.Paginas);
        std::fflush(stdout);
        if (pasos[i].Contratos == 2000)
            grande = m;
        else if (pequena.Contratos == 0 || m.Ms < pequena.Ms)
            pequena = m;
        QDir(carpeta).removeRecursively();
    }
    std::printf("páginas leídas por contrato con 2000 / con 200: %.2f\n", grande.Paginas / pequena.Paginas);
    std::printf("ms por contrato con 2000 / con 200: %.2f\n", grande.Ms / pequena.Ms);
}

}  // namespace

namespace {

constexpr const char *kUso =
    "Uso: bench_ventanas [--base RUTA] [--solo TEXTO]\n"
    "     bench_ventanas --crear RUTA [COPIAS]\n"
    "\n"
    "Mide, en TarvoModulo guiado por el guion de ventanas sobre una base del tamaño de una\n"
    "empresa real, la parada más larga de la ventana en cada acción (bloqueo <acción>: N ms,\n"
    "peor bloqueo (ms): N; objetivo 250 como mucho) y el coste por contrato del IPC de unos\n"
    "200 a unos 2.000 contratos (objetivo 1,3 como mucho).\n"
    "\n"
    "  sin opciones        hace la base en una carpeta temporal y mide en ella\n"
    "  --base RUTA         mide en copias de una base hecha antes\n"
    "  --crear RUTA [N]    sólo hace la base, con N copias de la demo (500 por omisión)\n"
    "  --solo TEXTO        sólo las acciones cuyo nombre contiene TEXTO\n"
    "  --help              esta ayuda\n";

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUso, stdout);
        return 0;
    }
    QTemporaryDir tmp;
    qputenv("TARVO_HOME", QFile::encodeName(tmp.path()));
    fb::setupEmbedded();
    try {
        const auto opcion = [&](const char *Nombre) {
            const int i = args.indexOf(QLatin1String(Nombre));
            if (i < 0 || i + 1 >= args.size()) return QString();
            const QString v = args[i + 1];
            args.remove(i, 2);
            return v;
        };
        const QString crear = opcion("--crear");
        const QString base = opcion("--base");
        const QString solo = opcion("--solo");
        if (!crear.isEmpty()) {
            TEscala e;
            if (!args.isEmpty()) e.Copias = args.first().toInt();
            QElapsedTimer t;
            t.start();
            Tamano("base", tarvo::test::CrearBaseEscala(Kelvo(), tmp.path(), QFileInfo(crear).absoluteFilePath(), e));
            std::printf("hecha en %.0f s: %s\n", double(t.elapsed()) / 1000, qPrintable(crear));
            return 0;
        }
        QString ruta = base;
        if (ruta.isEmpty()) {
            ruta = tmp.path() + QStringLiteral("/escala/KELVO.FDB");
            QElapsedTimer t;
            t.start();
            Tamano("base", tarvo::test::CrearBaseEscala(Kelvo(), tmp.path(), ruta));
            std::printf("base hecha en %.0f s\n", double(t.elapsed()) / 1000);
        } else {
            Tamano("base", tarvo::test::TamanoBase(ruta));
        }
        int estado = Ventanas(ruta, tmp.path(), solo);
        if (solo.isEmpty() || QStringLiteral("coste del IPC por contrato").contains(solo, Qt::CaseInsensitive))
            Ipc(tmp.path());
        return estado;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_ventanas: %s\n", e.what());
        return 1;
    }
}
