// The report preview: a window of its own that shows a prepared document, with
// zoom, page navigation, printing, saving in every export format, loading a
// prepared file and, when the caller gives the hook, sending by e-mail.
//
// The window owns its document (shared): it outlives the dialog or designer that
// opened it and every later change of the data. It is freed when closed.
//
// Rights: before printing, saving and sending the window asks the caller's
// rights hook (each time, so that a settings file read by the caller rules);
// a denied right shows the warning and does nothing else.
#pragma once

#include "plataforma/informes/document.h"
#include "plataforma/informes/output.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QScrollArea;
class QTimer;
class QToolButton;
class QToolBar;

namespace rpt {

class PreviewWindow;

struct PreviewRights {
    bool canPrint = true;
    bool canSave = true;  // saving and sending
    bool canSend = true;  // sending, which also needs canSave
};

struct PreviewOptions {
    QString caption = QStringLiteral("Previsualización de la impresión");
    // Asked before every print, save and send; empty: everything allowed.
    std::function<PreviewRights()> rights;
    // Shows "Enviar por e-mail" when set; called when the user presses it and the
    // rights allow it (an rpt::Error it raises is shown to the user).
    std::function<void(PreviewWindow &)> sendMail;
    // The save dialog preselects this export format (the settings' index) and
    // proposes the name part of fileName.
    int saveFormatIndex = 1;
    QString fileName;
    // Document management: once shown, the document is exported to fileName (by
    // its extension) and the window closes by itself.
    bool documentManagement = false;
    // Fit the whole page 150 ms after every activation.
    bool fitOnActivate = false;
    // Whether a preparation made for this window (the designer's preview) shows
    // the progress window.
    bool showProgress = true;
    // What "Imprimir" uses until "Opciones de impresión" changes it.
    QString printer;
    int copies = 1;
    QWidget *parent = nullptr;  // the window stays a window of its own
};

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    enum class Zoom { FitPage, FitWidth, Percent };

    PreviewWindow(std::shared_ptr<const Document> doc, PreviewOptions options);
    ~PreviewWindow() override;

    const Document &document() const { return *doc_; }
    std::shared_ptr<const Document> sharedDocument() const { return doc_; }
    const PreviewOptions &options() const { return options_; }
    void setFileName(const QString &f) { options_.fileName = f; }

    int currentPage() const { return page_; }  // 0-based
    void setPage(int page);
    void firstPage() { setPage(0); }
    void previousPage() { setPage(page_ - 1); }
    void nextPage() { setPage(page_ + 1); }
    void lastPage() { setPage(doc_->pageCount() - 1); }

    Zoom zoomMode() const { return zoomMode_; }
    double zoomFactor() const { return zoom_; }  // 1 = 100 %
    void fitPage();
    void fitWidth();
    void setZoom(double factor);

    // The toolbar's actions; each reports its own errors to the user.
    void printClicked();
    void printOptionsClicked();
    void saveClicked();
    // "Guardar": the file written through an export filter, empty when nothing
    // was (cancelled, refused, failed, or saved in the prepared format).
    QString saveAs();
    // The file "Guardar" last wrote through an export filter in this window.
    const QString &savedFile() const { return savedFile_; }
    void loadClicked();
    void mailClicked();

    // Exports to a file in the format of its extension; raises Error. Written
    // off the GUI thread, as every save of this window is (runBusy).
    QStringList exportTo(const QString &path);

    // Runs work (on the document only: no widget) on a worker thread while the
    // window shows its busy bar and keeps repainting; input waits until it
    // ends, so no second action starts in the middle of it. Its exception is
    // raised here. From inside another one it runs directly.
    void runBusy(const QString &text, const std::function<void()> &work);
    bool busy() const { return busy_; }

    QToolButton *button(const QString &objectName) const;

protected:
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    class PageView;
    PreviewRights currentRights() const;
    void updateState();
    void applyZoom();
    void replaceDocument(std::shared_ptr<const Document> doc);
    void runDocumentManagement();

    std::shared_ptr<const Document> doc_;
    PreviewOptions options_;
    int page_ = 0;
    Zoom zoomMode_ = Zoom::FitWidth;
    double zoom_ = 1;
    QToolBar *toolbar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    PageView *view_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *zoomLabel_ = nullptr;
    QLabel *busyLabel_ = nullptr;
    QProgressBar *busyBar_ = nullptr;
    bool busy_ = false;
    QTimer *fitTimer_ = nullptr;
    bool managed_ = false;
    QString savedFile_;
};

// Opens a preview window (not modal) and returns it.
PreviewWindow *showPreview(std::shared_ptr<const Document> doc, const PreviewOptions &options = {});

// Tests: sees every preview window when it is shown. Returns the previous hook.
using PreviewHook = std::function<void(PreviewWindow &)>;
PreviewHook setPreviewHook(PreviewHook hook);

}  // namespace rpt
