// Tests of the orphan-image search on a FlatEntry job: which images are orphans, what their rows
// read back from the names and folders, and how repeated folders and repeated searches count.
#include "edit_fixture.h"
#include "quillanorentry/mask/imagenaming.h"

using namespace masktest;

namespace {

class OrphansTest : public EditTest {
protected:
    QString orphan(int n, int col) const { return cell(3, n + 1, col); }
};

TEST_F(OrphansTest, ImageThatNoRecordExpectsBecomesARowReadFromItsName) {
    open({rec(1, "A", 7, 1), rec(2, "A", 7, 2)});
    touch(imageOf("A", 7, 1));
    touch(path("images/Bea/02/A/T007.02.png")); // stored as PNG under its expected name
    touch(path("images/Bea/02/A/T007.05.gif"));
    touch(path("images/Bea/02/A/deeper/T007.09.gif")); // subfolders are not scanned
    tmask.EditRadioButtonClick();
    dialogsShown = dialogs::ScriptedMessages{};

    const TMask::OrphanCounts counts = tmask.SearchOrphansClick1();
    EXPECT_EQ(counts.orphans, 1);
    EXPECT_EQ(counts.found, 2);
    EXPECT_EQ(counts.scanned, 3);
    EXPECT_EQ(dialogsShown.texts(),
              (QStringList{"Suche nach verwaisten Bildern bei den Eingaben",
                           "verwaiste Bilder gefunden: 1, Bilder in Excel gefunden: 2"}));
    const std::pair<int, QString> cells[] = {
        {1, path("images/Bea/02/A/")}, // two parts in the name: the folder alone
        {4, "Waise"},
        {37, "7"},
        {38, ""},
        {39, "T"},
        {40, "5"},
        {42, ""},
        {53, "A"},
        {54, "Bea"},
        {55, "2"},
    };
    for (const auto& [col, value] : cells)
        EXPECT_EQ(orphan(1, col), value) << "column " << col;
    EXPECT_FALSE(orphan(1, 56).isEmpty());
}

TEST_F(OrphansTest, JobWhoseLastImageIsMissingIsStillScannedByItsLayout) {
    open({rec(1, "A", 7, 1), rec(2, "A", 7, 2)});
    touch(imageOf("A", 7, 1));
    touch(path("images/Bea/02/A/T007.05.gif"));
    tmask.EditRadioButtonClick();
    const TMask::OrphanCounts counts = tmask.SearchOrphansClick1();
    EXPECT_EQ(counts.orphans, 1);
    EXPECT_EQ(counts.found, 1);
    EXPECT_EQ(orphan(1, 40), "5");
    EXPECT_EQ(orphan(2, 4), "");
    // The search is saved with the workbook.
    EXPECT_EQ(storetest::readBook(path("job.xls")).sheet(2).text(1, 3), "Waise");
}

TEST_F(OrphansTest, QuoteFolderComingBackIsScannedAgainAndOldRowsBeyondTheCountStay) {
    open({rec(1, "A", 7, 1), rec(2, "B", 7, 1), rec(3, "A", 7, 2)});
    touch(imageOf("A", 7, 1));
    touch(imageOf("B", 7, 1));
    touch(imageOf("A", 7, 2));
    touch(path("images/Bea/02/A/T007.05-07b.gif"));
    touch(path("images/Bea/02/B/T008a.01,03.gif"));
    tmask.EditRadioButtonClick();

    TMask::OrphanCounts counts = tmask.SearchOrphansClick1();
    EXPECT_EQ(counts.orphans, 3); // A's orphan twice, B's once
    EXPECT_EQ(counts.found, 5);
    EXPECT_EQ(orphan(1, 40), "5");
    EXPECT_EQ(orphan(1, 42), "-");
    EXPECT_EQ(orphan(1, 43), "7");
    EXPECT_EQ(orphan(1, 44), "b");
    EXPECT_EQ(orphan(2, 38), "a");
    EXPECT_EQ(orphan(2, 42), ",");
    EXPECT_EQ(orphan(2, 53), "B");
    EXPECT_EQ(orphan(3, 43), "7");

    QFile::remove(path("images/Bea/02/A/T007.05-07b.gif"));
    counts = tmask.SearchOrphansClick1();
    EXPECT_EQ(counts.orphans, 1);
    EXPECT_EQ(orphan(1, 53), "B");
    EXPECT_EQ(orphan(2, 53), "B");    // the first search's later rows stay as they were
    EXPECT_EQ(orphan(3, 4), "Waise"); // the first search's surplus row stays
}

TEST_F(OrphansTest, LayoutsWithComplexFoldersAreScannedDownToTheirImages) {
    for (const std::uint8_t mode : {pnmQuillanor, pnmOld, pnmNew}) {
        SCOPED_TRACE(int(mode));
        QDir(path("images")).removeRecursively();
        QDir(path("quillanor")).removeRecursively();
        open({rec(1, "A", 7, 1)});
        const QString base = mode == pnmQuillanor ? path("quillanor/") : path("images/");
        // The record's image, another figure in its complex folder and one in another complex.
        DATASET r = store.records.ActualDataSet;
        store.xls.ReadDataSet(1, 1, r);
        QString folder, file;
        ASSERT_TRUE(BuildImageName(mode, base, r, folder, file));
        touch(folder + file);
        r.Field[fld::Abb1] = "05";
        BuildImageName(mode, base, r, folder, file);
        touch(folder + file);
        const QString sameComplex = folder + file;
        r.Field[fld::KomplexNr] = "0013";
        r.Field[fld::KomplexAlpha] = "";
        BuildImageName(mode, base, r, folder, file);
        touch(folder + file);
        tmask.EditRadioButtonClick();
        ASSERT_EQ(store.settings.Config.PictureNameMode, mode);
        dialogsShown = dialogs::ScriptedMessages{};

        const TMask::OrphanCounts counts = tmask.SearchOrphansClick1();
        EXPECT_EQ(counts.found, 1);
        EXPECT_EQ(counts.orphans, 2);
        EXPECT_EQ(counts.scanned, 3);
        QStringList paths{orphan(1, 1), orphan(2, 1)};
        EXPECT_TRUE(paths.contains(sameComplex)) << paths.join(" ").toStdString();
        for (int n : {1, 2}) {
            EXPECT_EQ(orphan(n, 53), "A");
            EXPECT_EQ(orphan(n, 37), "7");
        }
    }
}

} // namespace
