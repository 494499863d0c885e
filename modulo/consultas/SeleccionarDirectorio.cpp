/*
 * Lets the user pick an existing folder in a tree and hands back its path. A file system model
 * feeds a sorting proxy that drops links, and the tree shows the proxy, so indexes are mapped
 * between the two whenever a path is read or set. Each change of the current folder is copied into
 * the read-only text box below the tree. ElegirCarpetaExportacion wraps the window in a dialog
 * service request, and whatever answer comes back, from the window or otherwise, is checked
 * against the disk before it is returned.
 */
#include "modulo/consultas/SeleccionarDirectorio.h"

#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Folders only, and no links: a link would show a folder twice or lead outside.
class SinEnlaces : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int fila, const QModelIndex &padre) const override {
        // The cast holds because the constructor gives this proxy a QFileSystemModel as its
        // source; another kind of source model would break it.
        auto *m = static_cast<QFileSystemModel *>(sourceModel());
        const QModelIndex i = m->index(fila, 0, padre);
        return !m->fileInfo(i).isSymLink();
    }
};

}  // namespace

// Climbs from the given path to its parents until one is a folder. With only "/datos" on disk,
// "/datos/listados/enero" fails twice and gives "/datos"; a path that names a file gives the
// folder holding it.
QString CarpetaExistente(const QString &Ruta) {
    QString r = QDir::cleanPath(Ruta.trimmed());
    if (r.isEmpty()) return {};
    // A relative path is anchored to the current directory first, so that the climb can go on
    // above its first part.
    if (QDir::isRelativePath(r)) r = QDir::current().absoluteFilePath(r);
    while (!r.isEmpty()) {
        if (QFileInfo(r).isDir()) return r;
        const QString padre = QFileInfo(r).path();
        // The parent of a root is the root itself, so an unchanged path means there is nothing
        // left to try; without this a missing drive would loop for ever.
        if (padre == r) break;
        r = padre;
    }
    return {};
}

QString CarpetaInicialExportacion() {
    const QString escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (QFileInfo(escritorio).isDir()) return escritorio;
    return QDir::homePath();
}

TFormSeleccionarDirectorio::TFormSeleccionarDirectorio(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormSeleccionarDirectorio"));
    setWindowTitle(QStringLiteral("Seleccionar Directorio"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(14, 14, 14, 12);
    auto *titulo = new QLabel(QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"), this);
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    raiz->addWidget(titulo);

    modelo_ = new QFileSystemModel(this);
    modelo_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    modelo_->setRootPath(QDir::rootPath());
    filtro_ = new SinEnlaces(this);
    filtro_->setSourceModel(modelo_);
    // By name, as a user looks for a folder; the file system gives them in any order.
    filtro_->setSortCaseSensitivity(Qt::CaseInsensitive);
    filtro_->sort(0, Qt::AscendingOrder);
    Direccion = new QTreeView(this);
    Direccion->setObjectName(QStringLiteral("Direccion"));
    // Setting the model gives the view a new selection model and resets its root, so the root
    // index and the currentChanged connection below have to come after it.
    Direccion->setModel(filtro_);
    // Column 0 is the name; the size, type and date columns that follow are hidden.
    for (int c = 1; c < modelo_->columnCount(); ++c) Direccion->hideColumn(c);
    Direccion->header()->hide();
    Direccion->setMinimumSize(380, 320);
    Direccion->setRootIndex(filtro_->mapFromSource(modelo_->index(QDir::rootPath())));
    raiz->addWidget(Direccion, 1);
    connect(Direccion->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { DireccionClick(); });

    raiz->addWidget(new QLabel(QStringLiteral("Directorio Seleccionado"), this));
    Listados = new QLineEdit(this);
    Listados->setObjectName(QStringLiteral("Listados"));
    Listados->setReadOnly(true);
    raiz->addWidget(Listados);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnSalir = new QPushButton(QStringLiteral("&Salir"), this);
    BitBtnSalir->setObjectName(QStringLiteral("BitBtnSalir"));
    botones->addWidget(BitBtnAceptar);
    botones->addWidget(BitBtnSalir);
    raiz->addLayout(botones);
    // Both return the folder selected: only the title bar's close cancels.
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnSalir, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it writes to the text box as well as to the tree, so both must exist.
    SetPath(CarpetaInicialExportacion());
}

QString TFormSeleccionarDirectorio::Path() const {
    const QModelIndex i = Direccion->currentIndex();
    if (!i.isValid()) return {};
    return modelo_->filePath(filtro_->mapToSource(i));
}

void TFormSeleccionarDirectorio::SetPath(const QString &Ruta) {
    const QString carpeta = CarpetaExistente(Ruta);
    const QModelIndex fuente = modelo_->index(carpeta.isEmpty() ? QDir::rootPath() : carpeta);
    const QModelIndex i = filtro_->mapFromSource(fuente);
    // Opens the ancestors from the nearest one up, so that the folder can be seen when it is
    // scrolled to.
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) Direccion->expand(p);
    Direccion->setCurrentIndex(i);
    Direccion->expand(i);
    Direccion->scrollTo(i);
    // Setting the current index signals nothing when it does not change, so the text box is
    // refreshed here in any case.
    DireccionClick();
}

void TFormSeleccionarDirectorio::DireccionClick() { Listados->setText(QDir::toNativeSeparators(Path())); }

QString ElegirCarpetaExportacion(QWidget *Padre, const QString &Inicial) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = QStringLiteral("Seleccionar Directorio");
    r.text = QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados");
    r.initialText = Inicial.isEmpty() ? CarpetaInicialExportacion() : Inicial;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    // Builds the window only when the service calls for it, and captures the parent by value
    // because the request carries this function along.
    r.present = [Padre](const ui::DialogRequest &q) {
        ui::Modal<TFormSeleccionarDirectorio> dModal(Padre);
        TFormSeleccionarDirectorio &d = *dModal;
        d.SetPath(q.initialText);
        ui::DialogResult res;
        if (dModal.exec() == QDialog::Accepted) {
            res.answer = ui::Answer::OK;
            res.text = d.Path();
        } else {
            res.answer = ui::Answer::Cancel;
        }
        return res;
    };
    const ui::DialogResult res = ui::DialogService::instance().show(r);
    if (res.answer != ui::Answer::OK) return {};
    // The tree only gives folders that exist; a typed answer must name one too.
    const QFileInfo carpeta(res.text.trimmed());
    // A relative answer is resolved against the current directory and its dots are folded:
    // "/datos/a/../b" returns "/datos/b".
    return !res.text.trimmed().isEmpty() && carpeta.isDir() ? QDir::cleanPath(carpeta.absoluteFilePath()) : QString();
}
