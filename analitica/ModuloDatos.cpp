/*
 * Holds the database side of the analyses: the concept and customer queries, the saved views, the
 * company record and the procedure that reloads the facts. The constructor ties the datasets to
 * the session's database and transaction and leaves the company parameters at 0, so the caller
 * sets the real company before opening. The concept query reads the fact table, so the years
 * wanted have to be loaded first; the customer query reads the contract tables directly and needs
 * no load. CargarHechos loads on a connection given by its caller, PrepararDatosTablaEstadistica
 * on the session's own.
 */
#include "analitica/ModuloDatos.h"

#include "analitica/ModuloSesion.h"

#include <QStringList>

#include <stdexcept>

namespace analitica {

// The constructor does not fill this pointer. The destructor clears it only when it points to the
// object being destroyed.
TDatos *Datos = nullptr;

// Thrown by CargarHechos in place of the database error when the rows are locked. The message is
// written for the user and tells what to do next, so it can be shown as it stands.
TRecargaEnCurso::TRecargaEnCurso()
    : std::runtime_error(
          "Otro usuario está recargando los datos de la analítica en este momento: espere a que "
          "termine y vuelva a confirmar la selección.") {}

namespace {

// One row per contract line. The inner joins drop a line whose period has no main article; the
// left joins keep lines without family, range, agent or payment form, and there the "code - name"
// texts come out null, since joining text to a null gives null. Group and activity hang from the
// family, so an article without family lacks all three. ARTICULOS is joined twice: A is the line's
// article, AP the period's main one, which gives the billing code. CONTADOR is 1 in each row, so
// its sum counts lines. The condition in the WHERE is a marker that TextoAnaliticaClientes
// replaces.
const char *kAnaliticaContratos = R"SQL(SELECT L.IDARTICULO, L.IDCONTRATOSFICHA, L.NOMBREARTICULO, L.CANTIDAD, L.PRECIO,
  L.IDCONTRATOSLINEASALBARAN, L.IDALMACENLINEA, L.IMPORTELINEA,
  F.ANIO, F.FECHAINICIO, F.TOTALALBARAN AS IMPORTE,
  CAST(CASE WHEN F.CANCELACION_EN_PERIODO = 1 THEN 'CANCELADO' ELSE 'NO CANCELADO' END AS CHAR(12)) AS PERIODO_CANCELADO,
  CAST(CASE EXTRACT(MONTH FROM F.FECHA_CANCELACION)
    WHEN 1 THEN 'ENERO' WHEN 2 THEN 'FEBRERO' WHEN 3 THEN 'MARZO' WHEN 4 THEN 'ABRIL'
    WHEN 5 THEN 'MAYO' WHEN 6 THEN 'JUNIO' WHEN 7 THEN 'JULIO' WHEN 8 THEN 'AGOSTO'
    WHEN 9 THEN 'SEPTIEMBRE' WHEN 10 THEN 'OCTUBRE' WHEN 11 THEN 'NOVIEMBRE' WHEN 12 THEN 'DICIEMBRE'
    ELSE '' END AS CHAR(10)) AS MESCANCELACION,
  AV.NOMBRE AS NOMBREAGENTE, FP.NOMBRE AS NOMBREFORMAPAGO, AP.CODIGO AS CONTRATO_CODFACTURACION,
  C.IDCLIENTE, C.IDCONTRATOSCABECERA, C.IDCONTRATOSTIPOS, C.CODIGO, C.NOMBRE AS NOMBRECONTRATOCABECERA,
  C.FECHACANCELACION, C.FECHAFIRMA, C.OBSERVACIONES, C.FECHAALTA, C.FECHAMODIFICACION, C.CANCELADO,
  C.BORRADO, C.USUARIOALTA, C.USUARIOMODIFICACION,
  CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE, CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE,
  CL.DIRECCION AS DIRECCIONCLIENTE, CL.LOCALIDAD AS LOCALIDADCLIENTE, CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,
  CL.PROVINCIA AS PROVINCIACLIENTE, CL.TELEFONO1 AS TELEFONOCLIENTE, CL.NIF AS NIFCLIENTES,
  T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO,
  CAST(A.CODIGO || ' - ' || A.NOMBRE AS VARCHAR(71)) AS ARTICULO,
  CAST(AC.CODIGO || ' - ' || AC.NOMBRE AS VARCHAR(42)) AS ACTIVIDAD,
  CAST(FA.CODIGO || ' - ' || FA.NOMBRE AS VARCHAR(42)) AS FAMILIA,
  CAST(GF.CODIGO || ' - ' || GF.NOMBRE AS VARCHAR(42)) AS GRUPOFAMILIA,
  CAST(GA.CODIGO || ' - ' || GA.NOMBRE AS VARCHAR(42)) AS GAMA,
  CAST(LP.CODIGO || ' - ' || LP.NOMBRE AS VARCHAR(48)) AS LINEAPRODUCTO,
  1 AS CONTADOR
FROM CONTRATOSLINEASALBARAN L
INNER JOIN CONTRATOSFICHA F ON (F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA)
INNER JOIN CONTRATOSCABECERA C ON (C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA)
INNER JOIN ARTICULOS A ON (A.IDARTICULOS = L.IDARTICULO)
INNER JOIN ARTICULOS AP ON (AP.IDARTICULOS = F.IDARTICULOPRINCIPAL)
INNER JOIN CLIENTES CL ON (CL.IDCLIENTES = C.IDCLIENTE)
INNER JOIN CONTRATOSTIPOS T ON (T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS)
LEFT JOIN FAMILIASARTICULOS FA ON (FA.IDFAMILIASARTICULOS = A.FAMILIA)
LEFT JOIN GRUPOSFAMILIAS GF ON (GF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA)
LEFT JOIN ACTIVIDADESARTICULOS AC ON (AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD)
LEFT JOIN GAMAS GA ON (GA.IDGAMAS = A.GAMA)
LEFT JOIN AGENTESVENTA AV ON (AV.IDAGENTESVENTA = F.IDAGENTESVENTA)
LEFT JOIN FORMASPAGO FP ON (FP.IDFORMASPAGO = F.IDFORMAPAGO)
LEFT JOIN CONTRATOSLINEAPRODUCTO LP ON (LP.IDCONTRATOSLINEAPRODUCTO = C.IDCONTRATOSLINEAPRODUCTO)
WHERE (CONTRATOSTIPOS_EMPRESA_COND))SQL";

// A single company by its id. The left joins keep its row when a user, the currency or the VAT of
// the carriage is not set, and USUARIOS is joined twice because the creator and the last modifier
// may differ.
const char *kEmpresas = R"SQL(SELECT E.IDEMPRESAS, E.CODIGO, E.NOMBRE, E.RAZONSOCIAL, E.NIF, E.DIRECCION, E.LOCALIDAD,
  E.CODIGOPOSTAL, E.PROVINCIA, E.PAIS, E.TELEFONO1, E.TELEFONO2, E.FAX, E.EMAIL, E.PAGINAWEB,
  E.NOMBRERESPONSABLE, E.CUENTAVENTAS, E.DECIMALESCANTIDAD, E.DECIMALESPRECIO, E.DECIMALESPORCENTAJE,
  E.MONEDABASE, E.IVAPORTES, E.GRUPOEMPRESAS, E.SUFIJOREMESAS, E.CODIGOINE,
  E.FECHAALTA, E.USUARIOALTA, E.FECHAMODIFICACION, E.USUARIOMODIFICACION,
  UA.NOMBRE AS NOMBREUSUARIOALTA, UM.NOMBRE AS NOMBREUSUARIOMODIFICACION,
  M.NOMBRE AS NOMBREMONEDA, I.CODIGO AS CODIGOIVAPORTES
FROM EMPRESAS E
LEFT JOIN USUARIOS UA ON (UA.IDUSUARIOS = E.USUARIOALTA)
LEFT JOIN USUARIOS UM ON (UM.IDUSUARIOS = E.USUARIOMODIFICACION)
LEFT JOIN MONEDAS M ON (M.IDMONEDAS = E.MONEDABASE)
LEFT JOIN TABLAIVA I ON (I.IDTABLAIVA = E.IVAPORTES)
WHERE (E.IDEMPRESAS = :Empresa)
ORDER BY E.CODIGO)SQL";

