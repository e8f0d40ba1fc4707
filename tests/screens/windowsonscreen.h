// Shared by the screens' tests: every window and dialog that a user of the four programs reaches,
// opened as the programs open them on one small screen, in the languages most at risk. Each must lie
// inside the screen's available area with its frame, fit there when a panel takes its share, and
// show every control whole (scrolling where the screen is smaller than its layout).
#pragma once

#include <algorithm>
#include <functional>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTabWidget>
#include <QTimer>

#include "platform/dialogs/widgets/imagefiledialog.h"
#include "platform/dialogs/widgets/messagebox.h"
#include "platform/dialogs/widgets/screenfit.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/analyzer/widgets/mainformia.h"
#include "quillanorentry/app/aboutbox.h"
#include "quillanorentry/app/myqeconfig.h"
#include "quillanorentry/app/selectdataset.h"
#include "quillanorentry/app/webupdater.h"
#include "quillanorentry/editor/widgets/browsequillanor.h"
#include "quillanorentry/editor/widgets/editorprompts.h"
#include "quillanorentry/editor/widgets/networkdrivedialog.h"
#include "quillanorentry/editor/widgets/paintshopmainform.h"
#include "quillanorentry/mask/widgets/editimagesintemp.h"
#include "quillanorentry/mask/widgets/maskwindow.h"
#include "tests/layoutsupport.h"
#include "tests/quillanorentry/mask/widgets/road_fixture.h"
#include "tools/brelvane/brelvanewindow.h"
#include "tools/renaming/ondrelle/ondrellewindow.h"
#include "tools/renaming/wexmoor/renamewindow.h"

namespace screentest {

// English, German, French, Polish (the longest captions) and Arabic (right to left).
inline constexpr struct {
    int number;
    const char* name;
} kLanguages[] = {{1, "English"}, {2, "German"}, {6, "French"}, {15, "Polish"}, {19, "Arabic"}};

class WindowsOnScreen : public roadtest::Road {
protected:
    // The screen of this test program; false (the test is then skipped) when the application was
    // made before, by the tests of another file run in the same process.
    static bool useScreen(QSize size) {
        apptest::homeFolder(); // sets the platform first; the screen's setting goes over it
        layoutcheck::useOffscreenScreen(size.width(), size.height());
        apptest::app();
        return QGuiApplication::primaryScreen()->size() == size;
    }

    void SetUp() override {
        Road::SetUp();
        registry->writeString(regkeys::params(), "ProjectName", "Awaren");
        storetest::writeBook(
            path("job.xls"),
            {{"Data", {storetest::headerRow(), plateRecord(1, 1), plateRecord(2, 3), plateRecord(3, 5)}},
             {"Indices", {}},
             {"OrphanImages", {}}});
        for (int figure : {1, 3, 5})
            roadtest::writePng(image(QString("T007.%1.gif").arg(figure, 2, 10, QChar('0'))), 40 + figure);
        start();
    }

    // Lets the layouts settle as they do before a window is painted.
    static void settle() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }

    // What is wrong with a shown window: beyond the screen, too large for it, a control cut or out of
    // its place.
    static QStringList faultsOf(const QWidget* window) {
        settle();
        QStringList faults = layoutcheck::offScreen(window);
        faults << layoutcheck::cutCaptions(window) << layoutcheck::misplaced(window);
        return faults;
    }

