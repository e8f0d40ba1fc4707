// The mask window on the smallest screen it is used on (1280 x 800) in every mode and in the
// languages the program ships: the window fits with its title bar without scrolling, and no control
// is cut, outside its group or on top of another; in Arabic the record buttons' arrows point the way
// the buttons run.
#include <algorithm>
#include <map>

#include <QLayout>
#include <QScrollArea>

#include "platform/i18n/dispatcher.h"
#include "road_fixture.h"
#include "tests/layoutsupport.h"

using namespace roadtest;

namespace {

class MaskLayout : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        registry->writeString(regkeys::params(), "ProjectName", "Awaren");
        storetest::writeBook(
            path("job.xls"),
            {{"Data", {storetest::headerRow(), plateRecord(1, 1), plateRecord(2, 3), plateRecord(3, 5)}},
             {"Indices", {}},
             {"OrphanImages", {}}});
        for (int figure : {1, 3, 5})
            writePng(image(QString("T007.%1.gif").arg(figure, 2, 10, QChar('0'))), 40 + figure);
        start();
    }

    // The window at a size, laid out; what is cut or misplaced there.
    QStringList faultsAt(QSize size) {
        mask().resize(size);
        mask().layout()->activate();
        QApplication::processEvents();
        QStringList faults = layoutcheck::cutCaptions(&mask());
        faults << layoutcheck::misplaced(&mask());
        return faults;
    }

    // The checks of one mode in one language.
    void check(const QString& mode) {
        SCOPED_TRACE(mode.toStdString());
        // Paths in deep folders in the status bars.
        TMask& core = program->mask().core();
        const QString deep = QDir::homePath() + "/.local/share/Ombrix Ltd/QuillanorEntry/Images/" +
                             QStringLiteral("Grabung Zw\u00f6lfaxing 1976/").repeated(8);
        core.StatusTexts[{1, 1}] = deep + "T007.01.gif";
        core.StatusTexts[{2, 1}] = deep + "job.xls";
        core.StatusTexts[{3, 1}] = deep + "Scans";
        mask().runStep([] {});
        // A caption that changed asks its parents for room through posted events, one level at a time.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        mask().layout()->activate();
        // The controls scroll where a screen is smaller; on this one they need not: the least size at
        // which nothing scrolls fits it.
        auto* scroller = mask().findChild<QScrollArea*>(QStringLiteral("MaskScrollArea"));
        ASSERT_NE(scroller, nullptr);
        scroller->setMinimumSize(scroller->widget()->minimumSizeHint());
        mask().layout()->activate();
        const QSize least = mask().minimumSizeHint().expandedTo(mask().minimumSize());
        scroller->setMinimumSize(QSize());
        EXPECT_TRUE(layoutcheck::fitsScreen(least)) << least.width() << " x " << least.height();
        // As small as the window can be, and as large as the screen lets it be.
        EXPECT_EQ(faultsAt(least), QStringList());
        EXPECT_EQ(
            faultsAt(mask().sizeOnScreen(QRect(0, 0, layoutcheck::kScreenWidth, layoutcheck::kScreenHeight))),
            QStringList());
    }
};

TEST_F(MaskLayout, TheWindowFitsTheSmallScreenInEveryModeAndLanguage) {
    const struct {
        int number;
        const char* name;
    } languages[] = {{1, "English"}, {2, "German"}, {6, "French"}, {15, "Polish"}, {19, "Arabic"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.name);
        program->languages().setLanguage(language.number);
        EXPECT_EQ(QApplication::layoutDirection(), language.number == 19 ? Qt::RightToLeft : Qt::LeftToRight);
        throughMenu("InputMode2", [&] {
            check("input mode");
            press("AlphaModeCheckBox");
            check("input mode, alpha mode");
            press("AlphaModeCheckBox");
        });
        // Everything edit mode shows to an administrator, with the label views of work mode Automatic
        // and the longest captions of the sort buttons.
        program->store().settings.WorkMode = wmAutomatic;
        throughMenu("EditMode1", [&] {
            EXPECT_TRUE(control("AdministrationGroupBox")->isVisible());
            EXPECT_TRUE(mask().ObjectLabelImageEnView->isVisible());
            check("edit mode");
            press("BearbeiterButton");
            check("edit mode, sorted by co-worker");
            press("KomplexButton");
            check("edit mode, sorted by complex");
        });
        program->store().settings.WorkMode = wmManual;
    }
    program->languages().setLanguage(1);
}

// In Arabic the record buttons run right to left, and their arrows point with them: the first
// record's button, now at the right end of the row, is drawn as the last record's is in English
// ("> >"), and the last record's, at the left end, as the first record's ("< <").
TEST_F(MaskLayout, TheRecordButtonsArrowsPointTheWayTheButtonsRun) {
    const char* buttons[] = {"FirstButton", "BackButton", "ForeButton", "LastButton"};
    // The buttons as drawn, all enabled (the record shown turns some off), left to right on screen.
    const auto drawn = [&](QStringList& order) {
        std::map<QString, QImage> images;
        std::vector<std::pair<int, QString>> places;
        for (const char* name : buttons) {
            QWidget* b = control(name);
            b->setEnabled(true);
            images[name] = b->grab().toImage();
            places.emplace_back(b->mapTo(&mask(), QPoint()).x(), name);
        }
        std::sort(places.begin(), places.end());
        for (const auto& place : places)
            order << place.second;
        return images;
    };
    std::map<QString, QImage> english, arabic;
    QStringList englishOrder, arabicOrder;
    throughMenu("EditMode1", [&] { english = drawn(englishOrder); });
    program->languages().setLanguage(19);
    throughMenu("EditMode1", [&] { arabic = drawn(arabicOrder); });
    program->languages().setLanguage(1);
    EXPECT_EQ(englishOrder, QStringList({"FirstButton", "BackButton", "ForeButton", "LastButton"}));
    EXPECT_EQ(arabicOrder, QStringList({"LastButton", "ForeButton", "BackButton", "FirstButton"}));
    EXPECT_TRUE(arabic["FirstButton"] == english["LastButton"]);
    EXPECT_TRUE(arabic["BackButton"] == english["ForeButton"]);
    EXPECT_TRUE(arabic["ForeButton"] == english["BackButton"]);
    EXPECT_TRUE(arabic["LastButton"] == english["FirstButton"]);
}

} // namespace
