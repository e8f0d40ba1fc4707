// The entry mask's window: the user's actions wired to the core's handlers, the edit in progress
// committed before any of them runs.
#include "quillanorentry/mask/widgets/maskwindow.h"

#include <algorithm>
#include <exception>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include "platform/cursors/screencursors.h"
#include "quillanorentry/mask/waitingimages.h"
#include "quillanorentry/mask/widgets/spinbutton.h"

namespace {

// Shows the program's busy cursor (screen cursor 1) while it lives.
class BusyCursor {
public:
    // With on false the guard does nothing, so quick toggles run without the busy cursor.
    // Otherwise endBusy runs whenever the guard goes out of scope.
    explicit BusyCursor(bool on) : on_(on) {
        if (on_) cursors::beginBusy();
    }
    ~BusyCursor() {
        if (on_) cursors::endBusy();
    }
    // Not copyable, so one beginBusy is matched by exactly one endBusy.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool on_;
};

// Whether w lies in (or is) container, across the boundary of a pop-up list.
bool inside(const QWidget* w, const QWidget* container) {
    // Walks the parent chain from w upward; a null w or a chain that never meets container gives
    // false.
    for (; w; w = w->parentWidget())
        if (w == container) return true;
    return false;
}

} // namespace

// A combo answers both to a pick from its list and to typing in its line edit; a line edit only to
// typing. textEdited fires for the user's changes, not for setText, and pushing_ drops anything
// raised while values are pushed into the widgets. editing_ holds the bound widget (the combo
// itself, not its line edit), so commitEdit finds its key.
void TMaskWindow::connectInput(QWidget* widget, const QString& key) {
    QLineEdit* line = nullptr;
    if (auto* c = qobject_cast<QComboBox*>(widget)) {
        line = c->lineEdit();
        // A pick from the list is an edit of the text.
        connect(c, &QComboBox::activated, this, [this, widget, key] {
            if (pushing_) return;
            editing_ = widget;
            runChange(key);
        });
    } else {
        line = qobject_cast<QLineEdit*>(widget);
    }
    // A widget without a line edit, such as a non-editable combo, keeps only the list pick.
    if (!line) return;
    connect(line, &QLineEdit::textEdited, this, [this, widget, key] {
        if (pushing_) return;
        editing_ = widget;
        runChange(key);
    });
}

