/*
 * Holds the analysis program's database session and brings its schema up to date. After
 * AbrirBaseDeDatos has attached, ActualizarBD looks for a marker row in BDKL. Without it the whole
 * list of schema statements runs; with it only the load procedure is compared with the stored one
 * and renewed if it differs. One list of columns and domains feeds the fact table, the load table,
 * and the signature comparison and copying inside the procedure, so those stay in step. Statements
 * run one by one, each in its own transaction, and their errors gather in errores_ for a log file.
 * The work shares one connection and one default transaction, which must be released before the
 * detach.
 */
#include "analitica/ModuloSesion.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/savefile.h"
#include "plataforma/ui/dialogservice.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace analitica {

// The destructor sets this back to null, but only when it still points to the session being
// destroyed, so the end of one session does not clear the pointer to another.
TDatosSesion *DatosSesion = nullptr;

// Under read committed each statement sees what others have committed up to then, so a long-lived
// transaction does not go on showing old data. With recVersion a row that another user has changed
// but not committed is read in its last committed version, instead of being a conflict. Without
// wait, a real lock conflict fails at once rather than hanging the window.
fb::TransactionParams ParametrosLectura() {
    fb::TransactionParams p;
    p.isolation = fb::Isolation::ReadCommitted;
    p.recVersion = true;
    p.wait = false;
    return p;
}

// Concurrency is the engine's snapshot isolation: the transaction goes on seeing the data as it
// was when it started. Several queries over the facts therefore agree with one another even if a
// reload commits between them; under ParametrosLectura the second query could already see the new
// facts. The price is that newer facts need a new transaction.
fb::TransactionParams ParametrosLecturaHechos() {
    fb::TransactionParams p;
    p.isolation = fb::Isolation::Concurrency;
    p.wait = false;
    return p;
}

namespace {

// Both transactions of the session are set up here, so they behave alike. The endings configured
// are commits that retain the transaction, which means a path that must not keep its work has to
// roll back explicitly before it detaches, as CerrarSinConfirmar does.
void prepararTransaccion(fb::Transaction &t, fb::Database *db) {
    t.setDatabase(db);
    t.setParams(ParametrosLectura());
    t.setAllowAutoStart(true);
    t.setDefaultAction(fb::EndAction::CommitRetaining);
    t.setAutoStopAction(fb::EndAction::CommitRetaining);
}

// The engine's own words are for the log: the user reads them in Spanish.
QString textoError(std::exception_ptr e) { return ui::exceptionText(e); }

// The closing message of the upgrade: a plain message box with its icon and OK
// alone (the program's own message dialog, with its picture and a "Cancelar"
// that means nothing here, is for questions).
void Informar(const QString &texto, ui::DialogIcon icono) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Message;
    r.title = QCoreApplication::applicationName();
    r.text = texto;
    r.icon = icono;
    r.buttons = {ui::Answer::OK};
    r.present = &ui::DialogService::standardPresenter;
    ui::DialogService::instance().show(r);
}

// The progress window of the upgrade: a label and a busy bar, no border icons.
class TFormProgreso : public QDialog {
public:
    // The window flags leave a title bar without a close button, so the user is not offered a way
    // to dismiss the window while statements are running. It has no parent, since the upgrade may
    // come before there is a main window. The layout and both widgets belong to the dialog through
    // Qt's parent ownership and are freed with it.
    TFormProgreso() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setWindowTitle(QStringLiteral("  Estado del Progreso"));
        setObjectName(QStringLiteral("FormProgreso"));
        auto *capa = new QVBoxLayout(this);
        LabelMensaje = new QLabel(this);
        LabelMensaje->setObjectName(QStringLiteral("LabelMensaje"));
        LabelMensaje->setAlignment(Qt::AlignCenter);
        DistractBar1 = new QProgressBar(this);
        DistractBar1->setObjectName(QStringLiteral("DistractBar1"));
        DistractBar1->setTextVisible(false);
        capa->addWidget(LabelMensaje);
        capa->addWidget(DistractBar1);
        setFixedSize(360, 120);
    }
    // A range of 0 to 0 is how a QProgressBar is told that the length of the work is unknown: it
    // shows a moving bar instead of a percentage. Giving it a real range again, as Parar does,
    // ends that state.
    void Comenzar() { DistractBar1->setRange(0, 0); }
    void Parar() { DistractBar1->setRange(0, 1); }
    // Owned by the dialog, not by whoever uses the pointer. It is public because ActualizarBD
    // writes the text straight into it.
    QLabel *LabelMensaje;
    QProgressBar *DistractBar1;
};

// The load procedure. One pass over the due dates: they are summed per period,
// year and month (with the period's count and years), joined to the period's
// lines ranked by their number and to every lookup; each row is worked out from
// those sums, so nothing is read again per line. The period and the contract
// of each line come with it, read in the order of the periods: looked up
// again per row, in the order the join gives (by customer), they were a read
// of a page out of the cache on each row of a large firm. The month lines are
// written out by ProcedimientoCarga.
//
// The facts are worked out into the load table (a global temporary one: its
// pages are the attachment's own, never written to the database) and then
// set against those in the table: a fact that is still the same stays as it
// is, only the ones gone are deleted and only the new ones inserted. Deleting
// every fact and inserting it again wrote each page of the table twice with
// forced writes, and left every old version behind for the next reader to
// clean up (a quarter of a minute and more at a large firm). The marker row
// is locked first, so that a second reload at the same time fails at once
// instead of setting its facts against a half-done table.
const char *kProcedimientoCarga = R"SQL(CREATE OR ALTER PROCEDURE PR_CARGOLAP_CONTRATOS_CONCEPTOS (
  ANIODESDE SMALLINT,
  ANIOHASTA SMALLINT)