// Turns the domain of a fact column into the field type and, for texts, the length: TQVNIF gives
// String with 12, TQVIMPORTE gives Float with 0.
db::FieldType tipoDominio(const QString &dominio, int &tamano) {
    static const QHash<QString, int> anchos = {
        {QStringLiteral("TQVPAIS"), 25},           {QStringLiteral("TQVDIRECCIONELECTRONICA"), 128},
        {QStringLiteral("TQVPROVINCIA"), 25},      {QStringLiteral("TQVCODIGOPOSTAL"), 10},
        {QStringLiteral("TQVCODIGO4"), 4},         {QStringLiteral("TQVNOMBRE"), 35},
        {QStringLiteral("TQVCODIGOCUENTA"), 10},   {QStringLiteral("TQVDIRECCIONCORTA"), 128},
        {QStringLiteral("TQVREFERENCIA"), 25},     {QStringLiteral("TQVCODIGOARTICULO"), 18},
        {QStringLiteral("TQVNOMBREARTICULO"), 50}, {QStringLiteral("TQVCODIGOCLIENTEPROVEEDOR"), 7},
        {QStringLiteral("TQVNOMBRECLIENTE"), 50},  {QStringLiteral("TQVCODIGOPAIS3"), 3},
        {QStringLiteral("TQVCODIGO5"), 5},         {QStringLiteral("TQVNIF"), 12}};
    // Cleared first so that the numeric returns below leave no length behind from an earlier call.
    tamano = 0;
    if (dominio == QLatin1String("TQVANIO") || dominio == QLatin1String("TQVLOGICO")) return db::FieldType::SmallInt;
    if (dominio == QLatin1String("TQVID") || dominio == QLatin1String("TQVNUMERO")) return db::FieldType::Integer;
    if (dominio == QLatin1String("TQVIMPORTE") || dominio == QLatin1String("TQVCANTIDAD")) return db::FieldType::Float;
    // A domain missing from the table is taken as text of length 0, without an error. A new text
    // domain in the fact table therefore needs its width added above.
    tamano = anchos.value(dominio, 0);
    return db::FieldType::String;
}

}  // namespace