// m and hooks are references, so every lambda below reaches mask_ and *saveHooks_ directly; both
// must live as long as these connections.
void TMaskWindow::connectHandlers() {
    TMask& m = mask_;
    InputSaveHooks& hooks = *saveHooks_;
    // A name with no matching button is skipped without error. busy defaults to true, and the
    // field toggles below pass false so they run without the busy cursor. handlers_ keeps each
    // handler under its button's name.
    const auto click = [this](const char* name, std::function<void()> handler, bool busy = true) {
        QAbstractButton* b = control<QAbstractButton>(QString::fromLatin1(name));
        if (!b) return;
        handlers_[b->objectName()] = handler;
        connect(b, &QAbstractButton::clicked, this, [this, handler, busy] { runAction(handler, busy); });
    };
    // Only the up handler goes into handlers_ under the spin button's name. Both directions run
    // without the busy cursor.
    const auto spinner = [this](const char* name, std::function<void()> down, std::function<void()> up) {
        TSpinButton* s = control<TSpinButton>(QString::fromLatin1(name));
        handlers_[s->objectName()] = up;
        connect(s, &TSpinButton::downClicked, this, [this, down] { runAction(down, false); });
        connect(s, &TSpinButton::upClicked, this, [this, up] { runAction(up, false); });
    };

    // Scans, plates and the links between the two plate rows.
    click("OpenScan", [&m, this] { m.OpenScanClick(*this); });
    click("BrowseForScans", [this] { BrowseForScansDirectory(); });
    spinner(
        "TafelNumSpinButton1", [&m] { m.TafelNumSpinButton1DownClick(); },
        [&m] { m.TafelNumSpinButton1UpClick(); });
    spinner(
        "TafelAlphaSpinButton1", [&m] { m.TafelAlphaSpinButton1DownClick(); },
        [&m] { m.TafelAlphaSpinButton1UpClick(); });
    spinner(
        "TafelNumSpinButton2", [&m] { m.TafelNumSpinButton2DownClick(); },
        [&m] { m.TafelNumSpinButton2UpClick(); });
    spinner(
        "TafelAlphaSpinButton2", [&m] { m.TafelAlphaSpinButton2DownClick(); },
        [&m] { m.TafelAlphaSpinButton2UpClick(); });
    click(
        "VerbundenCheckBox1", [&m] { m.VerbundenCheckBox1Click(); }, false);
    click(
        "VerbundenCheckBox2", [&m] { m.VerbundenCheckBox2Click(); }, false);
    click(
        "VerbundenCheckBox3", [&m] { m.VerbundenCheckBox3Click(); }, false);

    // Complex and figures.
    spinner(
        "KomplexNumSpinButton1", [&m] { m.KomplexNumSpinButton1DownClick(); },
        [&m] { m.KomplexNumSpinButton1UpClick(); });
    spinner(
        "KomplexAlphaSpinButton1", [&m] { m.KomplexAlphaSpinButton1DownClick(); },
        [&m] { m.KomplexAlphaSpinButton1UpClick(); });
    spinner(
        "Abb1SpinButton1", [&m] { m.Abb1SpinButton1DownClick(); }, [&m] { m.Abb1SpinButton1UpClick(); });
    spinner(
        "Abb1AlphaSpinButton1", [&m] { m.Abb1AlphaSpinButton1DownClick(); },
        [&m] { m.Abb1AlphaSpinButton1UpClick(); });
    spinner(
        "Abb2SpinButton1", [&m] { m.Abb2SpinButton1DownClick(); }, [&m] { m.Abb2SpinButton1UpClick(); });
    spinner(
        "Abb2AlphaSpinButton1", [&m] { m.Abb2AlphaSpinButton1DownClick(); },
        [&m] { m.Abb2AlphaSpinButton1UpClick(); });
    click(
        "IncAbbGesamt", [&m] { m.IncAbbGesamtClick(); }, false);
    // name[4] tells the two apart: "CopyFromClipboard1"[4] is 'F' and "Copy2Clipboard1"[4] is '2'.
    // The actions are wired directly, not through click, and run with the default busy cursor.
    for (const char* name : {"CopyFromClipboard1", "Copy2Clipboard1"}) {
        QAction* a = findChild<QAction*>(QString::fromLatin1(name));
        const bool from = name[4] == 'F';
        connect(a, &QAction::triggered, this, [this, &m, from] {
            runAction([this, &m, from] {
                if (from)
                    m.CopyFromClipboard1Click(clipboard_);
                else
                    m.Copy2Clipboard1Click(clipboard_);
            });
        });
    }

    // Single fields, modes and flags.
    click(
        "AnzahlButton", [&m] { m.AnzahlButtonClick(); }, false);
    click(
        "IncCharge", [&m] { m.IncChargeClick(); }, false);
    click(
        "TafelRadioButton", [&m] { m.TafelRadioButtonClick(); }, false);
    click(
        "KomplexRadioButton", [&m] { m.KomplexRadioButtonClick(); }, false);
    click(
        "NormalRadioButton", [&m] { m.NormalRadioButtonClick(); }, false);
    click(
        "AlphaModeCheckBox", [&m] { m.AlphaModeCheckBoxClick(); }, false);
    click(
        "SexCheckBox", [&m] { m.SexCheckBoxClick(); }, false);

    // Entry mode, navigation, sort orders, search, orphans.
    click("InputRadioButton", [&m, &hooks] { m.InputRadioButtonClick(hooks); });
    click("EditRadioButton", [&m] { m.EditRadioButtonClick(); });
    click("FirstButton", [&m] { m.FirstButtonClick(); });
    click("BackButton", [&m] { m.BackButtonClick(); });
    click("ForeButton", [&m] { m.ForeButtonClick(); });
    click("LastButton", [&m] { m.LastButtonClick(); });
    click("GotoButton", [&m] { m.GotoButtonClick(); });
    click("CloneButton", [&m, this] { m.CloneButtonClick(*this); });
    click("ZitatButton", [&m] { m.ZitatButtonClick(); });
    click("BearbeiterButton", [&m] { m.BearbeiterButtonClick(); });
    click("KomplexButton", [&m] { m.KomplexButtonClick(); });
    click("DateTimeButton", [&m] { m.DateTimeButtonClick(); });
    click("GoNextItem", [&m] { m.GoNextItemClick(); });
    click("GoLastItem", [&m] { m.GoLastItemClick(); });
    click("GoNextSubItem", [&m] { m.GoNextSubItemClick(); });
    click("GoLastSubItem", [&m] { m.GoLastSubItemClick(); });
    click("GoNextError", [&m] { m.GoNextErrorClick1(); });
    click("GoLastError", [&m] { m.GoLastErrorClick1(); });
    click("SuchButton", [&m] { m.SuchButtonClick(); });
    click("SearchOrphans", [&m] { m.SearchOrphansClick1(); });

    // The administrator's tools.
    click("DataErrors", [&m] { m.DataErrorsClick(); });
    click("DeleteDoubles", [&m] { m.MarkDoublesClick(); });
    click("MissingFiguresButton1", [&m] { m.MissingPlatesAndFiguresClick(); });
    click("CreateSubplates", [&m] { m.CreateSubplatesClick(); });
    click("Move2FlatButton1", [&m] { m.Move2FlatButton1Click(); });
    click("Move2QuillanorButton1", [&m] { m.Move2QuillanorButton1Click(); });

    // Images.
    click("EditImage", [&m, this] { m.EditImageClick(*this, *this); });
    click("SeparateImage", [&m, this] { m.SeparateImageClick(*this); });
    click("InsertImageFromTemp", [&m, &hooks] { m.InsertImageFromTempClick(hooks); });
    click("InsertImageFromPlate", [&m, this] { m.InsertImageFromPlateClick(*this); });
    click("ReplaceImage", [&m, &hooks, this] { m.ReplaceImageClick(*this, hooks); });
    click("DelButton", [&m, &hooks] { m.DelButtonClick(hooks); });
    click(
        "RotateLeftSpeedButton1", [this] { RotateLeftSpeedButton1Click(); }, false);
    click(
        "RotateRightSpeedButton1", [this] { RotateRightSpeedButton1Click(); }, false);
    click(
        "Rotate180SpeedButton1", [this] { Rotate180SpeedButton1Click(); }, false);
    click("SaveBtn", [this] { SaveBtnClick(); });
    click("btnBrowseForSymbol", [&m, this] { m.btnBrowseForSymbolClick(*this); });

    // The buttons at the bottom.
    click("SaveButton", [&m, &hooks] { m.SaveButtonClick(hooks); });
    click("ExitButton", [this] { ExitButtonClick(); });
    click("Undo", [&m, &hooks] { m.UndoClick(hooks); });
    click("ScreenShot", [this] { ScreenShotClick(); });
    click("BrowseKomplex", [this] { BrowseKomplexClick(); });
    click("BrowseTemp", [this] { BrowseTemp1(); });
    click("EditTempButton1", [this] { EditTempButton1Click(); });
    click("ClearTempButton1", [&m, this] { m.ClearTempButton1Click(*this); });

    // What runs on every change of a field's text (the filters keep numbers numbers).
    changes_ = {
        {QStringLiteral("KomplexEdit"), [&m] { m.KomplexPreventCharInNumericalOnChange(); }},
        {QStringLiteral("ChargeEdit"), [&m] { m.ChargePreventCharInNumericalOnChange(); }},
        {QStringLiteral("Tafel1Edit"), [&m] { m.TafelPreventCharInNumericalOnChange(); }},
        {QStringLiteral("Tafel2Edit"), [&m] { m.TafelPreventCharInNumericalOnChange(); }},
        {QStringLiteral("Alter1Edit"), [&m] { m.Alter1PreventCharInNumericalOnChange(); }},
        {QStringLiteral("Alter2Edit"), [&m] { m.Alter2PreventCharInNumericalOnChange(); }},
        {QStringLiteral("Abb1Edit"), [&m] { m.Abb1PreventCharInNumericalOnChange(); }},
        {QStringLiteral("Abb2Edit"), [&m] { m.Abb2PreventCharInNumericalOnChange(); }},
        {QStringLiteral("AnzahlEdit"), [&m] { m.AnzahlPreventCharInNumericalOnChange(); }},
        {QStringLiteral("bisComboBox"), [&m] { m.BisPreventNonBisCharOnChange(); }},
        {QStringLiteral("Abb1AlphaEdit"), [&m] { m.Abb1AlphaEditExit(); }},
        {QStringLiteral("Abb2AlphaEdit"), [&m] { m.Abb2AlphaEditExit(); }},
        {QStringLiteral("RecordEdit"),
         [&m] { m.RecordEditChange(m.controls.text(QStringLiteral("RecordEdit"))); }},
    };
}

