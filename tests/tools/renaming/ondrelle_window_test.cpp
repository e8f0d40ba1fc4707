// Tests of Ondrelle's window under the offscreen platform: fields from the store, the folder
// button, Replace through the button, and close.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "platform/settings/settings.h"
#include "tests/tools/qtapp.h"
#include "tools/renaming/ondrelle/ondrellewindow.h"

namespace {

TEST(OndrelleWindow, FieldsComeFromTheStoreAndReplaceRenames) {
    QTemporaryDir storeDir, tree;
    settings::Store store(storeDir.path());
    dialogs::ScriptedMessages messages;

    {
        // First start: the key is missing, so the fields start empty.
        TWexmoor window(store, messages);
        window.show();
        EXPECT_EQ(window.windowTitle(), "Wexmoor");
        EXPECT_EQ(window.Label1->text(), "Select Start Directory");
        EXPECT_EQ(window.Edit1->text(), "");
        EXPECT_EQ(window.Edit2->text(), "");

        QString askedCaption, askedRoot;
        window.setFolderChooser([&](QWidget*, const QString& caption, const QString& root) {
            askedCaption = caption;
            askedRoot = root;
            return tree.path();
        });
        QTest::mouseClick(window.Button1, Qt::LeftButton);
        EXPECT_EQ(askedCaption, "Test");
        EXPECT_TRUE(askedRoot.endsWith("Autoren_A-Z"));
        EXPECT_EQ(window.Edit1->text(), QDir::toNativeSeparators(tree.path()));
        EXPECT_EQ(window.selectedDir(), window.Edit1->text());

        QFile f(tree.filePath("P217.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        window.Edit2->setText("P#217");
        window.Edit3->setText("T#001");
        QTest::mouseClick(window.Button2, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(tree.filePath("T001.png")));
        EXPECT_EQ(messages.texts(), QStringList({"Number of replaces:   1"}));

        // A cancelled folder dialog keeps the field.
        window.setFolderChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        window.Button1Click();
        EXPECT_EQ(window.Edit1->text(), QDir::toNativeSeparators(tree.path()));
        EXPECT_TRUE(window.close());
    }

    // The next start shows the texts of the last Replace.
    TWexmoor again(store, messages);
    EXPECT_EQ(again.Edit1->text(), QDir::toNativeSeparators(tree.path()));
    EXPECT_EQ(again.Edit2->text(), "P#217");
    EXPECT_EQ(again.Edit3->text(), "T#001");
}

} // namespace
