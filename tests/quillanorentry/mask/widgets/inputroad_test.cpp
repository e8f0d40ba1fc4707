// The input road through the whole program: main window, Input Mode, the mask with waiting images,
// the controls filled as a user fills them, Save; the existing-image answers; Undo.
#include "road_fixture.h"

using namespace roadtest;

namespace {

class InputRoad : public Road {
protected:
    QString site;

    // A record of plate T007, figure 01, co-worker Bea, batch 02, quote Q, typed field by field;
    // figures are counted without restarts, so that the complex leaves the plate letter alone.
    void fillMask() {
        press("NormalRadioButton");
        // The required fields that a list fills: a record without them is not saved.
        for (const char* list : {"CultureComboBox", "SiteTypeComboBox", "HauptTypComboBox"}) {
            const QString first = control<QComboBox>(list)->itemText(0);
            ASSERT_FALSE(first.isEmpty()) << list;
            type(list, first);
        }
        site = control<QComboBox>("FuOComboBox")->itemText(0);
        ASSERT_FALSE(site.isEmpty());
        type("FuOComboBox", site);
        type("Prefix2ComboBox", "T");
        type("Tafel2Edit", "7");
        type("KomplexEdit", "12");
        type("Abb1Edit", "1");
        type("ZitatEdit", "Q");
        type("BearbeiterEdit", "Bea");
        type("ChargeEdit", "2");
        type("KommentarEdit", "Fibel aus Bronze");
    }
};

TEST_F(InputRoad, TwoWaitingImagesBecomeTwoRecordsAndTheMaskShowsTheNextFigure) {
    start();
    writePng(temp("Image0001.png"), 31);
    writePng(temp("Image0002.png"), 32);

    QStringList shown;
    throughMenu("InputMode2", [&] {
        shown << mask().statusText(1, 1);
        fillMask();
        // Leaving the field padded the figure.
        EXPECT_EQ(text("Abb1Edit"), "01");
        press("SaveButton");
        shown << text("Abb1Edit") << mask().statusText(1, 1);
        press("SaveButton");
        shown << text("Abb1Edit");
        EXPECT_FALSE(control<QPushButton>("SaveButton")->isEnabled()) << "no image waits";
    });

    EXPECT_EQ(shown, QStringList({temp("Image0001.png"), "02", temp("Image0002.png"), "03"}));
    EXPECT_EQ(widthOf(image("T007.01.png")), 31);
    EXPECT_EQ(widthOf(image("T007.02.png")), 32);
    EXPECT_TRUE(QDir(program->store().settings.TempDir).entryList({"*.png"}, QDir::Files).isEmpty());
    const xls::Workbook book = onDisk();
    EXPECT_EQ(book.sheet(0).rowCount(), 3);
    for (int record : {1, 2}) {
        SCOPED_TRACE(record);
        EXPECT_EQ(field(book, record, fld::Abb1), QString::number(record));
        EXPECT_EQ(field(book, record, fld::Tafel), "7");
        EXPECT_EQ(field(book, record, fld::Zitat), "Q");
        EXPECT_EQ(field(book, record, fld::Bearbeiter), "Bea");
        EXPECT_EQ(field(book, record, fld::KomplexNr), "12");
        EXPECT_EQ(field(book, record, fld::Site), site);
        EXPECT_EQ(field(book, record, fld::LfdNr), QString::number(record));
    }
    EXPECT_EQ(program->mask().core().MaskResultCode, 102);
}

TEST_F(InputRoad, TheExistingImageDialogsAnswers) {
    struct Case {
        const char* button;
        QString rowFigure;  // empty: no row
        QStringList images; // the images after the save, by width
        bool stillWaiting;
    };
    const Case cases[] = {
        {"IncrementImageButton", "2", {"T007.01.png=10", "T007.02.png=33"}, false},
        {"ReplaceImageButton", "", {"T007.01.png=33"}, false},
        {"CancelButton", "", {"T007.01.png=10"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        restart();
        writePng(image("T007.01.png"), 10);
        writePng(temp("Image0001.png"), 33);
        QString caption;
        throughMenu("InputMode2", [&] {
            fillMask();
            QTimer::singleShot(0, &mask(), [&] {
                auto* dialog = mask().ImageAlreadyExists;
                caption = dialog->windowTitle();
                dialog->findChild<QPushButton*>(c.button)->click();
            });
            press("SaveButton");
        });
        EXPECT_EQ(caption, "Image already Exists?" + image("T007.01.png"));
        QStringList images;
        for (const QString& name : QDir(path("images/Bea/02/Q")).entryList(QDir::Files, QDir::Name))
            images << name + "=" + QString::number(widthOf(image(name)));
        EXPECT_EQ(images, c.images);
        const xls::Workbook book = onDisk();
        EXPECT_EQ(book.sheet(0).rowCount(), c.rowFigure.isEmpty() ? 1 : 2);
        if (!c.rowFigure.isEmpty()) {
            EXPECT_EQ(field(book, 1, fld::Abb1), c.rowFigure);
        }
        EXPECT_EQ(QFile::exists(temp("Image0001.png")), c.stillWaiting);
    }
}

TEST_F(InputRoad, UndoPutsTheLastImageBackAndThenDeletesItsRow) {
    start();
    writePng(temp("Image0001.png"), 31);
    writePng(temp("Image0002.png"), 32);
    throughMenu("InputMode2", [&] {
        fillMask();
        press("SaveButton");
        press("SaveButton");
        press("Undo");
        EXPECT_EQ(mask().statusText(1, 1), temp("Image0001.png"));
    });
    EXPECT_EQ(widthOf(temp("Image0001.png")), 32);
    EXPECT_FALSE(QFile::exists(image("T007.02.png")));
    EXPECT_EQ(widthOf(image("T007.01.png")), 31);
    const xls::Workbook book = onDisk();
    EXPECT_EQ(book.sheet(0).rowCount(), 2);
    EXPECT_EQ(field(book, 1, fld::Abb1), "1");
}

TEST_F(InputRoad, AButtonActsOnTheEditInProgressAlsoWithoutTakingTheFocus) {
    start();
    writePng(temp("Image0001.png"), 31);
    throughMenu("InputMode2", [&] {
        fillMask();
        type("Abb1Edit", "7");
        // Clicked without the focus leaving the field (a shortcut, a button that takes no focus).
        control<QPushButton>("SaveButton")->click();
        EXPECT_EQ(text("Abb1Edit"), "08");
    });
    EXPECT_EQ(widthOf(image("T007.07.png")), 31);
    EXPECT_EQ(field(onDisk(), 1, fld::Abb1), "7");
}

} // namespace