AS
DECLARE VARIABLE VANIOPERIODO SMALLINT;
DECLARE VARIABLE VANIOVTO SMALLINT;
DECLARE VARIABLE VFORMA INTEGER;
DECLARE VARIABLE VHORASTIPO INTEGER;
DECLARE VARIABLE VTOTAL DOUBLE PRECISION;
DECLARE VARIABLE VTOTALPORVTOS SMALLINT;
DECLARE VARIABLE VCANCELADO SMALLINT;
DECLARE VARIABLE VIDSERIE INTEGER;
DECLARE VARIABLE VIDEMPRESA INTEGER;
DECLARE VARIABLE VIMPORTELINEA DOUBLE PRECISION;
DECLARE VARIABLE VCANTIDAD DOUBLE PRECISION;
DECLARE VARIABLE VPAIS VARCHAR(25);
DECLARE VARIABLE VPROVINCIA VARCHAR(128);
DECLARE VARIABLE VCOMUNIDAD VARCHAR(128);
DECLARE VARIABLE VCODPOSTAL VARCHAR(10);
DECLARE VARIABLE VZONACOD VARCHAR(4);
DECLARE VARIABLE VZONANOM VARCHAR(35);
DECLARE VARIABLE VTIPOCOD VARCHAR(10);
DECLARE VARIABLE VTIPONOM VARCHAR(35);
DECLARE VARIABLE VCONTRATOCOD VARCHAR(10);
DECLARE VARIABLE VCONTRATONOM VARCHAR(128);
DECLARE VARIABLE VFORMATEXTO VARCHAR(25);
DECLARE VARIABLE VLINPRODCOD VARCHAR(10);
DECLARE VARIABLE VLINPRODNOM VARCHAR(35);
DECLARE VARIABLE VCANCELADOTEXTO VARCHAR(25);
DECLARE VARIABLE VRESPCOD VARCHAR(4);
DECLARE VARIABLE VRESPNOM VARCHAR(35);
DECLARE VARIABLE VAGENTECOD VARCHAR(4);
DECLARE VARIABLE VAGENTENOM VARCHAR(35);
DECLARE VARIABLE VFPAGOCOD VARCHAR(4);
DECLARE VARIABLE VFPAGONOM VARCHAR(35);
DECLARE VARIABLE VALMACENCOD VARCHAR(4);
DECLARE VARIABLE VALMACENNOM VARCHAR(35);
DECLARE VARIABLE VCONCEPTOCOD VARCHAR(18);
DECLARE VARIABLE VCONCEPTONOM VARCHAR(50);
DECLARE VARIABLE VACTCOD VARCHAR(4);
DECLARE VARIABLE VACTNOM VARCHAR(35);
DECLARE VARIABLE VFAMCOD VARCHAR(4);
DECLARE VARIABLE VFAMNOM VARCHAR(35);
DECLARE VARIABLE VGRUPOCOD VARCHAR(4);
DECLARE VARIABLE VGRUPONOM VARCHAR(35);
DECLARE VARIABLE VMARCACOD VARCHAR(4);
DECLARE VARIABLE VMARCANOM VARCHAR(35);
DECLARE VARIABLE VGAMACOD VARCHAR(4);
DECLARE VARIABLE VGAMANOM VARCHAR(35);
DECLARE VARIABLE VCLICOD VARCHAR(7);
DECLARE VARIABLE VCLINOM VARCHAR(50);
DECLARE VARIABLE VCLIRESPCOD VARCHAR(4);
DECLARE VARIABLE VCLIRESPNOM VARCHAR(35);
DECLARE VARIABLE VCLIAGENTECOD VARCHAR(4);
DECLARE VARIABLE VCLIAGENTENOM VARCHAR(35);
DECLARE VARIABLE VCLIGRUPOCOD VARCHAR(4);
DECLARE VARIABLE VCLIGRUPONOM VARCHAR(35);
DECLARE VARIABLE VCLISUBCOD VARCHAR(4);
DECLARE VARIABLE VCLISUBNOM VARCHAR(35);
DECLARE VARIABLE VCLITIPOCOD VARCHAR(4);
DECLARE VARIABLE VCLITIPONOM VARCHAR(35);
DECLARE VARIABLE VCTACLIENTE VARCHAR(12);
DECLARE VARIABLE VCTAREGIMEN VARCHAR(12);
DECLARE VARIABLE VCTAARTICULO VARCHAR(12);
DECLARE VARIABLE VCTAFAMILIA VARCHAR(12);
DECLARE VARIABLE VCTAACTIVIDAD VARCHAR(12);
DECLARE VARIABLE VCTAFAMILIAART VARCHAR(12);
DECLARE VARIABLE VCTAACTIVIDADART VARCHAR(12);
DECLARE VARIABLE VCTAEMPRESA VARCHAR(12);
DECLARE VARIABLE VCUENTA VARCHAR(12);
DECLARE VARIABLE VCODFACTURACION VARCHAR(18);
DECLARE VARIABLE VFAMFACTURA INTEGER;
DECLARE VARIABLE VACTFACTURA INTEGER;
DECLARE VARIABLE VORDEN INTEGER;
DECLARE VARIABLE VCONTADOR INTEGER;
DECLARE VARIABLE VN INTEGER;
DECLARE VARIABLE VY INTEGER;
DECLARE VARIABLE VTT DOUBLE PRECISION;
DECLARE VARIABLE VBASE DOUBLE PRECISION;
DECLARE VARIABLE VMESPRIMERO INTEGER;
DECLARE VARIABLE VSINTOTAL INTEGER;
DECLARE VARIABLE VBLOQUEO INTEGER;
DECLARE VARIABLE VFIRMA DOUBLE PRECISION;
DECLARE VARIABLE VPUESTO INTEGER;
DECLARE VARIABLE VORIGEN INTEGER;
DECLARE VARIABLE VCLAVE CHAR(8) CHARACTER SET OCTETS;
DECLARE VARIABLE VPENDIENTE CHAR(8) CHARACTER SET OCTETS;
DECLARE VARIABLE VFIRMAPENDIENTE DOUBLE PRECISION;
DECLARE VARIABLE VPUESTOPENDIENTE INTEGER;
DECLARE VARIABLE VORIGENPENDIENTE INTEGER;
$DECLARACIONESMESES$BEGIN
  /* Una recarga a la vez: la segunda falla aqui, sin esperar, hasta que la primera confirma. */
  FOR SELECT 1 FROM BDKL WHERE NAME = '$MARCA$' WITH LOCK INTO :VBLOQUEO DO VBLOQUEO = 1;
  DELETE FROM $CARGA$;
  DELETE FROM $PAREJAS$;

  FOR SELECT L.F_ANIO, D.ANIOVTO, L.F_FORMACONTRATO, L.F_HORAS_TIPOCONTRATO, L.F_TOTALALBARAN,
        L.F_TOTALPORVENCIMIENTOSN, COALESCE(L.F_CANCELACION_EN_PERIODO, 0), L.F_IDSERIE, T.EMPRESA,
        L.C_CODIGO, L.C_NOMBRE, T.CODIGO, T.NOMBRE,
        L.IMPORTELINEA, L.CANTIDAD, L.ORDEN,
        SUBSTRING(CL.PAIS FROM 1 FOR 25), CL.PROVINCIA, PR.COMUNIDAD, CL.CODIGOPOSTAL,
        CL.CODIGO, SUBSTRING(CL.NOMBRE FROM 1 FOR 50), CL.CTA_ESPECIFICA_VTAS_CUENTA, RI.CTA_ESPECIFICA_VTAS_CUENTA,
        Z.CODIGO, Z.NOMBRE, LP.CODIGO, LP.NOMBRE,
        AR.CODIGO, AR.NOMBRE, AV.CODIGO, AV.NOMBRE, FP.CODIGO, FP.NOMBRE, AL.CODIGO, AL.NOMBRE,
        A.CODIGO, A.NOMBRE, FA.CODIGO, FA.NOMBRE, AC.CODIGO, AC.NOMBRE, GF.CODIGO, GF.NOMBRE,
        MA.CODIGO, MA.NOMBRE, GA.CODIGO, GA.NOMBRE,
        CR.CODIGO, CR.NOMBRE, CA.CODIGO, CA.NOMBRE, GC.CODIGO, GC.NOMBRE, SG.CODIGO, SG.NOMBRE,
        TC.CODIGO, TC.NOMBRE,
        AF.CODIGO, AF.CUENTACONTABLE, AF.FAMILIA, FAF.ACTIVIDAD, FAF.CUENTAVENTAS, ACF.CUENTAVENTAS, E.CUENTAVENTAS,
        D.N, D.Y, IIF(D.ANIOVTO = D.PRIMERANIO, D.MESPRIMERO, 0),
        $COLUMNASMESES$
      FROM (SELECT V.IDCONTRATOSFICHA, EXTRACT(YEAR FROM V.FECHAVENCIMIENTO) AS ANIOVTO,
              $SUMASMESES$,
              EXTRACT(MONTH FROM MIN(V.FECHAVENCIMIENTO)) AS MESPRIMERO,
              SUM(COUNT(*)) OVER (PARTITION BY V.IDCONTRATOSFICHA) AS N,
              COUNT(EXTRACT(YEAR FROM V.FECHAVENCIMIENTO)) OVER (PARTITION BY V.IDCONTRATOSFICHA) AS Y,
              MIN(EXTRACT(YEAR FROM V.FECHAVENCIMIENTO)) OVER (PARTITION BY V.IDCONTRATOSFICHA) AS PRIMERANIO
            FROM CONTRATOSVENCIMIENTOS V
            INNER JOIN CONTRATOSFICHA FV ON (FV.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA)
            WHERE V.DEVUELTO = 0 AND FV.ANIO BETWEEN :ANIODESDE AND :ANIOHASTA
            GROUP BY V.IDCONTRATOSFICHA, EXTRACT(YEAR FROM V.FECHAVENCIMIENTO)) D
      INNER JOIN (SELECT LL.IDCONTRATOSFICHA, CC.IDCLIENTE, LL.IDARTICULO, LL.IMPORTELINEA, LL.CANTIDAD,
              FL.ANIO AS F_ANIO, FL.FORMACONTRATO AS F_FORMACONTRATO, FL.HORAS_TIPOCONTRATO AS F_HORAS_TIPOCONTRATO,
              FL.TOTALALBARAN AS F_TOTALALBARAN, FL.TOTALPORVENCIMIENTOSN AS F_TOTALPORVENCIMIENTOSN,
              FL.CANCELACION_EN_PERIODO AS F_CANCELACION_EN_PERIODO, FL.IDSERIE AS F_IDSERIE,
              FL.IDAGENTESVENTARESPONSABLECNT AS F_IDAGENTESVENTARESPONSABLECNT, FL.IDAGENTESVENTA AS F_IDAGENTESVENTA,
              FL.IDFORMAPAGO AS F_IDFORMAPAGO, FL.IDALMACENFICHA AS F_IDALMACENFICHA,
              FL.DETALLARALBARANSN AS F_DETALLARALBARANSN, FL.IDARTICULOPRINCIPAL AS F_IDARTICULOPRINCIPAL,
              CC.CODIGO AS C_CODIGO, CC.NOMBRE AS C_NOMBRE, CC.IDCONTRATOSTIPOS AS C_IDCONTRATOSTIPOS,
              CC.IDCONTRATOSLINEAPRODUCTO AS C_IDCONTRATOSLINEAPRODUCTO,
              COALESCE(LL.DETALLARENFACTURASN, 0) AS DETALLARENFACTURASN,
              ROW_NUMBER() OVER (PARTITION BY LL.IDCONTRATOSFICHA
                ORDER BY LL.NUMEROLINEA NULLS LAST, LL.IDCONTRATOSLINEASALBARAN) AS ORDEN
            FROM CONTRATOSLINEASALBARAN LL
            INNER JOIN CONTRATOSFICHA FL ON (FL.IDCONTRATOSFICHA = LL.IDCONTRATOSFICHA)
            INNER JOIN CONTRATOSCABECERA CC ON (CC.IDCONTRATOSCABECERA = FL.IDCONTRATOSCABECERA)
            WHERE FL.ANIO BETWEEN :ANIODESDE AND :ANIOHASTA) L ON (L.IDCONTRATOSFICHA = D.IDCONTRATOSFICHA)
      INNER JOIN CONTRATOSTIPOS T ON (T.IDCONTRATOSTIPOS = L.C_IDCONTRATOSTIPOS)
      INNER JOIN CLIENTES CL ON (CL.IDCLIENTES = L.IDCLIENTE)
      INNER JOIN ARTICULOS A ON (A.IDARTICULOS = L.IDARTICULO)
      /* La comunidad de cada cliente, buscada una vez por provincia (NULL aparte, pues no se une por
         igualdad); DISTINCT la deja en una tabla aparte que se une por hash, no una vez por fila. */
      INNER JOIN (SELECT DISTINCT CLX.IDCLIENTES, PV.COMUNIDAD FROM CLIENTES CLX
            INNER JOIN (SELECT P.CLAVE, F_BUSCARCOMUNIDAD(P.PROVINCIA) AS COMUNIDAD
              FROM (SELECT DISTINCT PROVINCIA, IIF(PROVINCIA IS NULL, 'N', 'V' || PROVINCIA) AS CLAVE FROM CLIENTES) P) PV
            ON (PV.CLAVE = IIF(CLX.PROVINCIA IS NULL, 'N', 'V' || CLX.PROVINCIA))) PR ON (PR.IDCLIENTES = L.IDCLIENTE)
      LEFT JOIN CONTRATOSLINEAPRODUCTO LP ON (LP.IDCONTRATOSLINEAPRODUCTO = L.C_IDCONTRATOSLINEAPRODUCTO)
      LEFT JOIN ZONAS Z ON (Z.IDZONAS = CL.ZONA)
      LEFT JOIN AGENTESVENTA AR ON (AR.IDAGENTESVENTA = L.F_IDAGENTESVENTARESPONSABLECNT)
      LEFT JOIN AGENTESVENTA AV ON (AV.IDAGENTESVENTA = L.F_IDAGENTESVENTA)
      LEFT JOIN FORMASPAGO FP ON (FP.IDFORMASPAGO = L.F_IDFORMAPAGO)
      LEFT JOIN ALMACENES AL ON (AL.IDALMACENES = L.F_IDALMACENFICHA)
      LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = A.FAMILIA)
      LEFT JOIN ACTIVIDADESARTICULOS AC ON (AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD)
      LEFT JOIN GRUPOSFAMILIAS GF ON (GF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA)
      LEFT JOIN MARCAS MA ON (MA.IDMARCAS = A.MARCA)
      LEFT JOIN GAMAS GA ON (GA.IDGAMAS = A.GAMA)
      LEFT JOIN AGENTESVENTA CR ON (CR.IDAGENTESVENTA = CL.AGENTE_RESPONSABLECTA)
      LEFT JOIN AGENTESVENTA CA ON (CA.IDAGENTESVENTA = CL.AGENTEVENTA)
      LEFT JOIN GRUPOSCLIENTES GC ON (GC.IDGRUPOSCLIENTES = CL.GRUPOCLIENTES)
      LEFT JOIN SUBGRUPOSCLIENTES SG ON (SG.IDSUBGRUPOSCLIENTES = CL.SUBGRUPOCLIENTES)
      LEFT JOIN TIPOSCLIENTES TC ON (TC.IDTIPOSCLIENTES = CL.TIPOCLIENTE)
      LEFT JOIN REGIMENESIVA RI ON (RI.IDREGIMENESIVA = CL.REGIMENIVA)
      /* Articulo de facturacion: el principal del periodo cuando el albaran no detalla la linea. */
      LEFT JOIN ARTICULOS AF ON (AF.IDARTICULOS = IIF(L.F_DETALLARALBARANSN = 0
        OR (L.F_DETALLARALBARANSN = 2 AND L.DETALLARENFACTURASN = 0), L.F_IDARTICULOPRINCIPAL, L.IDARTICULO))
      LEFT JOIN FAMILIASARTICULOS FAF ON (FAF.IDFAMILIASARTICULOS = AF.FAMILIA)
      LEFT JOIN ACTIVIDADESARTICULOS ACF ON (ACF.IDACTIVIDADESARTICULOS = FAF.ACTIVIDAD)
      LEFT JOIN EMPRESAS E ON (E.IDEMPRESAS = T.EMPRESA)
      INTO :VANIOPERIODO, :VANIOVTO, :VFORMA, :VHORASTIPO, :VTOTAL,
        :VTOTALPORVTOS, :VCANCELADO, :VIDSERIE, :VIDEMPRESA,
        :VCONTRATOCOD, :VCONTRATONOM, :VTIPOCOD, :VTIPONOM,
        :VIMPORTELINEA, :VCANTIDAD, :VORDEN,
        :VPAIS, :VPROVINCIA, :VCOMUNIDAD, :VCODPOSTAL,
        :VCLICOD, :VCLINOM, :VCTACLIENTE, :VCTAREGIMEN,
        :VZONACOD, :VZONANOM, :VLINPRODCOD, :VLINPRODNOM,
        :VRESPCOD, :VRESPNOM, :VAGENTECOD, :VAGENTENOM, :VFPAGOCOD, :VFPAGONOM, :VALMACENCOD, :VALMACENNOM,
        :VCONCEPTOCOD, :VCONCEPTONOM, :VFAMCOD, :VFAMNOM, :VACTCOD, :VACTNOM, :VGRUPOCOD, :VGRUPONOM,
        :VMARCACOD, :VMARCANOM, :VGAMACOD, :VGAMANOM,
        :VCLIRESPCOD, :VCLIRESPNOM, :VCLIAGENTECOD, :VCLIAGENTENOM, :VCLIGRUPOCOD, :VCLIGRUPONOM,
        :VCLISUBCOD, :VCLISUBNOM, :VCLITIPOCOD, :VCLITIPONOM,
        :VCODFACTURACION, :VCTAARTICULO, :VFAMFACTURA, :VACTFACTURA, :VCTAFAMILIAART, :VCTAACTIVIDADART, :VCTAEMPRESA,
        :VN, :VY, :VMESPRIMERO,
        $VARIABLESMESES$
  DO
  BEGIN
    /* Contador: 1 en la linea de menor numero de cada periodo, en cada año que da. */
    IF (VORDEN = 1) THEN VCONTADOR = 1;
    ELSE VCONTADOR = 0;

    VFORMATEXTO = '';
    IF (VFORMA = 0) THEN VFORMATEXTO = 'INTEGRAL';
    ELSE IF (VFORMA = 1) THEN
    BEGIN
      IF (VHORASTIPO = 0) THEN VFORMATEXTO = 'POR HORAS';
      ELSE VFORMATEXTO = 'POR BONOS/PUNTOS';
    END
    ELSE IF (VFORMA = 2) THEN VFORMATEXTO = 'POR CASOS';
    ELSE IF (VFORMA = 3) THEN VFORMATEXTO = 'COBERTURA';
    ELSE IF (VFORMA = 4) THEN VFORMATEXTO = 'MIXTO';

    IF (VCANCELADO = 0) THEN VCANCELADOTEXTO = 'NO CANCELADO';
    ELSE VCANCELADOTEXTO = 'SI CANCELADO';

    IF (COALESCE(VCTACLIENTE, '') <> '') THEN VCUENTA = VCTACLIENTE;
    ELSE IF (COALESCE(VCTAREGIMEN, '') <> '') THEN VCUENTA = VCTAREGIMEN;
    ELSE IF (COALESCE(VCTAARTICULO, '') <> '') THEN VCUENTA = VCTAARTICULO;
    ELSE
    BEGIN
      VCTAFAMILIA = NULL;
      VCTAACTIVIDAD = NULL;
      SELECT FIRST 1 CUENTAVENTAS FROM ACTIVIDADSERIE
        WHERE ACTIVIDAD = :VACTFACTURA AND SERIE = :VIDSERIE AND FAMILIA = :VFAMFACTURA
        INTO :VCTAFAMILIA;
      SELECT FIRST 1 CUENTAVENTAS FROM ACTIVIDADSERIE
        WHERE ACTIVIDAD = :VACTFACTURA AND SERIE = :VIDSERIE AND FAMILIA IS NULL
        INTO :VCTAACTIVIDAD;
      IF (COALESCE(VCTAFAMILIA, '') = '' AND COALESCE(VCTAACTIVIDAD, '') = '') THEN
      BEGIN
        VCTAFAMILIA = VCTAFAMILIAART;
        VCTAACTIVIDAD = VCTAACTIVIDADART;
      END
      IF (COALESCE(VCTAFAMILIA, '') = '' AND COALESCE(VCTAACTIVIDAD, '') = '') THEN
      BEGIN
        IF (COALESCE(VCTAEMPRESA, '') = '') THEN VCUENTA = '7000000000';
        ELSE VCUENTA = VCTAEMPRESA;
      END
      ELSE IF (COALESCE(VCTAFAMILIA, '') <> '') THEN VCUENTA = VCTAFAMILIA;
      ELSE VCUENTA = VCTAACTIVIDAD;
    END

    /* Cada vencimiento A del mes da a la linea base + base * (A - T / n) / (T / n), T el total
       del periodo (1 si es 0; el primer vencimiento de la linea aun resta 0 / n). */
    IF (VN = 0 OR VTOTALPORVTOS = 1) THEN VN = 1;
    VTT = COALESCE(VTOTAL, 0);
    VSINTOTAL = 0;
    IF (VTT = 0) THEN
    BEGIN
      VTT = 1;
      VSINTOTAL = 1;
    END
    VBASE = COALESCE(VIMPORTELINEA, 0) / VN;
