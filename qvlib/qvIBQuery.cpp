/*
 * Opens a select in fixed steps hung on the base class's own events: build the display records,
 * commit pending work, prepare, then let the rows come and hook their fields. The steps share
 * cursor_, put up before the open and taken back by whichever path ends it. AbrirSecuencial goes
 * through the same commit and prepare but hands the rows to a reader, and EnterosDeLaConsulta
 * joins the rows already in memory with those still in the cursor.
 */
#include "qvlib/qvIBQuery.h"

#include "plataforma/ui/silentabort.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvPaqueteXML.h"

TqvIBQuery::TqvIBQuery() {
    setUnidirectional(false);
    setBufferChunks(100);
    // Without the db::DataSet qualifier these lines would assign the form's events of the same
    // name, and the steps would not run.
    db::DataSet::beforeOpen = [this](db::DataSet &) { pasoAntesDeAbrir(); };
    db::DataSet::afterOpen = [this](db::DataSet &) { pasoDespuesDeAbrir(); };
    db::DataSet::afterClose = [this](db::DataSet &) { pasoDespuesDeCerrar(); };
}

TqvIBQuery::~TqvIBQuery() = default;

void TqvIBQuery::pasoAntesDeAbrir() {
    cursor_.poner();
    try {
        // An error while the records are built ends the open.
        campos_.ConstruirSiPrimeraVez(*this);
    } catch (...) {
        cursor_.quitar();
        throw;
    }
    try {
        fb::Transaction *tr = effectiveTransaction();
        // Commit, prepare and the form's event share one guard, so a failed commit also skips the
        // two calls after it.
        if (tr && tr->isActive()) db::runLongCall([tr] { tr->commitRetaining(); });
        PrepararQuery();
        fire(beforeOpen);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the open without a message.
        cursor_.quitar();
        throw;
    } catch (...) {
        // Shown and dropped: the open goes on, and fails by itself when the
        // statement could not be prepared.
        try {
            // Showing the message can itself throw; that exception does leave the step, so the
            // cursor has to go back first.
            qv::MostrarMensajeSimple(qv::TextoError(std::current_exception()));
        } catch (...) {
            cursor_.quitar();
            throw;
        }
    }
}

void TqvIBQuery::pasoDespuesDeAbrir() {
    // Hooking comes before the form's afterOpen, so a handler there can still put its own
    // onGetText in place of the shared routine.
    campos_.EngancharCampos(*this);
    cursor_.quitar();
    qv::RecortarMemoriaProceso();
    fire(afterOpen);
}

void TqvIBQuery::pasoDespuesDeCerrar() {
    // The next open finds prepared() false and prepares the statement again.
    unprepare();
    fire(afterClose);
}

void TqvIBQuery::internalClose() {
    // Also reached when an open fails after its before-open step: the cursor
    // goes back then as well.
    cursor_.quitar();
    db::Query::internalClose();
}

TqvCampo *TqvIBQuery::GetqvCampo(const db::Field *Campo) const { return campos_.Get(Campo); }

void TqvIBQuery::SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                            const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                            bool SeparadorMiles, const QString &TextoFijoAnterior, const QString &TextoFijoPosterior,
                            bool GetText) {
    campos_.Set(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion, CambioMoneda, Decimales, SeparadorMiles,
                TextoFijoAnterior, TextoFijoPosterior, GetText);
}

void TqvIBQuery::PrepararQuery() {
    if (!prepared()) prepare();
}

bool TqvIBQuery::EsCampoValido(const QString &NombreCampo) const { return findField(NombreCampo) != nullptr; }

bool TqvIBQuery::EsParametroValido(const QString &NombreParametro) {
    return params().findParam(NombreParametro) != nullptr;
}

void TqvIBQuery::GuardarXML(const QString &NombreFichero) {
    qv::EscribirPaqueteXML(*this, NombreFichero, qv::VarianteXML::Consulta);
}

void TqvIBQuery::AbrirSecuencial(const std::function<void(fb::Statement &)> &Lector) {
    // Closing must come before poner: internalClose takes the cursor back, and the read would then
    // run without it.
    close();
    cursor_.poner();
    try {
        fb::Transaction *tr = effectiveTransaction();
        if (tr && tr->isActive()) db::runLongCall([tr] { tr->commitRetaining(); });
        PrepararQuery();
        readForward(Lector);
    } catch (...) {
        cursor_.quitar();
        throw;
    }
    cursor_.quitar();
    qv::RecortarMemoriaProceso();
}

std::vector<int> EnterosDeLaConsulta(TqvIBQuery &q, const QString &Campo) {
    std::vector<int> valores;
    {
        db::ControlsDisabled quieta(q);
        const db::Field &campo = q.fieldByName(Campo);
        // The count is asked for on each pass, so rows that the pumped events bring into memory
        // are still read here.
        for (int i = 0; i < q.cachedCount(); ++i) {
            q.readRow(i, [&] {
                if (!campo.isNull()) valores.push_back(campo.asInteger());
            });
            TDistractBar::BombearEventos();
        }
    }
    // With 250 rows and 100 in memory, the loop above covers rows 0 to 99 and this call the other
    // 150.
    q.readRestOfColumn(Campo, [&valores](const QVariant &v) {
        if (!v.isNull()) valores.push_back(v.toInt());
    });
    return valores;
}
