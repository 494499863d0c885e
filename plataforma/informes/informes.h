// The report layer (namespace rpt): users' own listing and form templates,
// prepared into documents from the datasets a listing type offers, shown,
// printed, exported and sent.
//
//   report.h     the template model: page (with label columns), groups,
//                sub-details, bands and their elements; rpt::Error
//   storage.h    the stored format of the template blobs and ".QR2" files
//                (versioned XML with our marker; older generators refused)
//   expression.h the expressions templates may hold (no side effects)
//   bindings.h   the named datasets a template may read; the main one walked
//   engine.h     prepare(): template + bindings -> prepared document; test hook
//   document.h   the prepared document; our ".QRP" file
//   output.h     PDF, printer by name, pictures, SVG, text/HTML/RTF/xlsx exports
//   preview.h    the preview window (rights, e-mail button, save, load, zoom)
//   designer.h   the end-user designer, modal ("Edición Listado" / "Edición Formulario")
//
// How a caller prints a listing
// -----------------------------
//   1. The template blob (LISTADOS.LISTADO) is checked and read:
//          if (rpt::isEmptyTemplate(blob)) -> "No existe plantilla asociada ..."
//          rpt::Report report = rpt::loadReport(blob);     // raises rpt::Error
//      An Error of Kind::OldGenerator (a template of the older generator) or
//      Kind::NewerVersion is shown to the user; the blob is left as it is.
//   2. The listing type's datasets are offered by the names the type gives
//      (its designer datasets), and its main dataset is named:
//          rpt::Bindings b;
//          b.add("qEmpresas", &DatosComunes->qEmpresas);
//          b.setMain("qContratosCabecera", &DatosComunes->qContratosCabecera);
//      The main dataset is walked first to last with its filter and order and is
//      put back on its row afterwards (opened and closed again when it was
//      closed; refused while it is being edited: post it first). A form of one
//      document binds its dataset with b.setMainRows(Bindings::MainRows::Current).
//      Field texts are the fields' display texts, so a qv dataset prints what its
//      grids show.
//   3. The document is prepared before anything is shown:
//          rpt::PrintContext c;   c.company = ...;  c.user = ...;
//          std::shared_ptr<rpt::Document> doc = rpt::prepare(report, b, c);
//      or, for a user waiting on it, with the progress window and its "Cancelar"
//      (progress.h; null when cancelled: then nothing is shown, printed or saved):
//          doc = rpt::prepareWithProgress(report, b, c, {showWindow, parent});
//      Every prepared document passes through the hook of rpt::setPreparedHook
//      (tests see there what would have been shown or printed).
//   4. Output:
//          screen   rpt::showPreview(doc, options);  // a window of its own, not
//                   modal; it owns the document and outlives the dialog
//          printer  rpt::printDocument(*doc, {printerName, copies});
//                   // no printer installed, or none of that name: Error(NoPrinter)
//          file     rpt::writePdf(*doc, path), rpt::exportDocument(*doc, path, format)
//   PreviewOptions carries the rights hook (asked before every print, save and
//   send: {canPrint, canSave, canSend}), the e-mail hook (shows "Enviar por e-mail"), the
//   save format preselected (the settings' index: rpt::formatForIndex), the file
//   name, document management and fit-on-activate. The e-mail hook writes the
//   attachment with rpt::writePdf(w.document(), path) and then starts the mail
//   program (EnviarInformePorEMail of modulo/datos, over sys::mailProgramCommand).
//   Every function raises rpt::Error with a Spanish message for the user.
//
// Editing a template: rpt::editReport(report, designerOptions) runs the designer
// modally over a Report (the bindings give its dataset tree and its live
// preview) and returns true when the user saved; the caller then stores
// rpt::saveReport(report) in the blob (and sets GENERADOR = rpt::kGeneratorId).
// Import and export of ".QR2" files: rpt::readReportFile (untrusted: limits,
// refusals) and rpt::writeReportFile (whole or nothing).
#pragma once

#include "plataforma/informes/bindings.h"
#include "plataforma/informes/designer.h"
#include "plataforma/informes/document.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/expression.h"
#include "plataforma/informes/output.h"
#include "plataforma/informes/preview.h"
#include "plataforma/informes/progress.h"
#include "plataforma/informes/report.h"
#include "plataforma/informes/storage.h"
