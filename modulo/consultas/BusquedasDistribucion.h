// The searches of the distribution windows: routes, zones, distribution forms,
// provinces of the postal-codes database, each a lookup edit ready for the
// search dialog (its SELECT, columns, caption and company filter).
#pragma once

#include <QString>
#include <QVariant>

class QWidget;
class TqvDBEditLookup;

enum class TBusquedaDistribucion { Rutas, Zonas, FormasDistribucion, Provincias };

// A new lookup edit named Nombre for that kind of record. Caption empty: the
// design's own caption of the kind.
TqvDBEditLookup *NuevaBusquedaDistribucion(QWidget *Padre, const QString &Nombre, TBusquedaDistribucion Tipo,
                                           const QString &Caption = QString());

// A column of the row the search just chose; null when it has none.
QVariant CampoElegido(TqvDBEditLookup *Edit, const char *Campo);
