// The end-user report designer: a modal window over a template.
//
// The page shows the bands one under the other, each with its elements; the
// tool palette places texts, fields, expressions, memos, rich texts, pictures,
// lines and rectangles; the tree at the left lists the datasets the listing
// type offers with their fields (drag a field into a band to place it) and the
// system values; the property editor at the right edits the selected element
// or band. Page set-up (paper, margins, label columns), groups and sub-details
// have their own dialogs; elements snap to a grid and can be aligned; every
// change can be undone. "Vista previa" prepares the template with the live data
// of the bindings.
#pragma once

#include "plataforma/informes/bindings.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/preview.h"
#include "plataforma/informes/report.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QGraphicsView;
class QLabel;
class QTreeWidget;
class QUndoStack;

namespace rpt {

struct DesignerOptions {
    QString caption = QStringLiteral("Edición Listado");  // "Edición Formulario" for forms
    Bindings bindings;                                    // the datasets offered (tree, field lists, preview)
    PrintContext context;                                 // the values of the preview
    PreviewOptions preview;                               // how the preview opens (rights, e-mail)
    QWidget *parent = nullptr;
};

class DesignerScene;
class PropertyEditor;

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    DesignerWindow(const Report &report, DesignerOptions options);
    ~DesignerWindow() override;

    // The template as it stands in the designer (with the unsaved changes).
    const Report &report() const { return report_; }
    bool modified() const;
    const DesignerOptions &options() const { return options_; }

    // ---- what the menus and tools do (for the window script and the tests)
    // Saves (the caller stores the template) and closes; false when the
    // template does not validate (the message is shown, the window stays).
    bool save();
    void preview();
    void pageSetup();
    void groupSetup();
    void subDetailSetup();
    void importFile();
    void exportFile();
    void newReport();
    void undo();
    void redo();
    void deleteSelection();
    void selectAll();
    enum class Align { Left, Right, Top, Bottom, SameWidth, SameHeight };
    void align(Align a);
    void setSnap(double mm);  // 0: off
    void fitWidth();          // the page as wide as the view
    double snap() const { return snap_; }

    // Places an element in a band (the band's index in report().bands); the
    // change can be undone. Returns the element's index in the band.
    int addElement(int band, const Element &e);
    // The current tool's element placed in a band (rect in band coordinates; an
    // empty size takes the tool's own). Returns the element's index.
    int placeTool(int band, QRectF rect);
    // A field of a dataset dropped at a point of a band (mm, band coordinates).
    int dropField(int band, const QString &dataSet, const QString &field, QPointF at);
    // Adds a band of that kind (groups and sub-details through their dialogs).
    void addBand(BandKind kind);
    void removeBand(int band);
    // Replaces the template as a change that can be undone (the dialogs use it).
    void changeReport(const Report &after, const QString &what);

    // Selection: pairs (band, element).
    std::vector<std::pair<int, int>> selection() const;
    void select(const std::vector<std::pair<int, int>> &items);
    void selectBand(int band);
    int selectedBand() const { return selectedBand_; }

    QUndoStack *undoStack() const { return undo_; }
    QGraphicsView *view() const { return view_; }
    QTreeWidget *dataTree() const { return tree_; }
    PropertyEditor *properties() const { return props_; }
    PreviewWindow *lastPreview() const { return lastPreview_; }

    // The tool the next click in a band places (Label ... Rectangle), or none.
    void setTool(int kind);  // -1: selection
    int tool() const { return tool_; }

    // Leaves, asking first whether to save the changes (Cancel stays).
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class DesignerScene;
    friend class PropertyEditor;
    void buildMenus();
    void buildTree();
    void rebuild();
    void applyFromScene(const Report &after, const QString &what);
    void selectionChanged();
    void updateTitle();
    bool confirmClose();

    Report report_;
    Report saved_;
    DesignerOptions options_;
    QUndoStack *undo_ = nullptr;
    DesignerScene *scene_ = nullptr;
    QGraphicsView *view_ = nullptr;
    QTreeWidget *tree_ = nullptr;
    PropertyEditor *props_ = nullptr;
    QLabel *status_ = nullptr;
    double snap_ = 1.0;
    bool fitting_ = true;  // the zoom is "Ancho de página": the page follows the view's width
    int tool_ = -1;
    int selectedBand_ = -1;
    bool closing_ = false;
    int cleanIndex_ = 0;
    PreviewWindow *lastPreview_ = nullptr;
    std::vector<QAction *> toolActions_;
};

// Runs the designer modally. True when the user saved: report then holds the
// saved template. Raises nothing; errors are shown in the window.
bool editReport(Report &report, const DesignerOptions &options);

// Tests and the window script: sees the designer once it is shown (the hook
// may drive it and close it). Returns the previous hook.
using DesignerHook = std::function<void(DesignerWindow &)>;
DesignerHook setDesignerHook(DesignerHook hook);

}  // namespace rpt
