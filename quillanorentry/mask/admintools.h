// The administrator's tools on the whole job workbook: data errors, duplicates, missing plates and
// figures, sub-plates, and the moves into the FlatAdmin and image-database layouts with the stamp.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "platform/dialogs/messages.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/store/jobstore.h"

class TMask;

// The administrator's tools, each a walk over every record of the job store. TMask makes one for
// a run of a tool through its entry points (DataErrorsClick ...), which refuse a workbook open
// read-only and show the record shown before again afterwards. The tools name, move and copy the
// images through the mask's image naming, tell the mask's AdminProgress how far they have come,
// save the workbook once when they wrote to it and report what they did.
class AdminTools {
public:
    AdminTools(TMask& mask, JobStore& store, dialogs::Messages& messages);

    // Marks every record whose image no layout holds ("Error n.f." in column 2, where its image is
    // expected in column 61) after clearing the earlier marks; a stamp in column 61 stays.
    void DataErrors();
    // Marks with "Error double" every record that equals the one before it in the quote order.
    void MarkDoubles();
    // Lists the missing plates and figures of the quote order in the sheet "OrphanImages".
    void MissingPlatesAndFigures();
    // Letters the complexes of a plate with several complexes A, B, ... and moves their images to
    // the new names. A record whose image cannot take its new name keeps its letter.
    void CreateSubplates();
    // Moves every record's image into the FlatAdmin layout (never over an image there).
    void Move2Flat();
    // Copies every record's image into the image database's layout and stamps the record (with
    // onlyStamp also those already there); then deletes the FlatAdmin images of the records whose
    // image the database layout holds.
    void Move2Quillanor(bool onlyStamp);

private:
    // A walk that read positions first to last without looking their images up leaves the mode
    // of the last image found as the lookups would have: the images of positions last, last - 1
    // ... are looked up until one is found. rowAt gives a position's record number.
    void lookUpLastImage(std::uint32_t first, std::uint32_t last,
                         const std::function<std::uint32_t(std::uint32_t)>& rowAt);
    // Reads the fields that name record i's image into names and looks the image up, as reading
    // the record does: the walks read a record whole only where they change it (readWhole, into
    // the current record, as ReadDataSet leaves it but for the lookup).
    bool lookUpImage(std::uint32_t i, DATASET& names, ImageNameParts* parts = nullptr);
    DATASET& readWhole(std::uint32_t i);
    void reportProgress(std::uint32_t done, std::uint32_t total);
    // Where the image of rec is expected: the layout of the image last found.
    QString expectedImagePath(const DATASET& rec);
    // Tells the user which images a tool left where they were, and why.
    void reportLeftImages(const QString& english, const QString& german, const QStringList& left);
    // The image last looked up, with the reason its name was refused when there is one.
    QString lastImageWithProblem() const;
    QString tx(const char* key) const;

    TMask& mask_;
    JobStore& store_;
    dialogs::Messages& messages_;
};
