// TMask's administration: the entry points of the administrator's tools and of the orphan search,
// the refusal of what would change a workbook open read-only, the record shown again afterwards.
#include <algorithm>

#include "quillanorentry/mask/admintools.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/mask/orphans.h"

const QStringList& TMask::WorkbookChangingControls() {
    static const QStringList names = {
        "SaveButton",           "DelButton",        "ReplaceImage",         "InsertImageFromTemp",
        "InsertImageFromPlate", "SeparateImage",    "CloneButton",          "Undo",
        "SearchOrphans",        "DataErrors",       "DeleteDoubles",        "MissingFiguresButton1",
        "CreateSubplates",      "Move2FlatButton1", "Move2QuillanorButton1"};
    return names;
}

bool TMask::refuseReadOnly() {
    if (!WorkbookReadOnly()) return false;
    if (!readOnlyTold_) {
        readOnlyTold_ = true;
        const QString& file = store_.jobs.CurrentJob.ExcelFileName;
        reportError(
            QStringLiteral("The job workbook \"%1\" is open read-only (another program holds it): "
                           "nothing can be saved, deleted, replaced, inserted or taken back, and the "
                           "administration tools do not run.")
                .arg(file),
            QStringLiteral("Die Auftragsdatei \"%1\" ist nur zum Lesen ge\u00f6ffnet (ein anderes "
                           "Programm h\u00e4lt sie): nichts kann gespeichert, gel\u00f6scht, ersetzt, "
                           "eingef\u00fcgt oder zur\u00fcckgenommen werden, und die "
                           "Verwaltungswerkzeuge laufen nicht.")
                .arg(file));
    }
    return true;
}

std::uint32_t TMask::positionOfRecord(std::uint32_t row) const {
    const TXLSForm& x = store_.xls;
    const std::uint8_t order = x.SortOrder[0];
    if (order <= soQuoteByComplex && x.IndexBuilt(order))
        for (std::uint32_t p = 1; p <= x.RecordCount; ++p)
            if (x.GetRowOfSortPosition(p) == row) return p;
    return row;
}

std::uint32_t TMask::shownRecordNumber() const {
    const TXLSForm& x = store_.xls;
    return std::min(x.CurrentRow, x.RecordCount);
}

void TMask::reshowRecord(std::uint32_t row) {
    TXLSForm& x = store_.xls;
    MaskResultCode = 100;
    MaskUnchanged = true;
    if (x.RecordCount == 0) return;
    row = std::clamp<std::uint32_t>(row, 1, x.RecordCount);
    x.RecordPosition = positionOfRecord(row);
    readRecordNumber(row);
    SetSaveEnabled(false);
    finishMove();
}

bool TMask::runAdminTool(const std::function<void(AdminTools&)>& tool, bool sorts, bool actsOnFound,
                         bool actsOnMissing) {
    if (refuseReadOnly()) return false;
    const std::uint32_t shown = store_.xls.CurrentRow;
    {
        // Each tool looks up the images of many records in few folders.
        struct Listings {
            TMask& mask;
            Listings(TMask& m, bool found, bool missing) : mask(m) {
                mask.BeginImageListings(found, missing);
            }
            ~Listings() { mask.EndImageListings(); }
        } listings(*this, actsOnFound, actsOnMissing);
        AdminTools tools(*this, store_, *messages_);
        tool(tools);
    }
    if (sorts) showSortCaptions(store_.xls.SortOrder[0], false);
    reshowRecord(shown);
    return true;
}

bool TMask::DataErrorsClick() {
    return runAdminTool([](AdminTools& t) { t.DataErrors(); }, false, false, true);
}

bool TMask::MarkDoublesClick() {
    // The duplicates and the missing entries never use an image.
    return runAdminTool([](AdminTools& t) { t.MarkDoubles(); }, true, false, false);
}

bool TMask::MissingPlatesAndFiguresClick() {
    return runAdminTool([](AdminTools& t) { t.MissingPlatesAndFigures(); }, true, false, false);
}

bool TMask::CreateSubplatesClick() {
    // A record whose image is missing takes its letter without it.
    return runAdminTool([](AdminTools& t) { t.CreateSubplates(); }, true, true, true);
}

bool TMask::Move2FlatButton1Click() {
    // It acts on the images found only through the mask's checked move, which asks the folders;
    // the records whose images are missing are left alone.
    return runAdminTool([](AdminTools& t) { t.Move2Flat(); }, false, false, false);
}

bool TMask::Move2QuillanorButton1Click() {
    return runAdminTool([this](AdminTools& t) { t.Move2Quillanor(controls["OnlyStampCheckBox"].checked); },
                        false, true, false);
}

TMask::OrphanCounts TMask::SearchOrphansClick1() {
    OrphanCounts counts;
    if (refuseReadOnly()) return counts;
    return OrphanSearch(store_, *messages_, StatusTexts).Run();
}
