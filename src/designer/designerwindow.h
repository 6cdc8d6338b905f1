#pragma once

#include "base/result.h"
#include "report/datasource.h"
#include "report/document.h"
#include "report/renderer.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QDialog;
class QDoubleSpinBox;
class QScrollArea;

namespace reportview { class PreviewWidget; }

namespace designer {

class DesignCanvas;
class DesignDocument;
class PropertyPanel;
class VariablesPanel;

// The report designer: "報表設計" on one layout file, with the report-design menu
// (檔案, 編輯, 檢視), the palette, alignment and grid toolbars, the property panel and the
// report variables. Preview and print run the layout over the data it was opened with.
class DesignerWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit DesignerWindow(QWidget *parent = nullptr);
    ~DesignerWindow() override;

    // Opens the layout file; data (may be null, not owned) is what preview and print show.
    base::Status open(const QString &path, report::DataSource *data);

    DesignDocument *document() const { return m_doc; }
    DesignCanvas *canvas() const { return m_canvas; }
    PropertyPanel *properties() const { return m_properties; }
    VariablesPanel *variables() const { return m_variables; }
    // A menu or toolbar action by object name: "close", "save", "saveAs", "revert",
    // "pageSetup", "preview", "print", "undo", "redo", "cut", "copy", "paste", "selectAll",
    // "toolbars", "delete", "toolSelect", "toolLabel", "toolField", "toolLine",
    // "toolRectangle", "toolPicture", "alignLeft", "alignRight", "alignTop", "alignBottom",
    // "sameWidth", "sameHeight", "addGroup", "removeBand".
    QAction *action(const QString &name) const;
    // What the preview's runs get besides the data: the printing screen as frm, the program's
    // variables and functions (frm: this window when none is given).
    void setRunOptions(const report::RenderOptions &options) { m_run = options; }
    // The preview of the last "預覽", or null.
    reportview::PreviewWidget *previewWidget() const;

    // What the window asks the user; replaced for headless use. saveAsPath returns the
    // chosen file ("" when cancelled); saveQuestion answers "save the changes?" with
    // QMessageBox::Save, Discard or Cancel; alert shows a failure.
    struct Prompts
    {
        std::function<QString()> saveAsPath;
        std::function<int()> saveQuestion;
        std::function<void(const QString &)> alert;
    };
    void setPrompts(const Prompts &p);

    // Each tells a failure through the alert prompt; false also when cancelled.
    bool saveFile();
    bool saveFileAs();
    bool revertFile();
    bool preview();
    bool printLayout();
    void editPageSetup();
    void showToolbars();

signals:
    // The window closed (after the save question, when it was not cancelled).
    void closed();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QAction *makeAction(const char *name, const QString &text, const QString &tip,
                        const QKeySequence &key = {});
    void buildMenus();
    void buildToolbars();
    void updateTitle();
    // Runs the layout over the data (an empty cursor when there is none); false after an alert.
    bool renderLayout(report::Document *out);
    void alert(const QString &message);

    DesignDocument *m_doc;
    DesignCanvas *m_canvas;
    QScrollArea *m_scroll;
    PropertyPanel *m_properties;
    VariablesPanel *m_variables;
    QCheckBox *m_snap;
    QDoubleSpinBox *m_step, *m_zoom;
    report::DataSource *m_data = nullptr;
    report::RenderOptions m_run;
    QPointer<QDialog> m_previewWindow;
    reportview::PreviewWidget *m_preview = nullptr;
    QPointer<QDialog> m_toolbarsDialog;
    Prompts m_prompts;
};

// Opens the designer on a layout file and waits until it is closed (the print protocol's
// "MODIFY"). data, which may be null, is what its preview shows. Returns true when the
// layout file was saved while the designer was open; false also when it could not be
// opened (after telling why) and when parent went away while the designer was open (the
// designer, a child of parent, goes with it).
bool openDesigner(const QString &layoutPath, report::DataSource *data, QWidget *parent = nullptr);

// Shows an opened window application-modal and waits until it closes; true when its layout was
// saved meanwhile. The window is deleted afterwards (once, also when its parent went first).
bool runUntilClosed(const QPointer<DesignerWindow> &window);

} // namespace designer