// Built from the same column list, and with the same exclusion, as the fields declared in the
// constructor, so the two cannot drift apart. The company is left out of the SELECT because the
// WHERE fixes it to one value.
QString TDatos::TextoAnaliticaConceptos() {
    QStringList columnas;
    for (const auto &c : ColumnasTablaHechos())
        if (c.first != QLatin1String("CONTRATO_IDEMPRESA")) columnas << c.first;
    return QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) +
           QStringLiteral("\nFROM OLAP_CONTRATOS_CONCEPTOS\nWHERE (CONTRATO_IDEMPRESA=:CONTRATO_IDEMPRESA)");
}

QString TDatos::TextoAnaliticaClientes() {
    // The marker must match the text of the query to the letter, brackets included; otherwise
    // nothing is replaced and the EMPRESA parameter is missing. The new condition also leaves out
    // contracts marked as deleted.
    return QString::fromUtf8(kAnaliticaContratos)
        .replace(QStringLiteral("(CONTRATOSTIPOS_EMPRESA_COND)"),
                 QStringLiteral("(T.EMPRESA = :EMPRESA) AND (C.BORRADO = 0)"));
}

// Keeps a reference to the session, which has to outlive this object: the destructor still closes
// datasets that work on it.
TDatos::TDatos(TDatosSesion &Sesion) : sesion_(Sesion) {
    // Connection and transaction come before any SQL or parameter. As the transaction is shared,
    // the commit after storing a saved view falls on the same one the analyses read in.
    for (db::SqlDataSet *d : std::initializer_list<db::SqlDataSet *>{
             &qAnaliticaContratos, &qAnaliticaContratos_Conceptos, &tVistaFavoritos, &qConsulta, &qEmpresas}) {
        d->setDatabase(&sesion_.BaseDeDatos);
        d->setTransaction(&sesion_.IBTransaction);
    }

    qAnaliticaContratos.setName(QStringLiteral("qAnaliticaContratos"));
    qAnaliticaContratos.sql().setText(TextoAnaliticaClientes());
    // Parameters come from the SQL text, so this has to follow setText.
    qAnaliticaContratos.paramByName(QStringLiteral("EMPRESA")).setAsInteger(0);
    dsAnaliticaContratos.setDataSet(&qAnaliticaContratos);
    dsAnaliticaContratos.setAutoEdit(false);

    qAnaliticaContratos_Conceptos.setName(QStringLiteral("qAnaliticaContratos_Conceptos"));
    qAnaliticaContratos_Conceptos.sql().setText(TextoAnaliticaConceptos());
    // Declares the fields from the column list, which gives their types before the query is ever
    // opened.
    for (const auto &[nombre, dominio] : ColumnasTablaHechos()) {
        // The query does not return this column, so a field for it would have nothing to read.
        if (nombre == QLatin1String("CONTRATO_IDEMPRESA")) continue;
        int tamano = 0;
        const db::FieldType tipo = tipoDominio(dominio, tamano);
        qAnaliticaContratos_Conceptos.addField(nombre, tipo, db::FieldKind::Data, tamano);
    }
    qAnaliticaContratos_Conceptos.paramByName(QStringLiteral("CONTRATO_IDEMPRESA")).setAsInteger(0);
    dsAnaliticaContratos_ConceptosQuery.setDataSet(&qAnaliticaContratos_Conceptos);
    dsAnaliticaContratos_ConceptosQuery.setAutoEdit(false);

    // The saved views: whole table, key from its generator, a commit after every post and delete.
    tVistaFavoritos.setName(QStringLiteral("tVistaFavoritos"));
    // Shared by the select, the insert and the refresh. The VALUES list, the UPDATE and the
    // addField calls below repeat the columns by hand, so a new column has to be added in those
    // places too, and in VALUES at the same position.
    const QString columnas = QStringLiteral(
        "IDESTADCLIMES, NOMBREMENU, CAMPOFILTRO, AREA, AREAINDEX, VISIBLE, POSICION, LONGITUD, TIPOLISTADO");
    tVistaFavoritos.selectSQL().setText(
        QStringLiteral("SELECT ") + columnas +
        QStringLiteral("\nFROM ESTADISTICACLIENTEMESVISTAFAV\nORDER BY POSICION, IDESTADCLIMES"));
    tVistaFavoritos.insertSQL().setText(
        QStringLiteral("INSERT INTO ESTADISTICACLIENTEMESVISTAFAV (") + columnas +
        QStringLiteral(")\nVALUES (:IDESTADCLIMES, :NOMBREMENU, :CAMPOFILTRO, :AREA, :AREAINDEX, :VISIBLE, :POSICION, "
                       ":LONGITUD, :TIPOLISTADO)"));
    // The row is located by the key it had before the edit, because the key itself is among the
    // columns written.
    tVistaFavoritos.modifySQL().setText(QStringLiteral(
        "UPDATE ESTADISTICACLIENTEMESVISTAFAV SET IDESTADCLIMES = :IDESTADCLIMES, NOMBREMENU = :NOMBREMENU,\n"
        "  CAMPOFILTRO = :CAMPOFILTRO, AREA = :AREA, AREAINDEX = :AREAINDEX, VISIBLE = :VISIBLE,\n"
        "  POSICION = :POSICION, LONGITUD = :LONGITUD, TIPOLISTADO = :TIPOLISTADO\n"
        "WHERE IDESTADCLIMES = :OLD_IDESTADCLIMES"));
    tVistaFavoritos.deleteSQL().setText(
        QStringLiteral("DELETE FROM ESTADISTICACLIENTEMESVISTAFAV WHERE IDESTADCLIMES = :OLD_IDESTADCLIMES"));
    tVistaFavoritos.refreshSQL().setText(
        QStringLiteral("SELECT ") + columnas +
        QStringLiteral("\nFROM ESTADISTICACLIENTEMESVISTAFAV\nWHERE IDESTADCLIMES = :IDESTADCLIMES"));
    // Rereads the row through refreshSQL after a post, so the record shows what the database
    // stored.
    tVistaFavoritos.setForcedRefresh(true);
    tVistaFavoritos.generatorField().field = QStringLiteral("IDESTADCLIMES");
    tVistaFavoritos.generatorField().generator = QStringLiteral("GENIDESTADISCLIMESVF");
    // The key is drawn when the record is started, not when it is posted, so code filling in a new
    // view can already read it. A cancelled record leaves a gap in the numbers.
    tVistaFavoritos.generatorField().applyEvent = db::GeneratorField::Apply::OnNewRecord;
    tVistaFavoritos.ControlTransacciones = true;
    tVistaFavoritos.CommitOnPost = true;
    tVistaFavoritos.CommitOnDelete = true;
    tVistaFavoritos.CommitOnScroll = false;
    tVistaFavoritos.AvisoCommit = false;
    tVistaFavoritos.ControlAuditoria = false;
    tVistaFavoritos.addField(QStringLiteral("IDESTADCLIMES"), db::FieldType::Integer);
    tVistaFavoritos.addField(QStringLiteral("NOMBREMENU"), db::FieldType::String, db::FieldKind::Data, 35);
    tVistaFavoritos.addField(QStringLiteral("CAMPOFILTRO"), db::FieldType::String, db::FieldKind::Data, 50);
    for (const char *n : {"AREA", "AREAINDEX", "VISIBLE", "POSICION", "LONGITUD", "TIPOLISTADO"})
        tVistaFavoritos.addField(QLatin1String(n), db::FieldType::Integer);

    // Gets no SQL here: whoever uses it sets the text and any parameters before opening it.
    qConsulta.setName(QStringLiteral("qConsulta"));

    qEmpresas.setName(QStringLiteral("qEmpresas"));
    qEmpresas.sql().setText(QString::fromUtf8(kEmpresas));
    qEmpresas.paramByName(QStringLiteral("Empresa")).setAsInteger(0);

    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.setDatabase(&sesion_.BaseDeDatos);
    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.setTransaction(&sesion_.IBTransaction);
    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.setStoredProcName(QStringLiteral("PR_CARGOLAP_CONTRATOS_CONCEPTOS"));
}

