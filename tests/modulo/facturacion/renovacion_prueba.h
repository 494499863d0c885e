#pragma once
// What the renewal tests count: the contracts of a company that the not-renewed
// list shows for a year (not cancelled nor deleted, with no period of that year
// and with the period before it by their periodicity).
#include <QString>

inline QString SqlNoRenovados(const QString &Empresa, int Anio) {
    return QStringLiteral(
               "SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = "
               "C.IDCONTRATOSTIPOS WHERE T.EMPRESA = %1 AND C.BORRADO = 0 AND C.CANCELADO = 0 "
               "AND NOT EXISTS (SELECT 1 FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSCABECERA = "
               "C.IDCONTRATOSCABECERA AND F.ANIO = %2) AND EXISTS (SELECT 1 FROM CONTRATOSFICHA F WHERE "
               "F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND ((F.ANIO = %2 - 1 AND F.TIPOVENCIMIENTOS "
               "NOT IN (102, 103, 106, 107)) OR (F.ANIO = %2 - 2 AND F.TIPOVENCIMIENTOS = 102) OR (F.ANIO = "
               "%2 - 3 AND F.TIPOVENCIMIENTOS = 103) OR (F.ANIO = %2 - 4 AND F.TIPOVENCIMIENTOS = 106) OR "
               "(F.ANIO = %2 - 5 AND F.TIPOVENCIMIENTOS = 107)))")
        .arg(Empresa)
        .arg(Anio);
}
