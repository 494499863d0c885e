// Pictures of the shared dialogs, drawn at start so that the program carries
// no image files for them.
#pragma once

#include <QList>
#include <QPixmap>

// The six 48 x 48 pictures of the message dialog, in this order: a blue pin,
// a red square with a white cross (error), a yellow square with an exclamation
// mark (warning), a blue information sign, a green question mark and a
// software box with a disc.
const QList<QPixmap> &ImagenesDialogoAviso();

// The arrow drawn in the band of the hint window.
const QPixmap &ImagenFlecha();

// The picture of the confirmation dialog (44 x 43).
const QPixmap &ImagenConfirmarProceso();

// The picture of the error dialog (32 x 33).
const QPixmap &ImagenDialogoError();
