/*
 * Shows a prepared document in a window, one page at a time, and lets the user zoom, print, save,
 * load or mail it. Toolbar, keys and wheel change the page number or the zoom; applyZoom then
 * works out the factor and makes the page widget drop its cached image, and updateState brings
 * buttons and status bar into line. The page widget reads document, page and zoom from the window
 * when it paints. Printing, saving and loading go through runBusy, which works on a second thread
 * while the window keeps repainting, and brings errors back to the calling thread.
 */
#include "plataforma/informes/preview.h"

#include "plataforma/informes/dialogs.h"
#include "plataforma/sistema/printers.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace rpt {

namespace {

// Held inside a function so that it is built on first use, whatever the order in which other
// static objects are initialised.
PreviewHook &previewHook() {
    static PreviewHook hook;
    return hook;
}

const char *kNoPrint = "No tiene permisos para imprimir el informe.\r\nConsulte con su Administrador de Kelvo SQL";
const char *kNoSave = "No tiene permisos para guardar/enviar el informe.\r\nConsulte con su Administrador de Kelvo SQL";

// Zoom factors, where 1.0 is 100 %: both the fitted and the chosen zoom are kept between 10 % and
// 400 %.
constexpr double kMinZoom = 0.1, kMaxZoom = 4.0;
// Grey border on each side of the sheet, in pixels. refresh() adds it twice to the widget's size,
// paintEvent() offsets the sheet by it and applyZoom() takes it off the room available, so the
// three must go on using the same value.
constexpr int kMargin = 16;
// A save that takes longer than this shows the busy bar.
constexpr int kBusyAfterMs = 150;

}  // namespace

// ---------------------------------------------------------------- the page

class PreviewWindow::PageView : public QWidget {
public:
    explicit PageView(PreviewWindow *owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("Pagina"));
        // Qt does not clear the background before painting, so paintEvent() has to fill the whole
        // widget itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