$CALCULOMESES$
    INSERT INTO $CARGA$ (
      TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, GEOGRAFIA_PAIS, GEOGRAFIA_COMUNIDAD, GEOGRAFIA_PROVINCIA,
      GEOGRAFIA_CODPOSTAL, GEOGRAFIA_ZONA_COD, GEOGRAFIA_ZONA_NOM, CONTRATO_TIPO_COD, CONTRATO_TIPO_NOM,
      CONTRATO_CODIGO, CONTRATO_NOMBRE, CONTRATO_FORMA, CONTRATO_LINPRODUCTO_COD, CONTRATO_LINPRODUCTO_NOM,
      CONTRATO_CANCELADO, CONTRATO_CANCELADO_TEXTO, CONTRATO_RESPONSABLE_COD, CONTRATO_RESPONSABLE_NOM,
      CONTRATO_AGENTEVENTA_COD, CONTRATO_AGENTEVENTA_NOM, CONTRATO_FORMAPAGO_COD, CONTRATO_FORMAPAGO_NOM,
      CONTRATO_ALMACEN_COD, CONTRATO_ALMACEN_NOM, CONTRATO_IDEMPRESA, CONCEPTO_CODIGO, CONCEPTO_NOMBRE,
      CONCEPTO_ACTIVIDAD_COD, CONCEPTO_ACTIVIDAD_NOM, CONCEPTO_FAMILIA_COD, CONCEPTO_FAMILIA_NOM,
      CONCEPTO_GRUPO_COD, CONCEPTO_GRUPO_NOM, CONCEPTO_MARCA_COD, CONCEPTO_MARCA_NOM, CONCEPTO_GAMA_COD,
      CONCEPTO_GAMA_NOM, CLIENTE_CODIGO, CLIENTE_NOMBRE, CLIENTE_RESPONSABLE_COD, CLIENTE_RESPONSABLE_NOM,
      CLIENTE_AGENTEVENTA_COD, CLIENTE_AGENTEVENTA_NOM, CLIENTE_GRUPO_COD, CLIENTE_GRUPO_NOM,
      CLIENTE_SUBGRUPO_COD, CLIENTE_SUBGRUPO_NOM, CLIENTE_TIPO_COD, CLIENTE_TIPO_NOM,
      CONTABLE_CODFACTURACION, CONTABLE_CUENTAMAYOR3, CONTABLE_CUENTAMAYOR5, CONTABLE_CUENTA,
      HECHO_IMPCONCEPTO, HECHO_NUMLICENCIAS,
      HECHO_MES01, HECHO_MES02, HECHO_MES03, HECHO_MES04, HECHO_MES05, HECHO_MES06,
      HECHO_MES07, HECHO_MES08, HECHO_MES09, HECHO_MES10, HECHO_MES11, HECHO_MES12,
      HECHO_SEMESTRE1, HECHO_SEMESTRE2,
      HECHO_TRIMESTRE1, HECHO_TRIMESTRE2, HECHO_TRIMESTRE3, HECHO_TRIMESTRE4, HECHO_CONTADOR)
    VALUES (
      :VANIOPERIODO, :VANIOVTO, :VPAIS, :VCOMUNIDAD, SUBSTRING(:VPROVINCIA FROM 1 FOR 25),
      :VCODPOSTAL, :VZONACOD, :VZONANOM, :VTIPOCOD, :VTIPONOM,
      :VCONTRATOCOD, :VCONTRATONOM, :VFORMATEXTO, :VLINPRODCOD, :VLINPRODNOM,
      :VCANCELADO, :VCANCELADOTEXTO, :VRESPCOD, :VRESPNOM,
      :VAGENTECOD, :VAGENTENOM, :VFPAGOCOD, :VFPAGONOM,
      :VALMACENCOD, :VALMACENNOM, :VIDEMPRESA, :VCONCEPTOCOD, :VCONCEPTONOM,
      :VACTCOD, :VACTNOM, :VFAMCOD, :VFAMNOM,
      :VGRUPOCOD, :VGRUPONOM, :VMARCACOD, :VMARCANOM, :VGAMACOD,
      :VGAMANOM, :VCLICOD, :VCLINOM, :VCLIRESPCOD, :VCLIRESPNOM,
      :VCLIAGENTECOD, :VCLIAGENTENOM, :VCLIGRUPOCOD, :VCLIGRUPONOM,
      :VCLISUBCOD, :VCLISUBNOM, :VCLITIPOCOD, :VCLITIPONOM,
      :VCODFACTURACION, SUBSTRING(:VCUENTA FROM 1 FOR 3), SUBSTRING(:VCUENTA FROM 1 FOR 5), :VCUENTA,
      :M1 + :M2 + :M3 + :M4 + :M5 + :M6 + :M7 + :M8 + :M9 + :M10 + :M11 + :M12,
      COALESCE(:VCANTIDAD, 0) / :VY,
      :M1, :M2, :M3, :M4, :M5, :M6, :M7, :M8, :M9, :M10, :M11, :M12,
      :M1 + :M2 + :M3 + :M4 + :M5 + :M6, :M7 + :M8 + :M9 + :M10 + :M11 + :M12,
      :M1 + :M2 + :M3, :M4 + :M5 + :M6, :M7 + :M8 + :M9, :M10 + :M11 + :M12, :VCONTADOR);
  END

  /* Los hechos de la tabla y los nuevos, juntos y en orden de su firma y de su puesto entre los de la
     misma firma: un hecho de la tabla seguido del nuevo del mismo puesto son una pareja; el de la tabla
     sin pareja se borra y el nuevo sin pareja entra. Las parejas se cotejan despues columna a columna en
     el orden de la tabla (el de la carga anterior, que es tambien el de los nuevos): leidas en orden de
     firma serian una pagina al azar por hecho. Sin hechos en esos años, los nuevos entran de una vez. */
  IF (NOT EXISTS(SELECT 1 FROM OLAP_CONTRATOS_CONCEPTOS
                 WHERE TIEMPO_PERIODO_ANIO BETWEEN :ANIODESDE AND :ANIOHASTA)) THEN
    INSERT INTO OLAP_CONTRATOS_CONCEPTOS ($COLUMNAS$)
      SELECT $COLUMNAS$ FROM $CARGA$;
  ELSE
  BEGIN
    VPENDIENTE = NULL;
    FOR SELECT X.FIRMA, X.PUESTO, X.ORIGEN, X.CLAVE FROM (
          SELECT H.FIRMA, ROW_NUMBER() OVER (PARTITION BY H.FIRMA ORDER BY H.CLAVE) AS PUESTO, 0 AS ORIGEN, H.CLAVE
          FROM (SELECT RDB$DB_KEY AS CLAVE, $FIRMA$ AS FIRMA FROM OLAP_CONTRATOS_CONCEPTOS
                WHERE TIEMPO_PERIODO_ANIO BETWEEN :ANIODESDE AND :ANIOHASTA) H
          UNION ALL
          SELECT N.FIRMA, ROW_NUMBER() OVER (PARTITION BY N.FIRMA ORDER BY N.CLAVE), 1, N.CLAVE
          FROM (SELECT RDB$DB_KEY AS CLAVE, $FIRMA$ AS FIRMA FROM $CARGA$) N) X
        ORDER BY X.FIRMA, X.PUESTO, X.ORIGEN
        INTO :VFIRMA, :VPUESTO, :VORIGEN, :VCLAVE
    DO
    BEGIN
      IF (VPENDIENTE IS NOT NULL AND VORIGENPENDIENTE = 0 AND VORIGEN = 1 AND VFIRMA = VFIRMAPENDIENTE
          AND VPUESTO = VPUESTOPENDIENTE) THEN
      BEGIN
        INSERT INTO $PAREJAS$ (VIEJA, NUEVA) VALUES (:VPENDIENTE, :VCLAVE);
        VPENDIENTE = NULL;
      END
      ELSE
      BEGIN
        IF (VPENDIENTE IS NOT NULL) THEN
        BEGIN
          IF (VORIGENPENDIENTE = 0) THEN DELETE FROM OLAP_CONTRATOS_CONCEPTOS WHERE RDB$DB_KEY = :VPENDIENTE;
          ELSE INSERT INTO OLAP_CONTRATOS_CONCEPTOS ($COLUMNAS$)
            SELECT $COLUMNAS$ FROM $CARGA$ WHERE RDB$DB_KEY = :VPENDIENTE;
        END
        VPENDIENTE = VCLAVE;
        VFIRMAPENDIENTE = VFIRMA;
        VPUESTOPENDIENTE = VPUESTO;
        VORIGENPENDIENTE = VORIGEN;
      END
    END
    IF (VPENDIENTE IS NOT NULL) THEN
    BEGIN
      IF (VORIGENPENDIENTE = 0) THEN DELETE FROM OLAP_CONTRATOS_CONCEPTOS WHERE RDB$DB_KEY = :VPENDIENTE;
      ELSE INSERT INTO OLAP_CONTRATOS_CONCEPTOS ($COLUMNAS$)
        SELECT $COLUMNAS$ FROM $CARGA$ WHERE RDB$DB_KEY = :VPENDIENTE;
    END
    FOR SELECT VIEJA, NUEVA FROM $PAREJAS$ ORDER BY VIEJA INTO :VPENDIENTE, :VCLAVE DO
      IF (NOT EXISTS(SELECT 1 FROM OLAP_CONTRATOS_CONCEPTOS O, $CARGA$ N
                     WHERE O.RDB$DB_KEY = :VPENDIENTE AND N.RDB$DB_KEY = :VCLAVE
                       AND $IGUALES$)) THEN
      BEGIN
        DELETE FROM OLAP_CONTRATOS_CONCEPTOS WHERE RDB$DB_KEY = :VPENDIENTE;
        INSERT INTO OLAP_CONTRATOS_CONCEPTOS ($COLUMNAS$)
          SELECT $COLUMNAS$ FROM $CARGA$ WHERE RDB$DB_KEY = :VCLAVE;
      END
  END
