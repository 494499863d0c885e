/*
 * Creates lookup edits for four kinds of record and reads back columns of the row that such an
 * edit ended on. One switch gives the edit its SELECT, its listed columns, its dialog caption and,
 * for three of the kinds, a company filter. The database is attached last, because provinces come
 * from another one than the rest. The SELECTs also carry columns the dialog does not list, such as
 * IDRUTAS, for CampoElegido to fetch afterwards.
 */
#include "modulo/consultas/BusquedasDistribucion.h"

#include "modulo/conexion/ModuloSesion.h"
#include "qvlib/qvDBEditLookupSrc.h"

TqvDBEditLookup *NuevaBusquedaDistribucion(QWidget *Padre, const QString &Nombre, TBusquedaDistribucion Tipo,
                                           const QString &Caption) {
    auto *e = new TqvDBEditLookup(Padre);
    e->setObjectName(Nombre);
    e->AutoScan = false;
    e->Ventana_Scan_Grande = false;
    const QStringList codigoNombre{QStringLiteral("CODIGO@7@Código"), QStringLiteral("NOMBRE@35@Nombre")};
    // Null while there is no session: the edit is then returned without a database, since
    // SetDataBase is skipped at the end.
    fb::Database *base = DatosSesion ? &DatosSesion->BaseDatosKelvo : nullptr;
    switch (Tipo) {
        case TBusquedaDistribucion::Rutas:
            e->SetSQL({QStringLiteral("SELECT R.CODIGO,"), QStringLiteral("R.NOMBRE, R.IDRUTAS"),
                       QStringLiteral("FROM RUTAS R"), QStringLiteral("ORDER BY R.CODIGO")});
            e->SetFormatoCampos(codigoNombre);
            e->Caption_Ventana = QStringLiteral("Seleccione una Ruta");
            e->SetOpcionesBusqueda({Filtrar_por_Grupo_de_Empresas});
            break;
        case TBusquedaDistribucion::Zonas:
            e->SetSQL({QStringLiteral("SELECT Z.CODIGO,"), QStringLiteral("Z.NOMBRE, Z.IDZONAS"),
                       QStringLiteral("FROM ZONAS Z"), QStringLiteral("ORDER BY Z.CODIGO")});
            e->SetFormatoCampos(codigoNombre);
            e->Caption_Ventana = QStringLiteral("Seleccione una Zona");
            e->SetOpcionesBusqueda({Filtrar_por_Grupo_de_Empresas});
            break;
        case TBusquedaDistribucion::FormasDistribucion:
            e->SetSQL({QStringLiteral("SELECT FD.CODIGO,"),
                       QStringLiteral("FD.NOMBRE, FD.IDCONTRATOSFORMADISTRIBUCION"),
                       QStringLiteral("FROM CONTRATOSFORMADISTRIBUCION FD"), QStringLiteral("ORDER BY FD.CODIGO")});
            e->SetFormatoCampos({QStringLiteral("CODIGO@8@Código"), QStringLiteral("NOMBRE@35@Nombre")});
            e->Caption_Ventana = QStringLiteral("Seleccione un Tipo Distribución");
            e->SetOpcionesBusqueda({Filtrar_por_Empresa});
            break;
        case TBusquedaDistribucion::Provincias:
            e->SetSQL({QStringLiteral("SELECT CP.PROVINCIA,"),
                       QStringLiteral("CP.LOCALIDAD, CP.CODIGOPOSTAL, CP.CODIGOPAIS"),
                       QStringLiteral("FROM CODIGOS_POSTALES CP"), QStringLiteral("ORDER BY CP.PROVINCIA")});
            e->SetFormatoCampos({QStringLiteral("PROVINCIA@12@Provincia"), QStringLiteral("LOCALIDAD@25@Localidad"),
                                 QStringLiteral("CODIGOPOSTAL@7@Código Postal"),
                                 QStringLiteral("CODIGOPAIS@2@Cód. País")});
            e->Caption_Ventana = QStringLiteral("Seleccione una Provincia");
            // Replaces the default chosen above, null again without a session. This kind sets no
            // company filter.
            base = DatosSesion ? &DatosSesion->BaseDatosCodigosPostales : nullptr;
            break;
    }
    // Comes after the switch so that a caption given by the caller wins over the one of the kind.
    if (!Caption.isEmpty()) e->Caption_Ventana = Caption;
    if (base) e->SetDataBase(base);
    return e;
}

// A missing column and a null value both come back as an invalid QVariant, so the caller cannot
// tell them apart. Edit must not be null.
QVariant CampoElegido(TqvDBEditLookup *Edit, const char *Campo) {
    db::Field *f = Edit->DataSetResultado().findField(QLatin1String(Campo));
    return f && !f->isNull() ? f->value() : QVariant();
}