    // The page keys turn pages: the scroll area round the page would take them to scroll.
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(owner_, e);
            return;
        }
        // The base handler ignores the key, so it climbs through the scroll area, which takes the
        // arrows, up to the window's own keyPressEvent().
        QWidget::keyPressEvent(e);
    }

    // The page's size on the screen at the zoom factor.
    QSize pageSize(double zoom) const {
        const Document &d = owner_->document();
        // Without pages there is no sheet to measure; a fixed size leaves room for the message
        // that paintEvent() writes.
        if (d.pageCount() == 0) return QSize(400, 560);
        // The window must keep its page number below pageCount(): setPage() clamps it and
        // replaceDocument() sets it back to 0.
        const DocPage &p = d.pages[static_cast<size_t>(owner_->currentPage())];
        // Page sizes are in millimetres, 25.4 to the inch. At 96 dpi and zoom 1.0, a page 210 wide
        // gives 210 * 96 / 25.4 = 793.7, so 794 pixels; at least 1 is kept for a tiny page.
        const double dpi = logicalDpiX() * zoom;
        return QSize(std::max(1, int(std::lround(p.width * dpi / 25.4))),
                     std::max(1, int(std::lround(p.height * dpi / 25.4))));
    }

    // Has to run after any change of page, zoom or document: paintEvent() draws the page again
    // only when the cache is null. The fixed size set here is also what gives the scroll bars
    // their range.
    void refresh() {
        cache_ = QImage();
        const QSize s = pageSize(owner_->zoomFactor());
        setFixedSize(s + QSize(2 * kMargin, 2 * kMargin));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x86, 0x8f));
        const Document &d = owner_->document();
        if (d.pageCount() == 0) {
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("El informe no tiene páginas."));
            return;
        }
        const QSize s = pageSize(owner_->zoomFactor());
        const QRect pageRect(QPoint(kMargin, kMargin), s);
        // Drawn once per refresh(), so scrolling and uncovering only copy the image. It is made in
        // device pixels to stay sharp on dense screens: 96 dpi, zoom 1.5 and ratio 2 ask for 288
        // dpi, and setting the ratio on the image lets it fill the same pageRect.
        if (cache_.isNull()) {
            const qreal ratio = devicePixelRatioF();
            cache_ = pageImage(d, owner_->currentPage(), logicalDpiX() * owner_->zoomFactor() * ratio);
            cache_.setDevicePixelRatio(ratio);
        }
        // A soft shadow under the sheet.
        for (int i = 1; i <= 4; ++i) p.fillRect(pageRect.translated(i, i), QColor(0, 0, 0, 30));
        p.drawImage(pageRect, cache_);
        p.setPen(QColor(0x50, 0x55, 0x5c));
        p.drawRect(pageRect.adjusted(0, 0, -1, -1));
    }

    void wheelEvent(QWheelEvent *e) override {
        // A notch is 120 units. The division drops the remainder, so a smaller movement counts as
        // 0 and neither zooms nor scrolls.
        const int notches = e->angleDelta().y() / 120;
        if (e->modifiers() & Qt::ControlModifier) {
            // Each notch multiplies the zoom, so steps feel alike at any size: two notches up from
            // 1.0 give 1.3225. setZoom() clamps the result.
            if (notches) owner_->setZoom(owner_->zoomFactor() * std::pow(1.15, notches));
            e->accept();
            return;
        }
        // One notch, one step of 20 of the page's scroll bar.
        QScrollBar *bar = owner_->scroll_->verticalScrollBar();
        // The page turns only when the bar already stands at its end, so a notch that reaches the
        // bottom stops there and the next one turns. A page that fits whole has minimum equal to
        // maximum, and then each notch turns. Going forward lands at the top of the new page,
        // going back at the bottom; the bar is set after the turn because its range depends on the
        // new page's size.
        if (notches < 0 && bar->value() == bar->maximum() &&
            owner_->currentPage() + 1 < owner_->document().pageCount()) {
            owner_->nextPage();
            bar->setValue(bar->minimum());
        } else if (notches > 0 && bar->value() == bar->minimum() && owner_->currentPage() > 0) {
            owner_->previousPage();
            bar->setValue(bar->maximum());
        } else {
            bar->setValue(bar->value() - notches * 20);
        }
        e->accept();
    }

private:
    PreviewWindow *owner_;
    QImage cache_;
};

// ---------------------------------------------------------------- print options

namespace {

class PrintOptionsDialog : public QDialog {
public:
    PrintOptionsDialog(QWidget *parent, const QString &printer, int copies, int pages) : QDialog(parent) {
        setObjectName(QStringLiteral("OpcionesImpresion"));
        setWindowTitle(QStringLiteral("Opciones de impresión"));
        auto *form = new QFormLayout;
        printers_ = new QComboBox(this);
        printers_->setObjectName(QStringLiteral("ComboImpresora"));
        printers_->addItems(sys::printerNames());
        // No printer given means the system's default one. The match is on the whole name without
        // regard to case; when it fails, findText() gives -1 and the combo stays on its first
        // entry.
        const int at =
            printers_->findText(printer.isEmpty() ? sys::defaultPrinterName() : printer, Qt::MatchFixedString);
        if (at >= 0) printers_->setCurrentIndex(at);
        copies_ = new QSpinBox(this);
        copies_->setObjectName(QStringLiteral("SpinCopias"));
        copies_->setRange(1, 999);
        copies_->setValue(std::max(1, copies));
        from_ = new QSpinBox(this);
        from_->setObjectName(QStringLiteral("SpinDesde"));
        from_->setRange(1, std::max(1, pages));
        to_ = new QSpinBox(this);
        to_->setObjectName(QStringLiteral("SpinHasta"));
        to_->setRange(1, std::max(1, pages));
        to_->setValue(std::max(1, pages));
        form->addRow(QStringLiteral("Impresora:"), printers_);
        form->addRow(QStringLiteral("Nº Copias:"), copies_);
        auto *range = new QHBoxLayout;
        range->addWidget(from_);
        range->addWidget(new QLabel(QStringLiteral("a"), this));
        range->addWidget(to_);
        form->addRow(QStringLiteral("Páginas:"), range);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *v = new QVBoxLayout(this);
        v->addLayout(form);
        v->addWidget(buttons);
    }
    QString printer() const { return printers_->currentText(); }
    int copies() const { return copies_->value(); }
    int from() const { return from_->value(); }
    int to() const { return to_->value(); }

private:
    QComboBox *printers_;
    QSpinBox *copies_, *from_, *to_;
};

}  // namespace

