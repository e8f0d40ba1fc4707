// The store's calls out of itself: into the entry mask and into the message layer.
#pragma once

#include <QString>

struct DATASET;

// The buttons of a message dialog; a set is their bitwise or.
enum MsgDlgButton : unsigned {
    mbNone = 0,
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
};
using MsgDlgButtons = unsigned;

enum class MsgDlgType { Warning, Error, Information, Confirmation };

// Shows the program's message dialogs. The application's message layer implements it with
// windows; tests answer it. The store never opens a window itself.
class MessageDialogs {
public:
    virtual ~MessageDialogs() = default;
    // Shows text with the given type and buttons; returns the button chosen (mbCancel, or mbNo
    // when there is no Cancel button, for a dialog closed without one).
    virtual MsgDlgButton MessageDlg(const QString& text, MsgDlgType type, MsgDlgButtons buttons) = 0;
};

// The plate of the scan to open, as the mask's first plate controls hold it
// (Prefix1ComboBox, Tafel1Edit, Tafel1AlphaEdit).
struct PlateToOpen {
    QString prefix;
    QString plate;
    QString letter;
    bool operator==(const PlateToOpen&) const = default;
};

// What the store asks of the entry mask (TMask). The mask implements it; tests give a fake.
class MaskHooks {
public:
    virtual ~MaskHooks() = default;
    // TMask.FindImageOfDataSet: locates the image of rec, setting the mask's current image folder,
    // file name and picture-name mode; true when the image was found.
    virtual bool FindImageOfDataSet(const DATASET& rec) = 0;
    // TMask.AutoIncrementFiguresGesamt: moves the figure fields of the current record on.
    virtual void AutoIncrementFiguresGesamt() = 0;
    // Puts text into panel `panel` (from 0) of the mask's status bar `bar` (1, 2 or 3).
    virtual void ShowStatusText(int bar, int panel, const QString& text) = 0;
    // The mask's site counter.
    virtual void ShowSitesCount(int count) = 0;
    virtual PlateToOpen GetPlateToOpen() const = 0;
    virtual void SetPlateToOpen(const PlateToOpen& plate) = 0;
};