    // Opens a window as the program does (open), checks it (and each page of its tabs), closes it.
    void check(QWidget* window, const std::function<void()>& open = {}, QTabWidget* tabs = nullptr) {
        SCOPED_TRACE(window->metaObject()->className());
        if (open)
            open();
        else
            window->show();
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs) tabs->setCurrentIndex(page);
            EXPECT_EQ(faultsOf(window), QStringList()) << "page " << page;
        }
        window->hide();
    }

    // Runs inside the modal loop of what show starts, then closes the modal window.
    static void whileModal(const std::function<void()>& show, const std::function<void(QWidget*)>& look) {
        bool looked = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            looked = modal != nullptr;
            if (!modal) return;
            look(modal);
            modal->close();
        });
        show();
        EXPECT_TRUE(looked) << "no modal window opened";
    }

    void checkQuillanorEntry() {
        TMaskWindow& maskWindow = mask();
        editor::TPaintShopMainForm& editorFrame = program->imageEditor();
        const QString picture = path("scan.png");
        QImage scan(1000, 700, QImage::Format_RGB32);
        scan.fill(qRgb(200, 190, 170));
        ASSERT_TRUE(imaging::writeImageFile(picture, scan, imaging::IOParams{}).ok);
        for (const auto& language : kLanguages) {
            SCOPED_TRACE(language.name);
            program->languages().setLanguage(language.number);
            check(&program->mainForm());
            check(&program->chooser());
            check(&program->config(), {}, program->config().tabs());
            check(&program->about());
            check(&program->updater());
            check(&program->browser());
            {
                editor::QtEditorPrompts prompts;
                editor::NetworkDriveDialog drives(prompts, &program->languages(), &program->browser());
                check(&drives);
            }
            check(&program->analyzer());
            // The image editor as the mask, the analyzer and the browser open it: on one image.
            QTimer::singleShot(0, &editorFrame, [&] {
                SCOPED_TRACE("image editor");
                EXPECT_EQ(faultsOf(&editorFrame), QStringList());
                // The image window takes its image's size as far as the frame has room: no small
                // window in a large empty area.
                const editor::TMDIChild* child = editorFrame.activeChild();
                ASSERT_NE(child, nullptr);
                const QSize room = editorFrame.mdiArea()->viewport()->size();
                const QSize ideal = child->ImageEnVect1->idealSize();
                EXPECT_GE(child->width(), std::min(ideal.width(), room.width() * 3 / 4));
                EXPECT_GE(child->height(), std::min(ideal.height(), room.height() * 3 / 4));
                EXPECT_TRUE(QRect(QPoint(), room).contains(child->parentWidget()->geometry()));
                for (QDialog* dialog : editorFrame.findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
                    check(dialog);
                editorFrame.close();
            });
            editorFrame.EditImageFile(nullptr, picture, picture);
            // The mask in input mode with the editor of waiting images and its dialogs beside it.
            throughMenu("InputMode2", [&] {
                SCOPED_TRACE("input mode");
                EXPECT_EQ(faultsOf(&maskWindow), QStringList());
                check(maskWindow.EditImagesInTemp, [&] { maskWindow.EditTempButton1Click(); });
                check(maskWindow.EditImagesInTemp->DuplicationFactor1);
                check(maskWindow.ImageAlreadyExists);
            });
            // Edit mode as an administrator sees it, with the label views of work mode Automatic.
            program->store().settings.WorkMode = wmAutomatic;
            throughMenu("EditMode1", [&] {
                SCOPED_TRACE("edit mode");
                EXPECT_EQ(faultsOf(&maskWindow), QStringList());
            });
            program->store().settings.WorkMode = wmManual;
            // Qt's own dialogs: the open dialog of images with its preview, a message with a long path.
            {
                dialogs::ImageFileDialog open(&program->mainForm(), QStringLiteral("Open"), path("images"),
                                              QStringLiteral("Images (*.png *.gif *.tif *.jpg)"));
                check(&open);
            }
            dialogs::MessageBoxes boxes(&program->mainForm());
            whileModal(
                [&] {
                    boxes.show(dialogs::MsgType::Error,
                               QStringLiteral("Cannot open ") + path("Grabung/").repeated(30) + "T007.gif",
                               dialogs::Button::OK);
                },
                [&](QWidget* box) {
                    SCOPED_TRACE("message box");
                    EXPECT_EQ(layoutcheck::offScreen(box), QStringList());
                });
        }
        program->languages().setLanguage(1);
    }

    // The tools speak English only.
    void checkTools() {
        dialogs::ScriptedMessages toolMessages;
        {
            TBrelvanefilesForm1 brelvane(path("template.xls"), path("joined.xls"), toolMessages);
            check(&brelvane);
        }
        {
            TRename wexmoor(toolMessages);
            check(&wexmoor);
            wexmoor.show();
            check(wexmoor.AdvGridReplaceDialog1);
            wexmoor.hide();
        }
        {
            settings::Store store(path("ulverham"));
            TWexmoor ondrelle(store, toolMessages);
            check(&ondrelle);
        }
    }
};

} // namespace screentest