// ---------------------------------------------------------------- the window

PreviewWindow::PreviewWindow(std::shared_ptr<const Document> doc, PreviewOptions options)
    : QWidget(options.parent, Qt::Window),
      doc_(doc ? std::move(doc) : std::make_shared<Document>()),
      options_(std::move(options)) {
    // From here on doc_ is never null: the initialiser puts an empty document in place of a null
    // one, so the other methods test only pageCount().
    setObjectName(QStringLiteral("QRStandardPreview"));
    // The window deletes itself once closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(options_.caption);
    resize(1000, 760);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("BarraHerramientas"));
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->setMovable(false);
    // The object name given here is the one button() searches for, so it must match the names used
    // in updateState(). The buttons take no focus, which leaves the keyboard with the page when
    // one is clicked.
    auto add = [this](const char *name, const char *icon, const char *hint, auto slot, bool checkable = false) {
        auto *b = new QToolButton(toolbar_);
        b->setObjectName(QLatin1String(name));
        b->setIcon(toolIcon(QLatin1String(icon)));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCheckable(checkable);
        connect(b, &QToolButton::clicked, this, slot);
        toolbar_->addWidget(b);
        return b;
    };
    add(
        "BotonZoomEncuadre", "zoom-fit", "Zoom para encuadre", [this] { fitPage(); }, true);
    add(
        "BotonZoom100", "zoom-100", "Zoom al 100%", [this] { setZoom(1.0); }, true);
    add(
        "BotonZoomCompleta", "zoom-width", "Zoom a pantalla Completa", [this] { fitWidth(); }, true);
    toolbar_->addSeparator();
    add("BotonPrimera", "first", "Primera página", [this] { firstPage(); });
    add("BotonAnterior", "prev", "Página anterior", [this] { previousPage(); });
    add("BotonSiguiente", "next", "Página siguiente", [this] { nextPage(); });
    add("BotonUltima", "last", "Ultima página", [this] { lastPage(); });
    toolbar_->addSeparator();
    add("BotonOpciones", "print-setup", "Opciones de impresión", [this] { printOptionsClicked(); });
    add("BotonImprimir", "print", "Imprimir", [this] { printClicked(); });
    add("BotonGuardar", "save", "Guardar", [this] { saveClicked(); });
    add("BotonCargar", "open", "Cargar", [this] { loadClicked(); });
    QToolButton *mail = add("BotonEnviarEMail", "mail", "Enviar por e-mail", [this] { mailClicked(); });
    mail->setVisible(static_cast<bool>(options_.sendMail));
    // A widget in a toolbar is shown or hidden through the action that wraps it, so hiding the
    // button alone is not enough. The action is the last one only because the mail button has just
    // been added; nothing may be added in between.
    if (!options_.sendMail) toolbar_->actions().back()->setVisible(false);
    toolbar_->addSeparator();
    auto *closeButton = new QToolButton(toolbar_);
    closeButton->setObjectName(QStringLiteral("BotonCerrar"));
    closeButton->setText(QStringLiteral("&Cerrar"));
    closeButton->setIcon(toolIcon(QStringLiteral("close")));
    closeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, &QWidget::close);
    toolbar_->addWidget(closeButton);

    view_ = new PageView(this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("AreaPagina"));
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:#80868f;border:none}"));
    scroll_->verticalScrollBar()->setSingleStep(20);

    auto *statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("EstadoPagina"));
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setObjectName(QStringLiteral("EstadoZoom"));
    busyLabel_ = new QLabel(this);
    busyLabel_->setObjectName(QStringLiteral("EstadoEspera"));
    busyBar_ = new QProgressBar(this);
    busyBar_->setObjectName(QStringLiteral("BarraEspera"));
    busyBar_->setRange(0, 0);  // a busy bar: it moves, it does not count
    busyBar_->setTextVisible(false);
    busyBar_->setMaximumWidth(220);
    busyLabel_->hide();
    busyBar_->hide();
    statusBar->addWidget(status_, 1);
    statusBar->addPermanentWidget(busyLabel_);
    statusBar->addPermanentWidget(busyBar_);
    statusBar->addPermanentWidget(zoomLabel_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(statusBar);

    // Waits 150 ms after the window becomes active, and starting it again restarts the wait, so
    // several activations in a row cause a single fit.
    fitTimer_ = new QTimer(this);
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(150);
    connect(fitTimer_, &QTimer::timeout, this, [this] { fitPage(); });

    // Comes last because applyZoom() needs the page widget and the scroll area, and updateState()
    // the labels and every named button.
    zoomMode_ = Zoom::FitWidth;
    applyZoom();
    updateState();
}