// Pulls the widgets' values into the mask, then commits the pending field, then runs the handler,
// so the handler sees the latest text and a finished edit. Any exception becomes an error message
// and is not passed on; the window then recounts the waiting images and pushes the mask back into
// the widgets.
void TMaskWindow::runAction(const std::function<void()>& handler, bool busy) {
    BusyCursor cursor(busy);
    // A non-zero depth_ tells onFocusChanged that an action is running, so focus moves caused by
    // the handler don't start a commit of their own.
    ++depth_;
    try {
        pullFromWidgets();
        commitEdit();
        handler();
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    } catch (...) {
        messages_.show(dialogs::MsgType::Error, QStringLiteral("An unexpected error occurred."),
                       dialogs::Button::OK);
    }
    --depth_;
    // True when the temp folder holds at least one PNG file.
    waitingImages_ = CountPngFiles(mask_.store().settings.TempDir) > 0;
    pushToWidgets();
}

// Neither pulls nor commits, and lets exceptions through to its caller. On a throw it still
// restores depth_ and pushes the mask to the widgets before rethrowing, so the window shows
// whatever the step changed before it failed.
void TMaskWindow::runStep(const std::function<void()>& step) {
    ++depth_;
    try {
        step();
    } catch (...) {
        --depth_;
        pushToWidgets();
        throw;
    }
    --depth_;
    waitingImages_ = CountPngFiles(mask_.store().settings.TempDir) > 0;
    pushToWidgets();
}