END)SQL";

// A fact row's signature: a hash of the columns that tell one fact from
// another (its years, company, contract, customer, concept, account and
// amounts). It only brings the candidates together; whether two rows are the
// same is told by every column.
QString FirmaHechos() {
    // Builds one SQL expression as text. The parts are joined with '|' so that neighbouring values
    // cannot run together: 12 and 3 give 12|3, while 1 and 23 give 1|23. Each NULL becomes '~',
    // because in SQL one NULL would turn the whole concatenation, and so the hash, into NULL; the
    // procedure's test of equal signatures would then fail and an unchanged fact would be deleted
    // and inserted again.
    QStringList partes;
    // Twelve characters hold a 32-bit integer with its sign: the longest, -2147483648, takes
    // eleven.
    for (const char *c : {"TIEMPO_PERIODO_ANIO", "TIEMPO_VTO_ANIO", "CONTRATO_IDEMPRESA", "HECHO_CONTADOR"})
        partes << QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(12)), '~')").arg(QLatin1String(c));
    // Amounts are compared here as text. That works because both tables declare these columns with
    // the same domains: a value has already been stored in the same type on both sides before the
    // cast, so equal amounts give equal text.
    for (const char *c : {"HECHO_IMPCONCEPTO", "HECHO_NUMLICENCIAS"})
        partes << QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(32)), '~')").arg(QLatin1String(c));
    // These are text already and need no cast, only the substitute for NULL.
    for (const char *c : {"CONTRATO_CODIGO", "CLIENTE_CODIGO", "CONCEPTO_CODIGO", "CONTABLE_CUENTA"})
        partes << QStringLiteral("COALESCE(%1, '~')").arg(QLatin1String(c));
    // The column names carry no table alias, because the expression is placed in two inner
    // selects, one over the fact table and one over the load table, each reading a single table.
    // Two different facts with the same hash do no harm: they may be paired, but the column by
    // column comparison then finds the difference and replaces the old one.
    return QStringLiteral("HASH(") + partes.join(QStringLiteral(" || '|' || ")) + QLatin1Char(')');
}