PreviewWindow::~PreviewWindow() = default;

// Searches the whole tree of children by object name and gives null when there is none.
QToolButton *PreviewWindow::button(const QString &objectName) const { return findChild<QToolButton *>(objectName); }

// Takes a page counted from 0 and clamps it: in a document of 5 pages, 7 becomes 4. An unchanged
// page returns early and keeps its drawn image. The zoom is worked out again because pages may
// differ in size, and a fitted zoom depends on the page shown.
void PreviewWindow::setPage(int page) {
    const int n = doc_->pageCount();
    if (n == 0) return;
    page = std::clamp(page, 0, n - 1);
    if (page == page_) return;
    page_ = page;
    applyZoom();
    updateState();
}

void PreviewWindow::fitPage() {
    zoomMode_ = Zoom::FitPage;
    applyZoom();
    updateState();
}

void PreviewWindow::fitWidth() {
    zoomMode_ = Zoom::FitWidth;
    applyZoom();
    updateState();
}

void PreviewWindow::setZoom(double factor) {
    zoomMode_ = Zoom::Percent;
    zoom_ = std::clamp(factor, kMinZoom, kMaxZoom);
    applyZoom();
    updateState();
}

// In the fitting modes, the factor is the room left divided by the page's size at 100 %. With a
// scroll area 1000 wide, no frame and a scroll bar of 16, fitting the width leaves 1000 - 32 - 18
// = 950; over a page of 794 that is 1.196, shown as 120 %. Fitting the page takes the smaller of
// the two ratios so that both sides fit. A chosen percentage stays as it is, and the page is
// refreshed in every case.
void PreviewWindow::applyZoom() {
    if (doc_->pageCount() > 0 && zoomMode_ != Zoom::Percent) {
        const QSize at100 = view_->pageSize(1.0);
        // Fitting the width leaves room for the vertical scroll bar that a tall page needs.
        QSize room =
            scroll_->size() - QSize(2 * kMargin + 2 * scroll_->frameWidth(), 2 * kMargin + 2 * scroll_->frameWidth());
        if (zoomMode_ == Zoom::FitWidth) room.rwidth() -= scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
        // The floor of 50 pixels keeps the ratio positive when the window is smaller than the
        // margins.
        const double byWidth = double(std::max(50, room.width())) / at100.width();
        const double byHeight = double(std::max(50, room.height())) / at100.height();
        zoom_ = std::clamp(zoomMode_ == Zoom::FitWidth ? byWidth : std::min(byWidth, byHeight), kMinZoom, kMaxZoom);
    }
    view_->refresh();
}