// editing_ is cleared before the commit, so a commit that throws or triggers focus changes never
// commits the same field twice. An unbound widget is only forgotten.
void TMaskWindow::commitEdit() {
    if (!editing_) return;
    const Bound* b = boundOf(editing_);
    editing_ = nullptr;
    if (b) mask_.CommitControl(b->key);
}

// The key is the field's object name.
void TMaskWindow::runChange(const QString& key) {
    const auto it = changes_.find(key);
    if (it == changes_.end()) {
        // Without a change handler the text only goes into the controls.
        if (const Bound* b = boundOf(control<QWidget>(key))) {
            // Any kind other than Edit is taken to be a combo; only edits and combos call
            // connectInput.
            if (b->kind == Kind::Edit)
                mask_.controls[key].text = static_cast<QLineEdit*>(b->widget)->text();
            else
                mask_.controls[key].text = static_cast<QComboBox*>(b->widget)->currentText();
        }
        return;
    }
    // Only std::exception is caught here. depth_ is raised as in runAction, so focus changes
    // during the handler don't commit.
    ++depth_;
    try {
        pullFromWidgets();
        it->second();
    } catch (const std::exception& e) {
        messages_.show(dialogs::MsgType::Error, QString::fromLocal8Bit(e.what()), dialogs::Button::OK);
    }
    --depth_;
    // Keeps the caret where the user typed when the handler changed nothing before it.
    QLineEdit* line = qobject_cast<QLineEdit*>(control<QWidget>(key));
    if (auto* box = qobject_cast<QComboBox*>(control<QWidget>(key))) line = box->lineEdit();
    const int caret = line ? line->cursorPosition() : 0;
    const QString before = line ? line->text() : QString();
    pushToWidgets();
    // When pushing changed the text, the caret goes back clamped to the new length. Typing "12a"
    // with the caret at 3, filtered to "12", leaves it at 2.
    if (line && line->text() != before) line->setCursorPosition(std::min(caret, int(line->text().size())));
}

// Nothing happens while values are pushed or the window closes.
void TMaskWindow::onFocusChanged(QWidget* old, QWidget* now) {
    if (pushing_ || closing_) return;
    // Focus going to a message box or another window is no exit; the exit comes when it returns
    // and moves on inside the mask.
    if (!now || !inside(now, this)) return;
    // Focus moving into the edited widget itself, such as a combo's pop-up list, keeps the edit
    // open. Leaving it commits through an empty action, which pulls, commits and pushes; while an
    // action or change runs, the pending field is only forgotten.
    if (editing_ && !inside(now, editing_)) {
        if (depth_ == 0)
            runAction([this] {}, false);
        else
            editing_ = nullptr;
    }
    Q_UNUSED(old);
    // The newly focused bound widget becomes the field in progress, to be committed when focus
    // leaves it.
    if (const Bound* b = boundOf(now)) editing_ = b->widget;
}
