// The application's hint window: every tooltip drawn as a rounded box with an
// arrow band at its left, kept wholly on the desktop.
#pragma once

#include <QColor>
#include <QWidget>

class QApplication;
class QTimer;

class TMiHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMiHintWindow(QWidget *parent = nullptr);

    // Size of the hint rectangle for a text, word-wrapped at maxAncho.
    QRect CalcHintRect(int maxAncho, const QString &texto) const;
    // Shows the hint with the text in the rectangle (screen coordinates),
    // enlarged and moved so that it stays on the desktop.
    void ActivateHint(QRect rect, const QString &texto);

    const QString &Texto() const { return texto_; }
    // Where the text is drawn, in the window's coordinates.
    QRect RectTexto() const;
    // The arrow band at the left.
    QRect RectBanda() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString texto_;
};

// The hint colour of the application.
inline QColor ColorHint() { return QColor(168, 226, 255); }

// Makes TMiHintWindow the hint window of the application and sets the hint
// colour: tooltip events are shown by it instead of the standard tooltip.
void InstalarMiHint(QApplication *app);

// The hint window in use, when InstalarMiHint has run (for tests).
TMiHintWindow *MiHintActivo();