// Derives everything from page_, zoom_ and zoomMode_, so it must follow any change to them. A
// click on a checkable button flips its check first, even if its mode was already on; setting the
// checks here puts that right. setChecked() does not emit clicked, so no slot runs again.
void PreviewWindow::updateState() {
    const int n = doc_->pageCount();
    status_->setText(n ? QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(n) : QStringLiteral("Sin páginas"));
    zoomLabel_->setText(QStringLiteral("%1 %").arg(std::lround(zoom_ * 100)));
    button(QStringLiteral("BotonZoomEncuadre"))->setChecked(zoomMode_ == Zoom::FitPage);
    button(QStringLiteral("BotonZoom100"))->setChecked(zoomMode_ == Zoom::Percent && std::fabs(zoom_ - 1) < 1e-9);
    button(QStringLiteral("BotonZoomCompleta"))->setChecked(zoomMode_ == Zoom::FitWidth);
    button(QStringLiteral("BotonPrimera"))->setEnabled(page_ > 0);
    button(QStringLiteral("BotonAnterior"))->setEnabled(page_ > 0);
    button(QStringLiteral("BotonSiguiente"))->setEnabled(page_ + 1 < n);
    button(QStringLiteral("BotonUltima"))->setEnabled(page_ + 1 < n);
    button(QStringLiteral("BotonImprimir"))->setEnabled(n > 0);
    button(QStringLiteral("BotonGuardar"))->setEnabled(n > 0);
}

// Asked again at each click, so a change of rights counts while the window is open. Without a
// callback the defaults of PreviewRights apply.
PreviewRights PreviewWindow::currentRights() const { return options_.rights ? options_.rights() : PreviewRights{}; }

void PreviewWindow::printOptionsClicked() {
    if (sys::printerNames().isEmpty()) {
        showWarning(QStringLiteral("Opciones de impresión"),
                    QStringLiteral("No hay ninguna impresora instalada en este equipo."));
        return;
    }
    PrintOptionsDialog dlg(this, options_.printer, options_.copies, doc_->pageCount());
    if (dlg.exec() != QDialog::Accepted) return;
    // Kept in the window's options, where printClicked() reads them; cancelling the dialog leaves
    // the earlier choice.
    options_.printer = dlg.printer();
    options_.copies = dlg.copies();
}

void PreviewWindow::printClicked() {
    if (!currentRights().canPrint) {
        showWarning(QStringLiteral("Aviso"), QString::fromUtf8(kNoPrint));
        return;
    }
    try {
        PrintOptions o;
        o.printer = options_.printer;
        o.copies = options_.copies;
        // A reference of its own keeps the document alive while the other thread reads it, even if
        // the window changes document meanwhile.
        const std::shared_ptr<const Document> doc = doc_;
        runBusy(QStringLiteral("Imprimiendo el informe..."), [&] { printDocument(*doc, o); });
    } catch (const Error &e) {
        showFailure(QStringLiteral("Imprimir"), e.message());
    }
}

void PreviewWindow::saveClicked() { saveAs(); }

