// Tests of image names by picture-name mode, the lookup of a record's image and the checked moves.
#include <QDir>

#include "mask_fixture.h"
#include "quillanorentry/mask/imagenaming.h"

using namespace masktest;

namespace {

// Fixture that points the Quillanor, image and flat folders at separate test paths and fills one
// complete record, so that each picture-name mode yields its own distinct path.
class ImageNamingTest : public MaskTest {
protected:
    DATASET rec;
    QString quillanor, images, flat;

    void SetUp() override {
        MaskTest::SetUp();
        quillanor = path("quillanor/");
        images = path("images/");
        flat = path("temp/Flat");
        store.settings.Params.QuillanorDir = quillanor;
        store.settings.Params.ImagePath = images;
        store.settings.FlatDir = flat;
        store.settings.RootDir = path("root");
        rec.Field[fld::Culture] = "Latene";
        rec.Field[fld::SiteCode] = "AT";
        rec.Field[fld::Site] = "Hallstatt";
        rec.Field[fld::KomplexNr] = "0012";
        rec.Field[fld::KomplexAlpha] = "a";
        rec.Field[fld::Tafel] = "7";
        rec.Field[fld::Prefix] = "T";
        rec.Field[fld::Abb1] = "3";
        rec.Field[fld::Abb1Alpha] = "b";
        rec.Field[fld::Zitat] = "Tafelwerk 1998";
        rec.Field[fld::Bearbeiter] = "Bea";
        rec.Field[fld::Charge] = "02";
        // Runs after every field is set, so the derived texts are built from the final values; the
        // last test reads KomplexGesamt from them.
        ComputeDerivedTexts(rec);
    }

