// What the mask offers in input mode through the whole program, however the user came there from
// edit mode: the record walking, sort orders, search and administration of edit mode are gone.
#include <QGroupBox>

#include "road_fixture.h"

using namespace roadtest;

namespace {

class ModeRoad : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        registry->writeString(regkeys::params(), "ProjectName", "Awaren");
        storetest::writeBook(path("job.xls"),
                             {{"Data", {storetest::headerRow(), plateRecord(1, 1), plateRecord(2, 3)}},
                              {"Indices", {}},
                              {"OrphanImages", {}}});
    }

    // Shown only in edit mode (the administration group to the administrator).
    static constexpr const char* kEditOnly[] = {
        "SortGroupBox", "AdministrationGroupBox", "FirstButton", "ForeButton", "GotoButton", "RecordEdit",
        "GoNextError",  "SearchOrphans"};
    // Stay in sight in input mode but do nothing there.
    static constexpr const char* kEditOnlyActions[] = {"CloneButton", "SuchButton"};

    // What the user sees of edit mode's controls, one line per control that is shown or enabled.
    QStringList editControlsOffered() const {
        QStringList offered;
        for (const char* name : kEditOnly)
            if (control(name)->isVisible()) offered << QString::fromLatin1(name) + " shown";
        for (const char* name : kEditOnlyActions)
            if (control(name)->isEnabled()) offered << QString::fromLatin1(name) + " enabled";
        return offered;
    }
};

TEST_F(ModeRoad, InputModeAfterDataEntryOffersNoneOfEditModesControls) {
    using Look = std::function<void()>;
    struct Case {
        const char* way;
        std::function<void(const Look&)> intoInputMode;
    };
    const Case cases[] = {
        {"the main window's Input Mode",
         [this](const Look& look) {
             throughMenu("EditMode1", [] {});
             throughMenu("InputMode2", look);
         }},
        {"a new job workbook",
         [this](const Look& look) {
             throughMenu("EditMode1", [] {});
             shell.answers.push_back(path("new.xls"));
             throughMenu("NewExcelFile1", look);
         }},
        {"the mask's InputMode button",
         [this](const Look& look) {
             throughMenu("EditMode1", [&] {
                 press("InputRadioButton");
                 look();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        restart();
        // Edit mode first shows what is to go.
        throughMenu("EditMode1", [&] {
            EXPECT_EQ(editControlsOffered().size(), std::size(kEditOnly) + std::size(kEditOnlyActions));
        });
        QStringList offered{"not looked at"};
        bool inputMode = false;
        c.intoInputMode([&] {
            offered = editControlsOffered();
            inputMode = control<QRadioButton>("InputRadioButton")->isChecked() &&
                        program->mask().core().EntryMode == 0;
        });
        EXPECT_TRUE(inputMode);
        EXPECT_EQ(offered, QStringList());
    }
}

} // namespace