// Gives the path written, or an empty string when the rights are missing, the user cancels, the
// export fails or the format is Prepared. A Prepared copy also leaves the remembered file name
// untouched.
QString PreviewWindow::saveAs() {
    if (!currentRights().canSave) {
        showWarning(QStringLiteral("Aviso"), QString::fromUtf8(kNoSave));
        return {};
    }
    // Each format once; the one preselected by the settings' row, or the first row that writes the same.
    const QList<int> rows = offeredFormatRows();
    QStringList filters;
    for (int row : rows) filters << exportFormats()[row].description;
    const auto &all = exportFormats();
    // The setting counts rows of the full format list, while the dialog counts only the offered
    // ones, so the two are matched by description. If it is not found, indexOf() gives -1 and the
    // first filter is used.
    const int settingsRow = std::clamp(options_.saveFormatIndex, 0, static_cast<int>(all.size()) - 1);
    const int selected = std::max(0, static_cast<int>(filters.indexOf(all[settingsRow].description)));
    QString proposed = QFileInfo(options_.fileName).completeBaseName();
    if (proposed.isEmpty()) proposed = doc_->title;
    const FileChoice c = askFile(this, QStringLiteral("Guardar Informe"), filters, selected, proposed, true);
    if (c.path.isEmpty()) return {};
    // Goes back from filter to row: with rows 0, 2 and 3 offered, filter 1 means row 2. A filter
    // out of range falls to row 0.
    const ExportFormat format = exportFormats()[rows.value(c.filter, 0)].format;
    try {
        QStringList written;
        const std::shared_ptr<const Document> doc = doc_;
        runBusy(QStringLiteral("Guardando el informe..."), [&] { written = exportDocument(*doc, c.path, format); });
        if (format != ExportFormat::Prepared && !written.isEmpty()) {
            options_.fileName = written.front();
            savedFile_ = written.front();
            return savedFile_;
        }
    } catch (const Error &e) {
        showFailure(QStringLiteral("Guardar Informe"), e.message());
    }
    return {};
}

