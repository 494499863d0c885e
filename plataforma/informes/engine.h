// The engine: a template and its bound datasets become a prepared document.
//
// Bands print in this order: the page header (and on the first page the title)
// and the column header at the top of every page; for every row of the main
// dataset the headers of the groups whose key changed (outer first), the
// detail, each sub-detail (its header, its matching rows, its footer), and after
// a group's last row its footer (inner first); the summary at the end; the page
// footer at the bottom of every page; the background behind every page.
//
// A template that reads the page count (PAGINAS) is laid out twice: the first
// pass counts the pages. Group headers stay with the group's first row; a group
// marked keepTogether that does not fit on the rest of a page starts a new one.
// Label sheets (page columns) place the detail band in cells.
//
// While the main dataset is walked its controls are disabled (a grid over it
// follows once, at the end): a dataset linked to it as a detail does not follow
// it row by row either; sub-details are how a template prints such rows.
#pragma once

#include "plataforma/informes/bindings.h"
#include "plataforma/informes/document.h"
#include "plataforma/informes/report.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace rpt {

// The values of the run that expressions may read besides the data.
struct PrintContext {
    QString company;                 // EMPRESA
    QString user;                    // USUARIO
    QDateTime now;                   // FECHA, HORA, AHORA; invalid: the time of the prepare
    QMap<QString, QVariant> values;  // further named values (names without regard to case)
};

// How far a preparation is: rows walked and pages laid out in this pass; a
// template that reads the page count is walked twice, the first pass only counting.
struct PrepareProgress {
    int rows = 0;
    int pages = 0;
    bool counting = false;
};

struct PrepareOptions {
    // Called every few rows and at every new page, so that a caller can show how
    // far it is and keep its windows alive (it must guard against re-entry
    // itself). Returning false stops the preparation: prepare() then raises
    // Error of Kind::Cancelled.
    std::function<bool(const PrepareProgress &)> progress;
    // Refuses a document longer than this (a runaway template), with a message.
    int maxPages = 20000;
};

// Prepares the document. Raises Error with a message for the user: a name the
// template reads that the bindings do not offer, an expression that does not
// compile, a main dataset being edited. The main dataset is back on its row
// (and open or closed as it was) however the prepare ends.
std::shared_ptr<Document> prepare(const Report &report, const Bindings &bindings, const PrintContext &context = {},
                                  const PrepareOptions &options = {});

// Tests: sees every document prepared (after it is complete), whoever asked for
// it. Returns the hook that was installed before.
using PreparedHook = std::function<void(const Document &doc, const Report &report)>;
PreparedHook setPreparedHook(PreparedHook hook);

}  // namespace rpt