// Every column of the fact row O the same as that of N, NULL as NULL.
QString HechosIguales() {
    // With a plain equals sign, two NULLs would not count as equal, and a fact without, say, a
    // zone would be deleted and inserted again at each reload. The aliases O and N are the ones
    // the procedure's last loop gives to the fact table and the load table; renaming them there
    // means renaming them here.
    QStringList partes;
    for (const auto &c : ColumnasTablaHechos()) partes << QStringLiteral("O.%1 IS NOT DISTINCT FROM N.%1").arg(c.first);
    return partes.join(QStringLiteral("\n        AND "));
}

// The same text serves as the target list of an INSERT and as the list of the SELECT that feeds
// it, so values and columns match by position whatever the order. The procedure's first INSERT,
// into the load table, names its columns by hand instead: a column added to ColumnasTablaHechos
// must be added there too, or it stays NULL in the facts.
QString NombresColumnasHechos() {
    QStringList nombres;
    for (const auto &c : ColumnasTablaHechos()) nombres << c.first;
    return nombres.join(QStringLiteral(", "));
}

// The procedure's text with its twelve month columns, variables and sums.
QString ProcedimientoCarga() {
    // Each list collects one piece of text per month, and the pieces then take the place of the
    // marks between dollar signs in the procedure's text. Cn is the number of due dates in month
    // n, Sn the sum of their amounts and Mn the part of the line's amount that falls in that
    // month.
    QStringList declaraciones, columnas, sumas, variables, calculos;
    for (int m = 1; m <= 12; ++m) {
        // The first letter chooses the type: the count C is an integer, while the sum S and the
        // result M are double precision. For month 3 this declares C3, S3 and M3.
        for (const char *v : {"C", "S", "M"})
            declaraciones << QStringLiteral("DECLARE VARIABLE %1%2 %3;\n")
                                 .arg(QLatin1String(v))
                                 .arg(m)
                                 .arg(*v == 'C' ? QStringLiteral("INTEGER") : QStringLiteral("DOUBLE PRECISION"));
        // The engine matches a SELECT with its INTO by position, not by name. This list and the
        // one of variables below must therefore keep the same order, count before sum, month by
        // month: D.C1, D.S1, D.C2 against :C1, :S1, :C2.
        columnas << QStringLiteral("D.C%1, D.S%1").arg(m);
        variables << QStringLiteral(":C%1, :S%1").arg(m);
        // One grouped pass yields all the months, since each sum lets through only the rows of its
        // own month. A due date without an amount still counts in C and adds 0 to S. A row whose
        // date is NULL falls in no month, because the comparison with the month number is not
        // true.
        sumas << QStringLiteral(
                     "SUM(IIF(EXTRACT(MONTH FROM V.FECHAVENCIMIENTO) = %1, 1, 0)) AS C%1, "
                     "SUM(IIF(EXTRACT(MONTH FROM V.FECHAVENCIMIENTO) = %1, COALESCE(V.IMPORTE, 0), 0)) AS S%1")
                     .arg(m);
        // For a non-zero total this comes to the line's amount times the month's share of the
        // period total. With a line of 300, a total of 1200 and 12 due dates, VBASE is 25 and an
        // even due date is 100; one of 150 gives 25 + 25 * (150 - 100) / 100 = 37.5, which is 300
        // * 150 / 1200. With a total of 0 and due amounts of 0, VTT is 1: the first month keeps 25
        // and another month with one due date gives 25 - 25 = 0.
        calculos << QStringLiteral(
                        "    M%1 = C%1 * VBASE + VBASE * (S%1 - (C%1 * VTT - IIF(VSINTOTAL = 1 AND VMESPRIMERO = %1, "
                        "VTT, 0)) / VN) / (VTT / VN);")
                        .arg(m);
    }
    // The text is read as UTF-8 because its SQL comments contain letters such as ñ. The marks are
    // replaced one after another, so an inserted text must not contain a later mark. Each mark is
    // closed by a dollar sign on both sides, which keeps $COLUMNAS$ from matching the beginning of
    // $COLUMNASMESES$.
    return QString::fromUtf8(kProcedimientoCarga)
        .replace(QStringLiteral("$DECLARACIONESMESES$"), declaraciones.join(QString()))
        .replace(QStringLiteral("$COLUMNASMESES$"), columnas.join(QStringLiteral(", ")))
        .replace(QStringLiteral("$SUMASMESES$"), sumas.join(QStringLiteral(",\n              ")))
        .replace(QStringLiteral("$VARIABLESMESES$"), variables.join(QStringLiteral(", ")))
        .replace(QStringLiteral("$CALCULOMESES$"), calculos.join(QLatin1Char('\n')))
        .replace(QStringLiteral("$MARCA$"), QLatin1String(kMarcaEsquemaAnalitica))
        .replace(QStringLiteral("$CARGA$"), QLatin1String(kTablaCargaHechos))
        .replace(QStringLiteral("$PAREJAS$"), QLatin1String(kTablaParejasHechos))
        .replace(QStringLiteral("$FIRMA$"), FirmaHechos())
        .replace(QStringLiteral("$IGUALES$"), HechosIguales())
        .replace(QStringLiteral("$COLUMNAS$"), NombresColumnasHechos());
}

}  // namespace