// Returns only when the work has ended, and throws again here whatever it threw, so callers catch
// as with a plain call. The work runs on another thread and must not touch widgets; what it
// captures by reference stays valid because the caller waits.
void PreviewWindow::runBusy(const QString &text, const std::function<void()> &work) {
    // A call made while another is running does its work directly, without a second thread or a
    // second busy bar.
    if (busy_) {
        work();
        return;
    }
    busy_ = true;
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            // An exception must not leave the thread's function, as that would end the program.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    bool done = false;
    // The signal comes from the other thread and is queued to this one, so it cannot be handled
    // before the loop runs. The flag tells the real end from a loop that stopped for another
    // reason.
    connect(worker.get(), &QThread::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer showBar;
    showBar.setSingleShot(true);
    connect(&showBar, &QTimer::timeout, this, [this, text] {
        busyLabel_->setText(text);
        busyLabel_->show();
        busyBar_->show();
    });
    // Events handled in the loop may destroy the window, so its members are touched afterwards
    // only if it still exists.
    QPointer<PreviewWindow> alive(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    showBar.start(kBusyAfterMs);
    worker->start();
    // Repaints and timers go on; clicks and keys wait for the end.
    while (!done && loop.exec(QEventLoop::ExcludeUserInputEvents) == 0) {
    }
    worker->wait();  // also when the application is quitting meanwhile
    QApplication::restoreOverrideCursor();
    if (alive) {
        showBar.stop();
        busyLabel_->hide();
        busyBar_->hide();
        busy_ = false;
    }
    if (failure) std::rethrow_exception(failure);
}

void PreviewWindow::loadClicked() {
    // Only the first export format is offered, so that row has to remain the one Document::load()
    // reads. If loading throws, replaceDocument() is not reached and the current document stays.
    const FileChoice c =
        askFile(this, QStringLiteral("Cargar Informe"), {exportFormats().front().description}, 0, {}, false);
    if (c.path.isEmpty()) return;
    try {
        std::shared_ptr<Document> loaded;
        runBusy(QStringLiteral("Cargando el informe..."), [&] { loaded = Document::load(c.path); });
        replaceDocument(std::move(loaded));
    } catch (const Error &e) {
        showFailure(QStringLiteral("Cargar Informe"), e.message());
    }
}

void PreviewWindow::mailClicked() {
    if (!options_.sendMail) return;
    // Mailing needs both rights, to save and to send; one message covers either refusal.
    if (const PreviewRights r = currentRights(); !r.canSave || !r.canSend) {
        showWarning(QStringLiteral("Aviso"), QString::fromUtf8(kNoSave));
        return;
    }
    try {
        options_.sendMail(*this);
    } catch (const Error &e) {
        showFailure(QStringLiteral("Enviar por e-mail"), e.message());
    }
}

// Chooses the format by the file's extension and lets errors reach the caller, where saveAs()
// shows them itself.
QStringList PreviewWindow::exportTo(const QString &path) {
    ExportFormat f;
    if (!formatForExtension(QFileInfo(path).suffix(), &f))
        throw Error(QStringLiteral("No se conoce el formato del fichero %1.").arg(path), Error::Kind::Output);
    QStringList written;
    const std::shared_ptr<const Document> doc = doc_;
    runBusy(QStringLiteral("Guardando el informe..."), [&] { written = exportDocument(*doc, path, f); });
    return written;
}

// Needs a document that is not null, since it is read at once. The page goes back to 0 before
// applyZoom(), because the old number may lie beyond the new document's end.
void PreviewWindow::replaceDocument(std::shared_ptr<const Document> doc) {
    doc_ = std::move(doc);
    page_ = 0;
    if (!doc_->title.isEmpty()) setWindowTitle(options_.caption + QStringLiteral(" - ") + doc_->title);
    applyZoom();
    updateState();
}

void PreviewWindow::runDocumentManagement() {
    if (managed_) return;
    // Set before the export, whose event loop could deliver another show event, so this runs once
    // at most. The window closes after a failed export too, once the failure has been shown;
    // without a file name it stays open.
    managed_ = true;
    if (!options_.documentManagement || options_.fileName.isEmpty()) return;
    try {
        exportTo(options_.fileName);
    } catch (const Error &e) {
        showFailure(QStringLiteral("Gestión documental"), e.message());
    }
    close();
}

void PreviewWindow::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    // The event comes on losing activation as well as on gaining it, hence the test. The fit that
    // follows replaces the initial fit to width.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && options_.fitOnActivate) fitTimer_->start();
}

void PreviewWindow::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
        case Qt::Key_PageDown:
            nextPage();
            break;
        case Qt::Key_PageUp:
            previousPage();
            break;
        case Qt::Key_Home:
            if (e->modifiers() & Qt::ControlModifier)
                firstPage();
            else
                QWidget::keyPressEvent(e);
            // Returns without reaching accept() below, which would undo the base handler's
            // ignoring a plain Home and stop it from going further up.
            return;
        case Qt::Key_End:
            if (e->modifiers() & Qt::ControlModifier)
                lastPage();
            else
                QWidget::keyPressEvent(e);
            return;
        case Qt::Key_Plus:
            // Steps from the present factor, fitted or not, and changes to a fixed percentage. At
            // the limit the way back differs: 3.5 goes to 4.0 instead of 4.375, and one step down
            // then gives 3.2.
            setZoom(zoom_ * 1.25);
            break;
        case Qt::Key_Minus:
            setZoom(zoom_ / 1.25);
            break;
        case Qt::Key_Escape:
            close();
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void PreviewWindow::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // A fitted zoom follows the window's size; a chosen percentage does not.
    if (zoomMode_ != Zoom::Percent) {
        applyZoom();
        updateState();
    }
}

void PreviewWindow::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Put off until control is back in the event loop, so that the window is not exported from and
    // closed inside its own show event. With the window as context, the call is dropped if it is
    // destroyed first.
    if (options_.documentManagement && !managed_) QTimer::singleShot(0, this, [this] { runDocumentManagement(); });
}

PreviewWindow *showPreview(std::shared_ptr<const Document> doc, const PreviewOptions &options) {
    auto *w = new PreviewWindow(std::move(doc), options);
    w->showMaximized();
    // The hook gets the window already shown and filled.
    if (const PreviewHook &h = previewHook()) h(*w);
    return w;
}

// Hands back the previous hook, so that the caller can put it back later.
PreviewHook setPreviewHook(PreviewHook hook) {
    PreviewHook old = std::move(previewHook());
    previewHook() = std::move(hook);
    return old;
}

}  // namespace rpt
