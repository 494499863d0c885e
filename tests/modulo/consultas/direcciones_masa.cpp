/*
 * Multiplies the rows of CONTRATOSENVIOS inside the server with one generated EXECUTE BLOCK. The
 * column names are read from the system tables in a short transaction of their own, turned into an
 * insert list and a matching select list, and both are spliced into the block. The overload that
 * takes a path does the same work over an attachment it opens and closes itself.
 */
#include "tests/modulo/consultas/direcciones_masa.h"

#include "plataforma/fb/fb.h"
#include "tests/fixture/fixture.h"

#include <QStringList>

namespace tarvo::test {

namespace {

// The table's columns, as the module's upgrades left them.
QStringList Columnas(fb::Database &Db) {
    QStringList c;
    fb::Transaction tr(&Db);
    tr.start();
    {
        fb::Statement s(&Db, &tr);
        s.prepare(
            QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                           "WHERE RDB$RELATION_NAME = 'CONTRATOSENVIOS' ORDER BY RDB$FIELD_POSITION"));
        s.open();
        while (s.fetch()) c << s.value(0).toString().trimmed();
    }
    tr.commit();
    return c;
}

}  // namespace

void CrearDireccionesEnMasa(fb::Database &Db, int Copias) {
    const QStringList columnas = Columnas(Db);
    QStringList valores;
    // An address with IDENVIOS = 5 gets ORDEN 155 in the pass K = 0 (5 * 31), 206 in K = 3 (155 +
    // 51) and NULL in K = 6, since 5 + 6 divides by 11.
    for (const QString &c : columnas) {
        if (c == QLatin1String("IDENVIOS")) valores << QStringLiteral("GEN_ID(GENIDCONTRATOSENVIOS, 1)");
        // Positions that repeat across the copies, one in eleven empty.
        else if (c == QLatin1String("ORDEN"))
            valores << QStringLiteral("IIF(MOD(E.IDENVIOS + :K, 11) = 0, NULL, MOD(E.IDENVIOS * 31 + :K * 17, 500))");
        else
            valores << QStringLiteral("E.") + c;
    }
    // ULTIMA is taken before the loop, so a pass does not copy the copies as long as the generator
    // stands above it: 10 matching rows and Copias = 3 add 30 rows.
    Db.executeImmediate(
        QStringLiteral("EXECUTE BLOCK AS\n"
                       "DECLARE K INTEGER = 0;\n"
                       "DECLARE ULTIMA INTEGER;\n"
                       "BEGIN\n"
                       "  SELECT MAX(IDENVIOS) FROM CONTRATOSENVIOS INTO :ULTIMA;\n"
                       "  WHILE (K < %1) DO BEGIN\n"
                       "    INSERT INTO CONTRATOSENVIOS (%2)\n"
                       "    SELECT %3 FROM CONTRATOSENVIOS E\n"
                       "      JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA\n"
                       "      JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                       "      JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                       "    WHERE E.IDENVIOS <= :ULTIMA AND T.EMPRESA = 1 AND C.BORRADO = 0\n"
                       "      AND F.FECHAINICIO <= 'TODAY' AND F.FECHAFIN >= 'TODAY';\n"
                       "    K = K + 1;\n"
                       "  END\n"
                       "END")
            .arg(Copias)
            .arg(columnas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", "))));
}

void CrearDireccionesEnMasa(const QString &RutaBase, int Copias) {
    fb::Database db;
    db.setPath(RutaBase);
    db.attach(QLatin1String(kUser), QLatin1String(kPassword));
    CrearDireccionesEnMasa(db, Copias);
    db.detach();
}

}  // namespace tarvo::test
