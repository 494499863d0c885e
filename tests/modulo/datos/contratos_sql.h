// Contracts written straight into a fresh demo database, with known amounts,
// for the tests that look at what the data module's datasets show and select.
#pragma once

#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QDate>
#include <QString>

class ContratosSqlPrueba : public DatosComunesPrueba {
protected:
    // The known amount of every money, quantity and hours column.
    static constexpr double kImporte = 12000;
    // The known discount and CPI percentage.
    static constexpr double kPorcentaje = 12.5;

    int anio() const { return QDate::currentDate().year(); }

    int generador(const char *nombre) {
        return valor(QString("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(QLatin1String(nombre))).toInt();
    }

    // A contract type of a company.
    int tipo(int empresa, const QString &codigo) {
        const int id = generador("GENIDCONTRATOSTIPOS");
        ejecutar(QString("INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
                         "IDARTICULOPRINCIPAL, IDALMACENFICHA) VALUES (%1, '%2', 'Tipo %2', 1, %3, "
                         "(SELECT MIN(IDARTICULOS) FROM ARTICULOS WHERE IVA IS NOT NULL), 1)")
                     .arg(id)
                     .arg(codigo)
                     .arg(empresa));
        return id;
    }

    // A contract with a period of last year and one of this year (which holds
    // today), each with one concept line, one due date and one shipping
    // address, all of known amounts; cancelled, with last year's period marked
    // as the cancelled one. Returns the header's id.
    int contrato(int idTipo, int cliente, const QString &codigo, int borrado) {
        const int id = generador("GENIDCONTRATOSCABECERA");
        ejecutar(QString("INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, "
                         "NOMBRE, FECHAFIRMA, FECHACANCELACION, CANCELADO, BORRADO, USUARIOALTA) VALUES "
                         "(%1, %2, %3, '%4', 'Contrato %4', '%5-01-15', '%5-12-31', 1, %6, 2)")
                     .arg(id)
                     .arg(idTipo)
                     .arg(cliente)
                     .arg(codigo)
                     .arg(anio())
                     .arg(borrado));
        for (int a : {anio() - 1, anio()}) {
            const int f = generador("GENIDCONTRATOSFICHA");
            ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                             "FECHAFIN, IDSERIE, TIPOVENCIMIENTOS, TOTALALBARAN, HORAS_CONTRATADAS, "
                             "HORAS_CONSUMIDAS, HORAS_BONOEQUIVALE, CASOS_NUMERO, CASOS_CONSUMIDOS, "
                             "IPC_IMPORTEPENDIENTE, IPC_IMPORTEAPLICADO, IPC_IMPORTEPENDIENTECOBRADO, "
                             "IPC_INCREMENTOIMPORTE, IPC_INCREMENTOPORCENTAJE, IPC_OPCIONCOBROPENDIENTE, "
                             "CANCELACION_EN_PERIODO, IDALMACENFICHA) VALUES (%1, %2, %3, '%3-01-01', '%3-12-31', 1, "
                             "12, %4, %4, %4, %4, %4, %4, %4, %4, %4, %4, %5, 2, %6, 1)")
                         .arg(id)
                         .arg(f)
                         .arg(a)
                         .arg(kImporte)
                         .arg(kPorcentaje)
                         .arg(a < anio() ? 1 : 0));
            ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, "
                             "IDARTICULO, NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, "
                             "ANIO, IDALMACENLINEA) VALUES (%1, %2, (SELECT MIN(IDARTICULOS) FROM ARTICULOS), "
                             "'Revisión', 1, %3, %3, %4, %3, %5, 1)")
                         .arg(generador("GENIDCONTRATOSLINEASALBARAN"))
                         .arg(f)
                         .arg(kImporte)
                         .arg(kPorcentaje)
                         .arg(a));
            ejecutar(QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                             "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (%1, %2, %3, '%4-05-01', 0, %4)")
                         .arg(generador("GENIDCONTRATOSVENCIMIENTOS"))
                         .arg(f)
                         .arg(kImporte)
                         .arg(a));
            ejecutar(QString("INSERT INTO CONTRATOSENVIOS (IDENVIOS, IDCONTRATOSFICHA, IDCLIENTE, ORDEN, ENVIARSN, "
                             "NOMBREDIRECCION, DIRECCIONNORMAL, CODIGOPOSTALNORMAL, APLICARVACACIONESSN) VALUES "
                             "(%1, %2, %3, 1, 1, 'Dirección %4', 'C/ Mayor, 1', '46011', 0)")
                         .arg(generador("GENIDCONTRATOSENVIOS"))
                         .arg(f)
                         .arg(cliente)
                         .arg(codigo));
        }
        return id;
    }

    // The period of this year of a contract.
    int periodoActual(int contrato) {
        return valor(QString("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND "
                             "ANIO = %2")
                         .arg(contrato)
                         .arg(anio()))
            .toInt();
    }
};
