/*
 * Fills a database with a chosen number of due dates, along with the contracts and yearly sheets
 * they hang from. The short overload supplies the fixture's credentials and the long one does the
 * work on a connection of its own, in a single server-side block that spares a round trip per row.
 */
#include "tests/modulo/consultas/vencimientos_masa.h"

#include "plataforma/fb/fb.h"
#include "tests/fixture/fixture.h"

namespace tarvo::test {

void CrearVencimientosEnMasa(const QString &RutaBase, int Vencimientos) {
    CrearVencimientosEnMasa(RutaBase, Vencimientos, QLatin1String(tarvo::test::kUser),
                            QLatin1String(tarvo::test::kPassword));
}

void CrearVencimientosEnMasa(const QString &RutaBase, int Vencimientos, const QString &Usuario, const QString &Clave) {
    fb::Database db;
    db.setPath(RutaBase);
    db.attach(Usuario, Clave);
    // N counts due dates, and a new contract with its sheet starts when N is a multiple of 4; C
    // and F keep their ids for the following rows. With 10 due dates there are three contracts,
    // the last with two. N = 5 belongs to contract V0000001 of client 5, falls on 2024-01-06,
    // amounts to 105 and is marked FACTURADO. Dates start over after 365 rows. Zero inserts just
    // the contract type.
    db.executeImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "DECLARE VARIABLE N INTEGER = 0;\n"
            "DECLARE VARIABLE T INTEGER;\n"
            "DECLARE VARIABLE C INTEGER;\n"
            "DECLARE VARIABLE F INTEGER;\n"
            "BEGIN\n"
            "  T = GEN_ID(GENIDCONTRATOSTIPOS, 1);\n"
            "  INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
            "IDARTICULOPRINCIPAL,\n"
            "    IDALMACENFICHA) VALUES (:T, 'VOL', 'Volumen', 1, 1, 1, 1);\n"
            "  WHILE (N < %1) DO BEGIN\n"
            "    IF (MOD(N, 4) = 0) THEN BEGIN\n"
            "      C = GEN_ID(GENIDCONTRATOSCABECERA, 1);\n"
            "      INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE,\n"
            "        FECHAFIRMA, BORRADO) VALUES (:C, :T, 1 + MOD(:N, 8), 'V' || LPAD(:N / 4, 7, '0'),\n"
            "        'Mantenimiento anual número ' || (:N / 4), '2024-01-01', 0);\n"
            "      F = GEN_ID(GENIDCONTRATOSFICHA, 1);\n"
            "      INSERT INTO CONTRATOSFICHA (IDCONTRATOSFICHA, IDCONTRATOSCABECERA, ANIO, FECHAINICIO, FECHAFIN, "
            "IDSERIE,\n"
            "        TOTALALBARAN) VALUES (:F, :C, 2024, '2024-01-01', '2024-12-31', 1, 400);\n"
            "    END\n"
            "    INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, ANIO, "
            "FECHAVENCIMIENTO,\n"
            "      IMPORTE, FACTURADO, CONFIRMADO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F, 2024,\n"
            "      DATEADD(MOD(:N, 365) DAY TO CAST('2024-01-01' AS TIMESTAMP)), 100 + MOD(:N, 7), MOD(:N, 2), 0);\n"
            "    N = N + 1;\n"
            "  END\n"
            "END")
            .arg(Vencimientos));
    db.detach();
}

}  // namespace tarvo::test