// The pairs of column name and domain from which the rest of this code derives its column lists.
// The list is built on the first call, once even if several threads ask together, and the
// reference returned stays valid until the program ends. The order here is the order of the
// columns in both tables.
const std::vector<std::pair<QString, QString>> &ColumnasTablaHechos() {
    static const std::vector<std::pair<QString, QString>> columnas = [] {
        std::vector<std::pair<QString, QString>> c;
        auto add = [&c](const char *n, const char *d) { c.emplace_back(QLatin1String(n), QLatin1String(d)); };
        // The second text is a domain of the database, not a basic type. None of the upgrade's
        // statements creates these domains, so creating the tables needs a database that already
        // has them.
        add("TIEMPO_PERIODO_ANIO", "TQVANIO");
        add("TIEMPO_VTO_ANIO", "TQVANIO");
        add("GEOGRAFIA_PAIS", "TQVPAIS");
        add("GEOGRAFIA_COMUNIDAD", "TQVDIRECCIONELECTRONICA");
        add("GEOGRAFIA_PROVINCIA", "TQVPROVINCIA");
        add("GEOGRAFIA_CODPOSTAL", "TQVCODIGOPOSTAL");
        add("GEOGRAFIA_ZONA_COD", "TQVCODIGO4");
        add("GEOGRAFIA_ZONA_NOM", "TQVNOMBRE");
        add("CONTRATO_TIPO_COD", "TQVCODIGOCUENTA");
        add("CONTRATO_TIPO_NOM", "TQVNOMBRE");
        add("CONTRATO_CODIGO", "TQVCODIGOCUENTA");
        add("CONTRATO_NOMBRE", "TQVDIRECCIONCORTA");
        add("CONTRATO_FORMA", "TQVPROVINCIA");
        add("CONTRATO_LINPRODUCTO_COD", "TQVCODIGOPOSTAL");
        add("CONTRATO_LINPRODUCTO_NOM", "TQVNOMBRE");
        add("CONTRATO_CANCELADO", "TQVLOGICO");
        add("CONTRATO_CANCELADO_TEXTO", "TQVREFERENCIA");
        // Each name gives two columns, code and then name: CONTRATO_RESPONSABLE becomes
        // CONTRATO_RESPONSABLE_COD and CONTRATO_RESPONSABLE_NOM. The results must match the names
        // written out in the procedure's INSERT into the load table.
        for (const char *p :
             {"CONTRATO_RESPONSABLE", "CONTRATO_AGENTEVENTA", "CONTRATO_FORMAPAGO", "CONTRATO_ALMACEN"}) {
            c.emplace_back(QLatin1String(p) + QStringLiteral("_COD"), QStringLiteral("TQVCODIGO4"));
            c.emplace_back(QLatin1String(p) + QStringLiteral("_NOM"), QStringLiteral("TQVNOMBRE"));
        }
        add("CONTRATO_IDEMPRESA", "TQVID");
        add("CONCEPTO_CODIGO", "TQVCODIGOARTICULO");
        add("CONCEPTO_NOMBRE", "TQVNOMBREARTICULO");
        for (const char *p : {"ACTIVIDAD", "FAMILIA", "GRUPO", "MARCA", "GAMA"}) {
            c.emplace_back(QStringLiteral("CONCEPTO_") + QLatin1String(p) + QStringLiteral("_COD"),
                           QStringLiteral("TQVCODIGO4"));
            c.emplace_back(QStringLiteral("CONCEPTO_") + QLatin1String(p) + QStringLiteral("_NOM"),
                           QStringLiteral("TQVNOMBRE"));
        }
        add("CLIENTE_CODIGO", "TQVCODIGOCLIENTEPROVEEDOR");
        add("CLIENTE_NOMBRE", "TQVNOMBRECLIENTE");
        // The same pairing for the customer. These come from the customer's own record, so
        // CLIENTE_AGENTEVENTA may differ from CONTRATO_AGENTEVENTA, which the procedure takes from
        // the contract's period.
        for (const char *p : {"RESPONSABLE", "AGENTEVENTA", "GRUPO", "SUBGRUPO", "TIPO"}) {
            c.emplace_back(QStringLiteral("CLIENTE_") + QLatin1String(p) + QStringLiteral("_COD"),
                           QStringLiteral("TQVCODIGO4"));
            c.emplace_back(QStringLiteral("CLIENTE_") + QLatin1String(p) + QStringLiteral("_NOM"),
                           QStringLiteral("TQVNOMBRE"));
        }
        add("CONTABLE_CODFACTURACION", "TQVCODIGOARTICULO");
        // This column and the next hold the first three and the first five characters of the
        // account: for the fallback account 7000000000 they are 700 and 70000. They are stored so
        // that the facts can be grouped by them without cutting the account in each query.
        add("CONTABLE_CUENTAMAYOR3", "TQVCODIGOPAIS3");
        add("CONTABLE_CUENTAMAYOR5", "TQVCODIGO5");
        add("CONTABLE_CUENTA", "TQVNIF");
        add("HECHO_IMPCONCEPTO", "TQVIMPORTE");
        add("HECHO_NUMLICENCIAS", "TQVCANTIDAD");
        // The number is padded to two digits, HECHO_MES01 to HECHO_MES12, as the procedure writes
        // them. The half-years and quarters below have no padding, and there too the spelling must
        // agree with the procedure.
        for (int m = 1; m <= 12; ++m)
            c.emplace_back(QStringLiteral("HECHO_MES%1").arg(m, 2, 10, QLatin1Char('0')), QStringLiteral("TQVIMPORTE"));
        // Half-years and quarters are stored sums of the months: HECHO_SEMESTRE1 is months 1 to 6
        // and HECHO_TRIMESTRE2 months 4 to 6. They belong to the year of the due date, not to that
        // of the period.
        for (int s = 1; s <= 2; ++s)
            c.emplace_back(QStringLiteral("HECHO_SEMESTRE%1").arg(s), QStringLiteral("TQVIMPORTE"));
        for (int t = 1; t <= 4; ++t)
            c.emplace_back(QStringLiteral("HECHO_TRIMESTRE%1").arg(t), QStringLiteral("TQVIMPORTE"));
        // The procedure puts 1 on the first line of a period and 0 on its other lines, so adding
        // up this column counts periods instead of lines. A period with due dates in two years has
        // a 1 in each of them.
        add("HECHO_CONTADOR", "TQVNUMERO");
        return c;
    }();
    return columnas;
}

namespace {

// The separator is the caller's choice because the text ends up in two places: on separate lines
// in the CREATE TABLE of the facts, and on one line inside a quoted literal in
// SentenciaTablaCarga. For the second use neither names nor domains may contain a single quote.
QString ColumnasConDominio(const QString &Separador) {
    QStringList columnas;
    for (const auto &[nombre, dominio] : ColumnasTablaHechos()) columnas << nombre + QLatin1Char(' ') + dominio;
    return columnas.join(Separador);
}

// The load table, with the fact table's columns, and the table of the pairs
// of facts to compare, each when the base lacks it: the statement runs again
// harmlessly on a base that has them, as when the load procedure is brought up
// to date on a base of an earlier build.
QString SentenciaTablaCarga() {
    // The catalogue stores unquoted identifiers in capitals, and the test on RDB$RELATIONS
    // compares text exactly. Both names must therefore be written in capitals, or an existing
    // table would not be recognised and the block would try to create it again.
    const QString carga = QLatin1String(kTablaCargaHechos), parejas = QLatin1String(kTablaParejasHechos);
    // The procedural language does not accept CREATE TABLE directly, hence EXECUTE STATEMENT
    // inside the block. The rows of these tables vanish at the commit and each transaction sees
    // its own, so two users do not mix their loads. The procedure still empties both tables at its
    // start, for a second reload within the same transaction.
    const QString crear = QStringLiteral(
        "  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1')) THEN\n  BEGIN\n"
        "    EXECUTE STATEMENT 'CREATE GLOBAL TEMPORARY TABLE %1 (%2) ON COMMIT DELETE ROWS';\n"
        "    EXECUTE STATEMENT 'GRANT ALL ON %1 TO PUBLIC';\n"
        "  END\n");
    // The pairs table keeps two record keys, the RDB$DB_KEY of the old fact and that of the new
    // one. They are binary values, so the columns use OCTETS to keep the bytes from being treated
    // as characters. Such keys are to be relied on only within the transaction that read them,
    // which suits a table that loses its rows at the commit.
    return QStringLiteral("EXECUTE BLOCK AS\nBEGIN\n") + crear.arg(carga, ColumnasConDominio(QStringLiteral(", "))) +
           crear.arg(parejas,
                     QStringLiteral("VIEJA CHAR(8) CHARACTER SET OCTETS, NUEVA CHAR(8) CHARACTER SET OCTETS")) +
           QStringLiteral("END");
}

// Lets users other than the one who ran the upgrade call the reload. RenovarProcedimientoCarga
// runs it again after replacing the procedure; granting the same right twice changes nothing.
const char *kPermisoProcedimiento = "GRANT EXECUTE ON PROCEDURE PR_CARGOLAP_CONTRATOS_CONCEPTOS TO PUBLIC;";

}  // namespace