// Closes the datasets while the members and the session still exist.
TDatos::~TDatos() {
    for (db::SqlDataSet *d : std::initializer_list<db::SqlDataSet *>{
             &qAnaliticaContratos, &qAnaliticaContratos_Conceptos, &tVistaFavoritos, &qConsulta, &qEmpresas}) {
        // The try sits inside the loop so that a failure in one dataset does not keep the rest
        // from closing. An exception leaving a destructor would end the program.
        try {
            d->close();
            d->unprepare();
        } catch (...) {
            // Closing at the end: these datasets only read, and nothing is left to report to.
        }
    }
    if (Datos == this) Datos = nullptr;
}

// Works only on the connection and transaction received and neither commits nor rolls back: the
// new facts become visible to others when the caller commits, and after an exception the caller
// still has to end the transaction. The years are passed on unchecked.
void TDatos::CargarHechos(fb::Database &Base, fb::Transaction &Transaccion, int AnioDesde, int AnioHasta) {
    fb::Statement st(&Base, &Transaccion);
    st.prepare(QStringLiteral("EXECUTE PROCEDURE PR_CARGOLAP_CONTRATOS_CONCEPTOS(:ANIODESDE, :ANIOHASTA)"));
    st.setParam(QStringLiteral("ANIODESDE"), AnioDesde);
    st.setParam(QStringLiteral("ANIOHASTA"), AnioHasta);
    // Covers the execution alone, so an error while preparing leaves as the plain database error.
    // Of the execution errors only a lock conflict is translated; the bare throw passes the others
    // on unchanged.
    try {
        st.execute();
    } catch (const fb::Error &e) {
        // The facts of those years are held by another user's reload, which
        // makes them anew: this one would make the same.
        if (e.kind() != fb::ErrorKind::LockConflict) throw;
        throw TRecargaEnCurso();
    }
}

// Runs the same procedure through the session's stored procedure object, within the session
// transaction. It does not translate a lock conflict into TRecargaEnCurso and does not commit
// either.
void TDatos::PrepararDatosTablaEstadistica(int AnioDesde, int AnioHasta) {
    // Inputs set before the prepare are kept by it.
    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.paramByName(QStringLiteral("ANIODESDE")).setAsInteger(AnioDesde);
    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.paramByName(QStringLiteral("ANIOHASTA")).setAsInteger(AnioHasta);
    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.Preparar();
    // Comes after the prepare and uses the two years set above; a later call has to set both
    // again, or the earlier values would still be there.
    sPR_CARGOLAP_CONTRATOS_CONCEPTOS.Ejecutar();
}

}  // namespace analitica