    // Switches the configured mode before building; the caller compares folder + file as one
    // string, so the folder's trailing separator matters. EXPECT_TRUE records a failed build
    // without aborting the test.
    QString nameIn(std::uint8_t mode) {
        store.settings.Config.PictureNameMode = mode;
        QString folder, file;
        EXPECT_TRUE(tmask.BuildNameByCurrentMode(rec, folder, file));
        return folder + file;
    }
};

TEST_F(ImageNamingTest, EachModeHasItsLayout) {
    struct Case {
        std::uint8_t mode;
        QString path;
    };
    // A worked example from the fixture record: prefix "T" and plate "7" give "T007", figure "3"
    // with letter "b" gives "03b", and complex "0012" with "a" gives "0012a". Mode 0 sits under
    // the Quillanor folder. Modes 1 to 3 sit under images/Bearbeiter/Charge, and only mode 1 adds
    // the culture level. Mode 4 sits under the flat folder.
    const Case cases[] = {
        {0, "quillanor/T/Tafelwerk 1998/AT/Hallstatt/0012a/Tafelwerk 1998.T007.03b.gif"},
        {1, "images/Bea/02/Tafelwerk 1998/Latene/AT/Hallstatt/0012a/T007.03b.Tafelwerk 1998.gif"},
        {2, "images/Bea/02/Tafelwerk 1998/AT/Hallstatt/0012a/Tafelwerk 1998.T007.03b.gif"},
        {3, "images/Bea/02/Tafelwerk 1998/T007.03b.gif"},
        {4, "temp/Flat/Tafelwerk 1998/T007.03b.gif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameIn(c.mode), path(c.path)) << int(c.mode);
        // Building a name also sets ImageBaseDir as a side effect, and that value is checked here
        // for every mode.
        EXPECT_EQ(store.settings.ImageBaseDir, c.mode == 0 ? quillanor : c.mode == 4 ? flat + "/" : images);
    }
    // Without a quote, mode 0 puts the image into the base folder itself.
    rec.Field[fld::Zitat].clear();
    // With an empty quote, every subfolder level of mode 0 disappears, and the file name still
    // starts with the quote's separator dot.
    EXPECT_EQ(nameIn(0), path("quillanor/.T007.03b.gif"));
    // Mode 5 builds nothing.
    store.settings.Config.PictureNameMode = pnmNotFound;
    // Prefilled values prove that mode pnmNotFound returns true yet writes neither output.
    QString folder = "kept", file = "kept";
    EXPECT_TRUE(tmask.BuildNameByCurrentMode(rec, folder, file));
    EXPECT_EQ(folder + file, "keptkept");
}

// The lookups of many records read only the fields that name an image.
TEST_F(ImageNamingTest, TheNamesAreMadeOfTheImageNameFieldsAlone) {
    DATASET all;
    // Each field gets its own text "f1", "f2" and so on. If any field outside kImageNameFields
    // went into a name, the two results below would differ.
    for (int k = 1; k <= kFieldCount; ++k)
        all.Field[std::size_t(k)] = QString("f%1").arg(k);
    DATASET names;
    for (int k : kImageNameFields)
        names.Field[std::size_t(k)] = all.Field[std::size_t(k)];
    // Covers every mode from pnmQuillanor through pnmFlatAdmin; ASSERT stops the test at the first
    // mode that fails to build.
    for (std::uint8_t mode = pnmQuillanor; mode <= pnmFlatAdmin; ++mode) {
        QString folder, file, folder2, file2;
        ASSERT_TRUE(BuildImageName(mode, images, all, folder, file));
        ASSERT_TRUE(BuildImageName(mode, images, names, folder2, file2));
        EXPECT_EQ(folder + file, folder2 + file2) << int(mode);
    }
}

// Names are measured in the bytes the file system stores, a level at a time.
TEST_F(ImageNamingTest, ANameIsRefusedByItsBytesAndItsLevels) {
    const QString base = path("b/");
    // A worked example of the per-level byte limit: 63 emoji plus "abc" is 252 + 3 = 255 bytes and
    // passes, while 64 emoji is 256 bytes and is refused. Likewise 127 'ü' plus "x" is 255 bytes,
    // but 128 'ü' is 256.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // four bytes, two code units
    QString deepest = base; // levels to 4095 bytes with the file name "n.gif"
    // Each pass adds at most 240 'a' and a '/', and the reserve of 6 bytes leaves room for
    // "n.gif". The last level adds room + 1 bytes, which brings the length to kMaxPathBytes − 5.
    // The next room is then −1, which ends the loop, and the 5 bytes of "n.gif" reach the limit
    // exactly.
    for (qsizetype room; (room = kMaxPathBytes - deepest.toUtf8().size() - 6) > 0;)
        deepest += QString(std::min<qsizetype>(room, 240), u'a') + u'/';
    ASSERT_EQ((deepest + "n.gif").toUtf8().size(), kMaxPathBytes);
    struct Case {
        QString folder, file;
        // An empty string means the name must be accepted.
        const char* problem; // the start of the text, or nothing
    };
    // An empty level passes. Both ".." and "." levels are refused, as is a folder outside base,
    // even though "." never actually leaves it. "nn.gif" is one byte over the full-path limit that
    // "n.gif" just meets.
    const Case cases[] = {
        {base + "a/", "n.gif", ""},
        {base + "a//", "n.gif", ""}, // an empty level
        {base + QString(127, u'\u00fc') + "x/", "n.gif", ""},
        {base + QString(128, u'\u00fc') + "/", "n.gif", "A folder or file name is too long: "},
        {base, emoji.repeated(63) + "abc", ""},
        {base, emoji.repeated(64), "A folder or file name is too long: "},
        {base + "../", "n.gif", "The name leaves the image folder: "},
        {base + "a/./", "n.gif", "The name leaves the image folder: "},
        {path("other/"), "n.gif", "The name leaves the image folder: "},
        {base + "a\tb/", "n.gif", "A record field holds a control character: "},
        {deepest, "n.gif", ""},
        {deepest, "nn.gif", "The image path is too long: "},
    };
    for (const Case& c : cases) {
        const QString problem = ImageNameProblemOf(base, c.folder, c.file);
        // Tests the first character, so an empty C string selects the case where the name is
        // accepted.
        if (*c.problem == 0)
            EXPECT_EQ(problem, "") << (c.folder + c.file).left(80).toStdString();
        else
            EXPECT_TRUE(problem.startsWith(c.problem)) << problem.left(80).toStdString();
    }
    // The message quotes the whole path, with the tab shown as '?'.
    EXPECT_EQ(ImageNameProblemOf(base, base + "a\tb/", "n.gif"),
              "A record field holds a control character: " + base + "a?b/n.gif");
}

TEST_F(ImageNamingTest, FigurePartsPadOnlyASingleFirstCharacter) {
    struct Case {
        QString a1, l1, sign, a2, l2, part;
    };
    // Worked examples: a single digit is padded ("3" becomes "03"), while "12" stays as it is. A
    // letter alone stays "a". The second figure is never padded ("5"), and without a range sign
    // the second figure is dropped entirely ("3" and "9" give "03").
    const Case cases[] = {
        {"3", "b", "", "", "", "03b"}, {"3", "", "-", "5", "c", "03-5c"}, {"12", "", ",", "13", "", "12,13"},
        {"", "a", "", "", "", "a"},    {"3", "", "", "9", "", "03"},
    };
    for (const Case& c : cases) {
        rec.Field[fld::Abb1] = c.a1;
        rec.Field[fld::Abb1Alpha] = c.l1;
        rec.Field[fld::Bis] = c.sign;
        rec.Field[fld::Abb2] = c.a2;
        rec.Field[fld::Abb2Alpha] = c.l2;
        EXPECT_EQ(FigurePart(rec), c.part);
    }
    rec.Field[fld::Tafel].clear();
    // With no plate number, only the prefix remains.
    EXPECT_EQ(PlatePart(rec), "T");
}

TEST_F(ImageNamingTest, RecordTextsNeverLeadOutOfTheImageFolders) {
    // These texts try parent steps, backslashes and an absolute path. For every mode, the cleaned
    // result must stay under the cleaned base folder and hold no ".." level.
    rec.Field[fld::Zitat] = "..";
    rec.Field[fld::Bearbeiter] = "../../etc";
    rec.Field[fld::Charge] = "a\\..\\b";
    rec.Field[fld::Site] = "/abs";
    for (std::uint8_t mode = 0; mode <= 4; ++mode) {
        const QString built = nameIn(mode);
        const QString base = QDir::cleanPath(store.settings.ImageBaseDir);
        EXPECT_TRUE(QDir::cleanPath(built).startsWith(base + "/")) << built.toStdString();
        EXPECT_FALSE(built.mid(base.size()).split('/').contains("..")) << built.toStdString();
    }
}

TEST_F(ImageNamingTest, LookupTriesTheLayoutsInOrderAndSwapsGifAndPng) {
    TConfig& config = store.settings.Config;
    QString folder, file;
    // Nowhere: mode 5, mode 2's names with ".png"; the last found mode stays.
    config.LastFoundPictureNameMode = pnmOld;
    EXPECT_FALSE(tmask.FindImageOfDataSet(rec, folder, file));
    EXPECT_EQ(config.PictureNameMode, pnmNotFound);
    EXPECT_EQ(config.LastFoundPictureNameMode, pnmOld);
    // After a failure, the outputs hold the last name tried: mode 2's layout with the extension
    // swapped to ".png".
    EXPECT_EQ(folder + file,
              path("images/Bea/02/Tafelwerk 1998/AT/Hallstatt/0012a/Tafelwerk 1998.T007.03b.png"));

    // A PNG in mode 2 is found by its ".gif" name.
    touch(folder + file);
    EXPECT_TRUE(tmask.FindImageOfDataSet(rec, folder, file));
    EXPECT_EQ(config.PictureNameMode, pnmNew);
    EXPECT_EQ(config.LastFoundPictureNameMode, pnmNew);
    EXPECT_TRUE(file.endsWith(".png"));

    // Also in mode 0: mode 0 wins.
    touch(path("quillanor/T/Tafelwerk 1998/AT/Hallstatt/0012a/Tafelwerk 1998.T007.03b.gif"));
    EXPECT_TRUE(tmask.FindImageOfDataSet(rec, folder, file));
    EXPECT_EQ(config.PictureNameMode, pnmQuillanor);

    // The extension is compared as written: ".GIF" is never swapped.
    touch(path("x/pic.png"));
    QString f = path("x"), n = "pic.GIF";
    // "pic.GIF" is not swapped to ".png", so only "pic.png" would not be found. The name stays
    // unchanged, but the folder comes back with a trailing '/'.
    EXPECT_FALSE(TMask::FindImageFile(f, n));
    EXPECT_EQ(n, "pic.GIF");
    EXPECT_EQ(f, path("x/"));
    n = "pic.gif";
    // The lowercase ".gif" is swapped, the PNG is found, and the name is rewritten to match it.
    EXPECT_TRUE(TMask::ImageExistsInDir(f, n));
    EXPECT_EQ(n, "pic.png");
}

TEST_F(ImageNamingTest, ATargetNameByAMissingImageFollowsModeThree) {
    store.settings.Config.PictureNameMode = pnmNotFound;
    QString folder, file;
    // With no mode found, the mode switches to pnmFlatEntry and the target is built in mode 3's
    // layout.
    EXPECT_TRUE(tmask.BuildTargetName(folder, file, rec));
    EXPECT_EQ(store.settings.Config.PictureNameMode, pnmFlatEntry);
    EXPECT_EQ(folder + file, path("images/Bea/02/Tafelwerk 1998/T007.03b.gif"));
}

TEST_F(ImageNamingTest, CheckedMovesNeverOverwriteAndReplaceOnlyWhenAsked) {
    const QString temp = path("temp/");
    const QString target = path("target/");
    touch(temp + "Image0001.png", "new");

    // A PNG source gives a PNG target.
    EXPECT_TRUE(tmask.CheckAndMove("Image0001.png", "T007.03.gif", temp, target));
    EXPECT_EQ(contentOf(target + "T007.03.png"), "new");
    EXPECT_FALSE(QFile::exists(temp + "Image0001.png"));

    // An existing target is left alone; the source stays.
    touch(temp + "Image0002.png", "newer");
    // The target already exists, so both move and copy refuse, the target keeps "new" and the
    // waiting source stays.
    EXPECT_FALSE(tmask.CheckAndMove("Image0002.png", "T007.03.gif", temp, target));
    EXPECT_EQ(contentOf(target + "T007.03.png"), "new");
    EXPECT_TRUE(QFile::exists(temp + "Image0002.png"));
    EXPECT_FALSE(tmask.CheckAndCopy("Image0002.png", "T007.03.gif", temp, target));

    // Replace puts the waiting image over it.
    EXPECT_TRUE(tmask.CheckAndReplace("Image0002.png", "T007.03.gif", temp, target));
    EXPECT_EQ(contentOf(target + "T007.03.png"), "newer");
    EXPECT_FALSE(QFile::exists(temp + "Image0002.png"));

    // A missing source and a source that is its own target do nothing.
    EXPECT_FALSE(tmask.CheckAndMove("gone.gif", "x.gif", temp, target));
    // The source is its own target, so the call returns false and the file is untouched.
    EXPECT_FALSE(tmask.CheckAndReplace("T007.03.png", "T007.03.png", target, target));
    EXPECT_EQ(contentOf(target + "T007.03.png"), "newer");

    // A copy keeps the source.
    touch(temp + "c.gif", "c");
    EXPECT_TRUE(tmask.CheckAndCopy("c.gif", "c2.gif", temp, target));
    EXPECT_TRUE(QFile::exists(temp + "c.gif"));
    // The copy keeps its source, so the same source can be copied a second time under another
    // name.
    EXPECT_TRUE(tmask.CheckAndCopy2("c.gif", "c3.gif", temp, target));
    EXPECT_EQ(contentOf(target + "c3.gif"), "c");
}

TEST_F(ImageNamingTest, EditMovesKeepOrReplaceTheTarget) {
    const QString a = path("a"), b = path("b");
    touch(a + "/one.gif", "one");
    touch(b + "/two.gif", "two");
    // Refused because "two.gif" exists; the target keeps its content.
    EXPECT_FALSE(tmask.MoveImageIfNew("one.gif", "two.gif", a, b));
    EXPECT_EQ(contentOf(b + "/two.gif"), "two");
    EXPECT_TRUE(tmask.MoveImageIfNew("one.gif", "three.gif", a, b));
    EXPECT_FALSE(QFile::exists(a + "/one.gif"));
    EXPECT_EQ(contentOf(b + "/three.gif"), "one");

    // A rename inside one folder may replace the existing file; a missing source replaces nothing.
    EXPECT_TRUE(tmask.MoveImageReplacing("three.gif", "two.gif", b, b));
    EXPECT_EQ(contentOf(b + "/two.gif"), "one");
    EXPECT_FALSE(QFile::exists(b + "/three.gif"));
    EXPECT_FALSE(tmask.MoveImageReplacing("missing.gif", "two.gif", b, b));
    EXPECT_EQ(contentOf(b + "/two.gif"), "one");

    EXPECT_TRUE(tmask.DeleteImage("two.gif", b));
    EXPECT_FALSE(QFile::exists(b + "/two.gif"));
    // The second delete fails because the file is already gone.
    EXPECT_FALSE(tmask.DeleteImage("two.gif", b));
}

TEST_F(ImageNamingTest, LayoutMovesTakeTheRecordsImageToFlatOrQuillanor) {
    store.records.ActualDataSet = rec;
    // The record's image exists only in mode 3's layout, as a PNG.
    touch(path("images/Bea/02/Tafelwerk 1998/T007.03b.png"), "png");
    EXPECT_TRUE(tmask.CopyRecordImageToQuillanor());
    EXPECT_EQ(contentOf(path("quillanor/T/Tafelwerk 1998/AT/Hallstatt/0012a/Tafelwerk 1998.T007.03b.png")),
              "png");
    EXPECT_TRUE(QFile::exists(path("images/Bea/02/Tafelwerk 1998/T007.03b.png")));

    QFile::remove(path("quillanor/T/Tafelwerk 1998/AT/Hallstatt/0012a/Tafelwerk 1998.T007.03b.png"));
    EXPECT_TRUE(tmask.MoveRecordImageToFlat());
    EXPECT_EQ(contentOf(path("temp/Flat/Tafelwerk 1998/T007.03b.png")), "png");
    EXPECT_FALSE(QFile::exists(path("images/Bea/02/Tafelwerk 1998/T007.03b.png")));

    // Fills tmask.ImageDir and ImageFile, which DeleteRecordImage then deletes, so the lookup has
    // to come first.
    EXPECT_TRUE(tmask.FindImageOfDataSet(rec, tmask.ImageDir, tmask.ImageFile));
    EXPECT_TRUE(tmask.DeleteRecordImage());
    EXPECT_FALSE(QFile::exists(path("temp/Flat/Tafelwerk 1998/T007.03b.png")));
}

TEST_F(ImageNamingTest, AMissingImageShowsThePlaceholderAndTheStatusNamesTheMode) {
    store.records.ActualDataSet = rec;
    EXPECT_FALSE(tmask.ShowRecordImage());
    // The placeholder comes from RootDir, and the status line still names the mode, and the
    // missing image.
    EXPECT_EQ(tmask.ShownImagePath, path("root/Programm/Fehler.gif"));
    EXPECT_EQ(tmask.StatusTexts[std::make_pair(1, 0)], "Image Path: ");
    EXPECT_EQ(tmask.StatusTexts[std::make_pair(1, 3)], "ImageMode: Image not found!");
    EXPECT_TRUE(tmask.controls["ReplaceImage"].enabled);
    EXPECT_EQ(store.records.ShownDataSet, rec);

    touch(path("images/Bea/02/Tafelwerk 1998/T007.03b.gif"));
    EXPECT_TRUE(tmask.ShowRecordImage());
    EXPECT_EQ(tmask.ShownImagePath, path("images/Bea/02/Tafelwerk 1998/T007.03b.gif"));
    EXPECT_EQ(tmask.StatusTexts[std::make_pair(1, 3)], "ImageMode: FlatEntry");

    // A record without a complex shows nothing.
    store.records.ActualDataSet.KomplexGesamt.clear();
    tmask.ShownImagePath.clear();
    EXPECT_FALSE(tmask.ShowRecordImage());
    EXPECT_TRUE(tmask.ShownImagePath.isEmpty());
}

} // namespace