// Gives the statements in the order they must run. The procedure names the fact table, the load
// table and the pairs table, so it compiles only after all of them exist, and each grant follows
// the object it is for. EjecutarSentenciaActualizacion commits after each one, which makes it
// visible to the next.
QStringList SentenciasEsquemaAnalitica() {
    const QString tabla = QStringLiteral("CREATE TABLE OLAP_CONTRATOS_CONCEPTOS (\n  ") +
                          ColumnasConDominio(QStringLiteral(",\n  ")) + QStringLiteral(");");
    // The last statement writes the marker row in BDKL. That row has two uses:
    // NecesitaActualizacion looks for it to decide whether this list must run, and the procedure
    // locks it so that two reloads cannot run at once. Both depend on the same name,
    // kMarcaEsquemaAnalitica.
    return {tabla,
            QStringLiteral("GRANT ALL ON OLAP_CONTRATOS_CONCEPTOS TO PUBLIC;"),
            SentenciaTablaCarga(),
            ProcedimientoCarga(),
            QLatin1String(kPermisoProcedimiento),
            QStringLiteral("INSERT INTO BDKL (VERSION, NAME, LASTUPDATE) VALUES (%1, '%2', 'NOW');")
                .arg(kVersionEsquemaAnalitica)
                .arg(QLatin1String(kMarcaEsquemaAnalitica))};
}

// Only wires the objects together; nothing is attached until AbrirBaseDeDatos. The members are
// tied to each other by address, so the session has to stay where it was built for as long as it
// is used.
TDatosSesion::TDatosSesion() {
    prepararTransaccion(IBTransaction, &BaseDeDatos);
    prepararTransaccion(IBTransaction1, &BaseDeDatosCodigosPostales);
    // Registers IBTransaction as the default for this database, which the data module's datasets
    // rely on. The registration holds the address of a member, so the destructor has to withdraw
    // it.
    db::setDefaultTransaction(&BaseDeDatos, &IBTransaction);
    IBSQLActualizarBD.setDatabase(&BaseDeDatos);
    IBSQLActualizarBD.setTransaction(&IBTransaction);
    for (TqvIBQuery *q : {&qConsultaActualizacionBD, &qConsulta}) {
        q->setDatabase(&BaseDeDatos);
        q->setTransaction(&IBTransaction);
    }
    qConsultaActualizacionBD.setName(QStringLiteral("qConsultaActualizacionBD"));
    // COALESCE turns a NULL OBJID into 0, which NecesitaActualizacion treats the same as having no
    // row. The comparison is a LIKE, so a % or an underscore in the name passed works as a
    // wildcard.
    qConsultaActualizacionBD.sql().setLines({QStringLiteral("SELECT COALESCE(OBJID, 0) as OBJID"),
                                             QStringLiteral("FROM BDKL"),
                                             QStringLiteral("WHERE (NAME LIKE :NombreVersion)")});
    qConsultaActualizacionBD.addField(QStringLiteral("OBJID"), db::FieldType::Integer);
    qConsulta.setName(QStringLiteral("qConsulta"));
    Modo = 0;
    // A forced end (a failed script step, a signal) leaves nothing committed.
    idLimpieza_ = RegistrarLimpiezaTerminacion([this] { CerrarSinConfirmar(); });
}

// The way out when the program is ended by force. The order matters: first the rollbacks, so that
// the detach finds no pending work, then the statements, whose handles belong to the attachment,
// and last the connections. Each step catches its own exceptions, because a failure in one must
// not keep the following ones from running. The checks for an active transaction and a live
// connection make it usable before anything was opened, or a second time.
void TDatosSesion::CerrarSinConfirmar() {
    for (fb::Transaction *t : {&IBTransaction, &IBTransaction1}) {
        try {
            if (t->isActive()) t->rollback();
        } catch (...) {
            // Ending without a commit: what a failed rollback leaves goes with the detach.
        }
    }
    try {
        qConsultaActualizacionBD.close();
        qConsulta.close();
        qConsultaActualizacionBD.unprepare();
        qConsulta.unprepare();
        IBSQLActualizarBD.unprepare();
    } catch (...) {
        // Only statements freed before the detach; they hold nothing to keep.
    }
    // Both databases are handled separately, so failing to leave the first does not leave the
    // second attached.
    for (fb::Database *d : {&BaseDeDatos, &BaseDeDatosCodigosPostales}) {
        try {
            if (d->isConnected()) d->detach();
        } catch (...) {
            // Ending: the detach rolls back what was not committed, and nothing is left to report to.
        }
    }
}

// The normal end, unlike CerrarSinConfirmar: here the open transaction is committed, not rolled
// back. An exception leaving a destructor would end the program, so the steps that talk to the
// database are each enclosed in their own try.
TDatosSesion::~TDatosSesion() {
    // Must come first: the registered function captured this object, and a forced end during or
    // after the destruction would otherwise call it on a session that is already going away.
    QuitarLimpiezaTerminacion(idLimpieza_);
    try {
        // Closing ends the cursors and unpreparing frees the statements in the server. Both need
        // the connection, so they go before the commit and the detach.
        qConsultaActualizacionBD.close();
        qConsulta.close();
        qConsultaActualizacionBD.unprepare();
        qConsulta.unprepare();
        IBSQLActualizarBD.unprepare();
    } catch (...) {
        // Only statements freed before the detach; they hold nothing to keep.
    }
    try {
        if (IBTransaction.isActive() && BaseDeDatos.isConnected()) IBTransaction.commit();
    } catch (...) {
        // Every save of this program (its saved views) is committed when it is made:
        // what ends here is reading, and its commit failing loses nothing.
    }
    try {
        if (BaseDeDatos.isConnected()) BaseDeDatos.detach();
    } catch (...) {
        // Ending: the detach rolls back what was not committed, and nothing is left to report to.
    }
    // The default transaction registered by the constructor is a member that is about to be
    // destroyed; left registered, a later dataset on this database could be handed its address.
    db::setDefaultTransaction(&BaseDeDatos, nullptr);
    if (DatosSesion == this) DatosSesion = nullptr;
}

// Answers whether the database is open and lets no exception out: any failure becomes false, with
// a message only when AvisarSN asks for it. It may be called again to move to another database, in
// which case the present connection is released first.
bool TDatosSesion::AbrirBaseDeDatos(const QString &RutaBaseDatos, const QString &Usuario, bool AvisarSN,
                                    const QString &Clave) {
    try {
        if (BaseDeDatos.isConnected()) {
            // Statements prepared on the old connection mean nothing on the new one, so they are
            // freed while the old one is still alive.
            qConsultaActualizacionBD.close();
            qConsulta.close();
            qConsultaActualizacionBD.unprepare();
            qConsulta.unprepare();
            IBSQLActualizarBD.unprepare();
            BaseDeDatos.detach();
        }
        BaseDeDatos.setPath(RutaBaseDatos);
        // As TarvoModulo connects: its text is stored in Windows-1252, where "€", "–"
        // and "Œ" are single bytes that ISO-8859-1 would read as control characters
        // and refuse to write.
        BaseDeDatos.setCharset(QLatin1String(kJuegoCaracteresKelvo));
        BaseDeDatos.attach(Usuario, Clave);
        // The user and password are kept only once the attach has succeeded, so a refused attempt
        // does not replace the last ones that worked. They are needed later by ConectarOtra and by
        // the reattach in EjecutarSentenciaActualizacion.
        usuario_ = Usuario;
        clave_ = Clave;
        IBTransaction.setDatabase(&BaseDeDatos);
        if (!IBTransaction.isActive()) IBTransaction.start();
        return true;
    } catch (...) {
        if (AvisarSN) {
            try {
                MostrarMensaje(QCoreApplication::applicationName(),
                               QStringLiteral("Error al Abrir la Base de Datos: ") + RutaBaseDatos);
            } catch (...) {
                // The message could not be shown either: the false answer still tells the caller.
            }
        }
        return false;
    }
}

// Gives a function that opens another attachment to the same database as the same user, for
// instance for a worker that reloads the facts on its own connection. An error in that attach goes
// to whoever calls the function.
std::function<void(fb::Database &)> TDatosSesion::ConectarOtra() const {
    // Path, character set, user and password are captured by value and the session itself is not,
    // so the function can be kept and run later, even when the session is gone. They are those of
    // the moment of this call: it has to come after AbrirBaseDeDatos, and opening another database
    // later does not alter a function already handed out.
    return [ruta = BaseDeDatos.path(), juego = BaseDeDatos.charset(), usuario = usuario_,
            clave = clave_](fb::Database &Otra) {
        Otra.setPath(ruta);
        Otra.setCharset(juego);
        Otra.attach(usuario, clave);
    };
}

