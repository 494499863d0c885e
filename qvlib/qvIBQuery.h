// TqvIBQuery: the read-only query of both programs.
//
// Over db::Query it adds the display records of its fields (qvCampo), a prepare
// on demand, a commit-retaining of its transaction before every open (so that
// work posted or executed earlier on a shared transaction becomes permanent
// when a query on it is next opened), the SQL-wait cursor while it opens and a
// memory trim after the open.
//
// Open: SQL-wait cursor; on the first open the display records are built (an
// error there ends the open); then, in one guarded block, the commit-retaining
// when the transaction is active, PrepararQuery and the beforeOpen event. An
// error in that block is shown as a plain message with its bare text and the
// open goes on: when the statement did not prepare, the open itself fails next
// and the caller gets that error. The cursor comes back on every exit path.
// Close: the statement is unprepared after the rows are dropped.
//
// Events: beforeOpen, afterOpen and afterClose below are the form's own events;
// they hide the members of db::DataSet of the same names, which this class
// uses for its own steps. Set them through a TqvIBQuery (not through a
// db::DataSet reference). Every other event is the base one.
#pragma once

#include "plataforma/datos/query.h"
#include "qvlib/qvListaCampos.h"
#include "qvlib/qvServicios.h"

#include <QString>

#include <vector>

class TqvIBQuery : public db::Query {
public:
    TqvIBQuery();
    ~TqvIBQuery() override;

    // The form's own events (see above).
    db::DataSetEvent beforeOpen, afterOpen, afterClose;

    // Display records: nullptr before the first open.
    TqvCampo *GetqvCampo(const db::Field *Campo) const;
    void SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                    const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales, bool SeparadorMiles,
                    const QString &TextoFijoAnterior, const QString &TextoFijoPosterior, bool GetText);
    TqvListaCampos *ListaCampos() const { return campos_.Lista(); }
    TListaAccesoCampos *ListaAccesos() const { return campos_.Accesos(); }

    // Prepares the statement when it is not prepared yet; errors go to the caller.
    void PrepararQuery();
    // Runs the select for a reader that takes its rows itself (a pivot's column
    // store): the same commit-retaining and wait cursor as an open, no row kept
    // here. Errors go to the caller.
    void AbrirSecuencial(const std::function<void(fb::Statement &)> &Lector);

    // Whether the query has a field / a parameter of that name (case ignored).
    bool EsCampoValido(const QString &NombreCampo) const;
    bool EsParametroValido(const QString &NombreParametro);
    // Writes the rows as an XML data packet (UTF-16, no byte-order mark).
    void GuardarXML(const QString &NombreFichero);

protected:
    void internalClose() override;

private:
    void pasoAntesDeAbrir();
    void pasoDespuesDeAbrir();
    void pasoDespuesDeCerrar();

    qv::RegistrosCampos campos_;
    qv::CursorOperacion cursor_;
};

// The integer column Campo of every row of the query, in its order, nulls left
// out: the rows read so far from memory (the grid not told of each), the rest
// from the cursor through the long-call runner, without caching them (a long
// list waits on the disk meanwhile). The query has read every row then: the
// caller closes or reopens it next.
std::vector<int> EnterosDeLaConsulta(TqvIBQuery &q, const QString &Campo);
