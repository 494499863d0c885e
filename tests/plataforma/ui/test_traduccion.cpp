// Qt's own texts, as both programs' application object shows them: in Spanish.
#include "plataforma/ui/application.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Compares texts built by Qt itself, not by the program, so it holds only once the application
// object has loaded Qt's Spanish translation; hence the check of qtTranslated() first.
TEST(TraduccionQt, LosTextosPropiosDeQtSalenEnEspanol) {
    auto *app = qobject_cast<ui::Application *>(qApp);
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->qtTranslated());

    // Standard buttons.
    QDialogButtonBox botones(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                             QDialogButtonBox::Close);
    // The '&' that marks the shortcut letter is removed, since a translation may put it before any
    // letter.
    EXPECT_EQ(botones.button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), "Cancelar");
    EXPECT_EQ(botones.button(QDialogButtonBox::Save)->text().remove('&').toStdString(), "Guardar");
    EXPECT_EQ(botones.button(QDialogButtonBox::Close)->text().remove('&').toStdString(), "Cerrar");

    // The file dialog Qt draws itself: its labels and buttons.
    QFileDialog d(nullptr, QStringLiteral("Exportar un Listado"));
    // A native dialog would have no child labels and buttons for findChildren to collect.
    d.setOption(QFileDialog::DontUseNativeDialog);
    // Save mode is what gives the accept button the text "Guardar".
    d.setAcceptMode(QFileDialog::AcceptSave);
    QStringList textos;
    for (QLabel *l : d.findChildren<QLabel *>()) textos << l->text().remove('&');
    for (QPushButton *b : d.findChildren<QPushButton *>()) textos << b->text().remove('&');
    for (const char *ingles : {"Look in:", "File name:", "Files of type:", "Save", "Cancel"})
        EXPECT_FALSE(textos.contains(QLatin1String(ingles))) << ingles << " en " << textos.join(", ").toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Cancelar"))) << textos.join(", ").toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Guardar"))) << textos.join(", ").toStdString();

    // The "Tipo" column of its files: a folder is a "Carpeta".
    QTemporaryDir carpeta;
    ASSERT_TRUE(QDir(carpeta.path()).mkdir(QStringLiteral("Listados")));
    QFileSystemModel modelo;
    const QModelIndex raiz = modelo.setRootPath(carpeta.path());
    // QFileSystemModel reads the folder in another thread and its rows arrive as events, so the
    // loop must process events; it gives up after 200 waits of 10 ms, about two seconds.
    for (int i = 0; i < 200 && modelo.rowCount(raiz) == 0; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_EQ(modelo.rowCount(raiz), 1);
    // Column 2 of QFileSystemModel is the file's type.
    const QString tipo = modelo.data(modelo.index(0, 2, raiz)).toString();
    EXPECT_EQ(tipo.toStdString(), "Carpeta");
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(carpeta.path())).toStdString(), "Carpeta");

    // The context menu of an edit.
    QLineEdit e(QStringLiteral("texto"));
    // The caller owns the menu that createStandardContextMenu returns.
    std::unique_ptr<QMenu> menu(e.createStandardContextMenu());
    QStringList acciones;
    // An action's text may carry its key after a tab: "&Paste\tCtrl+V" is compared as "Paste".
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) acciones << a->text().section('\t', 0, 0).remove('&');
    EXPECT_TRUE(acciones.contains(QStringLiteral("Pegar"))) << acciones.join(", ").toStdString();
    EXPECT_FALSE(acciones.contains(QStringLiteral("Paste"))) << acciones.join(", ").toStdString();
}

}  // namespace