// True when there is no row for the name, or when its OBJID is NULL or 0; a row with OBJID 7 gives
// false. A failed query is not taken as an answer either way: the exception goes on to the caller.
bool TDatosSesion::NecesitaActualizacion(const QString &NombreVersion) {
    // Closed before the parameter is set, so that the open that follows runs the query again with
    // the new name instead of leaving earlier rows in place.
    qConsultaActualizacionBD.close();
    qConsultaActualizacionBD.paramByName(QStringLiteral("NombreVersion")).setAsString(NombreVersion);
    try {
        qConsultaActualizacionBD.open();
        int objid = 0;
        if (!qConsultaActualizacionBD.isEmpty())
            objid = qConsultaActualizacionBD.fieldByName(QStringLiteral("OBJID")).asInteger();
        qConsultaActualizacionBD.close();
        return objid == 0;
    } catch (...) {
        // The query is shared by later calls, so it is left closed on the failing path as well
        // before the exception is passed on.
        qConsultaActualizacionBD.close();
        throw;
    }
}

// Runs one statement in a transaction of its own and reports failure through Error instead of
// throwing, so the caller can go on with the next. On failure Error holds the engine's message and
// the statement. Without a connection it returns at once with Error empty, so an empty Error means
// that the statement ran only if the session is open.
void TDatosSesion::EjecutarSentenciaActualizacion(const QString &Sentencia, QString &Error) {
    Error.clear();
    if (!BaseDeDatos.isConnected()) return;
    try {
        IBSQLActualizarBD.unprepare();
        if (!IBTransaction.isActive()) IBTransaction.start();
        // Sent raw: the procedure body keeps its ':VARIABLE' references.
        IBSQLActualizarBD.prepare(Sentencia, true);
        IBSQLActualizarBD.execute();
        IBSQLActualizarBD.unprepare();
        // A full commit, not a retaining one: the engine completes the creation of tables and
        // procedures at the commit, and the next statement may refer to what this one made. It
        // also ends the transaction for the other datasets that share it.
        if (IBTransaction.isActive()) IBTransaction.commit();
        // Should the connection have dropped along the way, it is opened again with the stored
        // user and password, so that the following statements find it.
        if (!BaseDeDatos.isConnected()) BaseDeDatos.attach(usuario_, clave_);
    } catch (...) {
        // Set before the clean-up, so that a failure while unpreparing or rolling back cannot hide
        // the real cause. The statement's text goes along so that the log shows what failed; it
        // also keeps Error from being blank when the exception has no text, since callers
        // recognise success by a blank Error.
        Error = textoError(std::current_exception()) + QStringLiteral("\r\n") + Sentencia;
        try {
            IBSQLActualizarBD.unprepare();
        } catch (...) {
            // The statement's own error is already in Error.
        }
        try {
            if (IBTransaction.isActive()) IBTransaction.rollback();
        } catch (...) {
            // The statement's own error is already in Error; the engine drops what a failed rollback leaves.
        }
    }
}

// Returns the full path of the log, or an empty string when it could not be written; ActualizarBD
// uses the difference to choose its closing message. CarpetaRegistros, when filled, takes the
// place of the installation folder.
QString TDatosSesion::GuardarRegistro(const QStringList &Errores) const {
    // The log is built as bytes in Windows-1252 with a CR LF after each error, so a plain Windows
    // editor shows its accents and lines properly.
    QByteArray contenido;
    for (const QString &e : Errores) contenido += sys::toWindows1252(e) + "\r\n";
    // In the installation folder, as every other file of the programs.
    const QString carpeta = CarpetaRegistros.isEmpty() ? sys::installFolder() : CarpetaRegistros;
    const QString ruta = QDir(carpeta).absoluteFilePath(QLatin1String(kRegistroActualizacion));
    return sys::writeFileWhole(ruta, contenido) ? ruta : QString();
}

// Brings the load procedure up to date on a database that already has the marker. It compares the
// source stored in the database with the text of this program and does nothing when they agree, so
// an ordinary start costs one query on the catalogue.
void TDatosSesion::RenovarProcedimientoCarga() {
    QString guardado;
    {
        // The inner block ends the life of this statement before the updates below, which commit
        // the same transaction.
        fb::Statement st(&BaseDeDatos, &IBTransaction);
        if (!IBTransaction.isActive()) IBTransaction.start();
        st.prepare(
            QStringLiteral("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                           "'PR_CARGOLAP_CONTRATOS_CONCEPTOS'"));
        st.open();
        // When the procedure does not exist there is no row, guardado stays empty and the
        // procedure is created.
        if (st.fetch()) guardado = st.value(0).toString();
        st.close();
    }
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QString nuestro = ProcedimientoCarga();
    // The engine stores only the part after the AS, without the CREATE line and the parameters, so
    // the test is whether our text contains it, not whether they are equal. Blanks are removed
    // from copies of both, so line ends and indentation do not count: "BEGIN  X = 1; END" and
    // "BEGIN X=1;\nEND" both become BEGINX=1;END. The check for empty is needed because every text
    // contains the empty one, and a missing source would pass for an up to date one.
    if (!guardado.trimmed().isEmpty() && QString(nuestro).remove(blancos).contains(QString(guardado).remove(blancos)))
        return;
    // The load table first: the procedure does not compile without it.
    for (const QString &s : {SentenciaTablaCarga(), nuestro, QString::fromLatin1(kPermisoProcedimiento)}) {
        QString error;
        EjecutarSentenciaActualizacion(s, error);
        // errores_ was emptied by ActualizarBD just before. Errors here go to the log alone,
        // without a window, and one failing statement does not stop the next.
        if (!error.trimmed().isEmpty()) errores_ << error;
    }
    if (!errores_.isEmpty()) GuardarRegistro(errores_);
}

// Returns true when the schema statements were run, even if some of them failed, and false when
// the marker was already there. True is therefore not a sign of success; that is told by errores_
// and by the closing message. An exception from the marker query is not caught here and reaches
// the caller.
bool TDatosSesion::ActualizarBD() {
    errores_.clear();
    if (!NecesitaActualizacion(QLatin1String(kMarcaEsquemaAnalitica))) {
        // A database brought up by an earlier build keeps its marker: its load procedure is replaced
        // when it is not this one (its counter fell on any line of a period), without a word.
        RenovarProcedimientoCarga();
        return false;
    }
    std::unique_ptr<TFormProgreso> progreso;
    // Widgets can exist only under a QApplication. In a program with only a QCoreApplication the
    // cast gives null and the upgrade runs without the progress window.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        progreso = std::make_unique<TFormProgreso>();
        progreso->LabelMensaje->setText(QStringLiteral("Actualizando Base de Datos.\n\nEspere por favor."));
        progreso->show();
        // The statements run on this same thread and keep it from handling events. The window has
        // to be painted now, or it would stay blank until the work ends.
        progreso->repaint();
        QCoreApplication::processEvents();
        progreso->Comenzar();
    }
    // Tells two kinds of failure apart. An error in a statement comes back as text and the loop
    // goes on; an exception that escapes, for example while the list is being built, leaves the
    // remaining statements undone, and the message then says interrupted instead of finished with
    // errors.
    bool interrumpida = false;
    try {
        for (const QString &s : SentenciasEsquemaAnalitica()) {
            QString error;
            EjecutarSentenciaActualizacion(s, error);
            if (!error.trimmed().isEmpty()) errores_ << error;
        }
    } catch (...) {
        errores_ << textoError(std::current_exception());
        interrumpida = true;
    }
    QString registro;
    // Written before any message is shown, because the text needs to know whether there is a log
    // and where.
    if (!errores_.isEmpty()) registro = GuardarRegistro(errores_);
    // Success is told only when every statement ran; otherwise where the log is.
    if (errores_.isEmpty()) {
        Informar(QStringLiteral("La base de datos ha sido actualizada correctamente."), ui::DialogIcon::Information);
    } else {
        QString texto = interrumpida
                            ? QStringLiteral("La actualización de la base de datos se ha interrumpido con errores.")
                            : QStringLiteral("La actualización de la base de datos ha terminado con errores.");
        texto += registro.isEmpty() ? QStringLiteral("\nNo se ha podido escribir el registro de errores ") +
                                          QLatin1String(kRegistroActualizacion) + QLatin1Char('.')
                                    : QStringLiteral("\nLos errores se han guardado en ") +
                                          QDir::toNativeSeparators(registro) + QLatin1Char('.');
        Informar(texto, ui::DialogIcon::Warning);
    }
    // The progress window is still open behind the closing message; it goes away when the pointer
    // that owns it is destroyed on return.
    if (progreso) progreso->Parar();
    return true;
}

}  // namespace analitica
