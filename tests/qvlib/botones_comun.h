// Helpers shared by the controls' tests.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace botones {

// Saves a picture of w in the build tree and returns it.
inline QImage Guardar(QWidget *w, const QString &nombre) {
    const QImage img = w->grab().toImage();
    QDir().mkpath(QStringLiteral(BOTONES_ARTEFACTOS));
    img.save(QStringLiteral(BOTONES_ARTEFACTOS "/") + nombre + QStringLiteral(".png"));
    return img;
}

}  // namespace botones
