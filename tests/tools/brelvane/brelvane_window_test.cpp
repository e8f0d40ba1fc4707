// Tests of Brelvane's window under the offscreen platform: a simulated drop onto the window, the
// list it shows, Join through the button, and close.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "tests/tools/qtapp.h"
#include "tools/brelvane/brelvanewindow.h"

namespace {

// Sends a drag-enter and then a drop, both carrying the paths as local-file URLs, in the order a
// real drag delivers them. The drop is sent only if the window accepted the enter, so false means
// either event was refused. The one QMimeData on the stack serves both events.
bool drop(QWidget* target, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(30, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(QPointF(30, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

// A cell the grid never filled has no item, so this returns an empty string instead of
// dereferencing null, and checks on cleared rows can compare with "".
QString gridText(const QTableWidget* grid, int row, int col) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? item->text() : QString();
}

// The template's sheet "Data" has "Culture" in its first cell. Each input has "Header" in row 0
// and its own file name in row 1, so the joined output shows which input a row came from.
TEST(BrelvaneWindow, DropListsTheFilesAndJoinWritesThem) {
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("QuillanorEntry.Header.xls");
    xls::Workbook t = xls::Workbook::createEmpty("Data");
    t.sheet(0).setText(0, 0, "Culture");
    ASSERT_TRUE(t.save(templatePath));
    QStringList inputs;
    for (const char* name : {"one.xls", "two.xls", "three.xls"}) {
        xls::Workbook in = xls::Workbook::createEmpty("Sheet1");
        in.sheet(0).setText(0, 0, "Header");
        in.sheet(0).setText(1, 0, QString::fromUtf8(name));
        inputs.append(dir.filePath(name));
        ASSERT_TRUE(in.save(inputs.last()));
    }
    const QString output = dir.filePath("joined/Joined.xls");
    dialogs::ScriptedMessages messages;

    TBrelvanefilesForm1 window(templatePath, output, messages);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Brelvanefiles");
    EXPECT_EQ(window.Button1->text(), "Join");
    EXPECT_EQ(window.AdvStringGrid1->columnWidth(0), 64);
    EXPECT_EQ(window.AdvStringGrid1->columnWidth(1), 992);
    EXPECT_EQ(window.AdvStringGrid1->verticalHeader()->defaultSectionSize(), 21);
    // The folder "joined" did not exist before, yet the output file is there as soon as the window
    // is shown, before any drop or Join.
    EXPECT_TRUE(QFile::exists(output));

    ASSERT_TRUE(drop(&window, inputs));
    // Grid rows are zero-based while the shown numbers start at 1: row 2 holds "3" and, in column
    // 1, the third dropped path.
    EXPECT_EQ(gridText(window.AdvStringGrid1, 0, 0), "1");
    EXPECT_EQ(gridText(window.AdvStringGrid1, 2, 0), "3");
    EXPECT_EQ(gridText(window.AdvStringGrid1, 2, 1), inputs[2]);

    // A shorter drop replaces the list; its rows alone are joined.
    ASSERT_TRUE(drop(&window, {inputs[1]}));
    EXPECT_EQ(gridText(window.AdvStringGrid1, 0, 1), inputs[1]);
    // Row 1 from the three-file drop must now be empty; a drop that only overwrote the top rows
    // would fail here.
    EXPECT_EQ(gridText(window.AdvStringGrid1, 1, 1), "");
    QTest::mouseClick(window.Button1, Qt::LeftButton);
    ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(messages.shown()[0].type, dialogs::MsgType::Information);
    // The text names the one input and its one row, and says where that row went: row 2 of the
    // template's sheet "Data", below its header.
    EXPECT_TRUE(messages.shown()[0].text.endsWith("two.xls: 1 row, row 2 of sheet \"Data\""));
    EXPECT_EQ(window.logic().rowsDone(), 1);

    xls::Workbook joined;
    ASSERT_TRUE(joined.load(output));
    EXPECT_EQ(joined.sheet(0).text(1, 0), "two.xls");
    EXPECT_EQ(joined.sheet(0).text(1, WorkbookJoiner::kSourceNameCol), "two.xls");
    // Only row 1 exists below the header, so the rows of one.xls and three.xls, dropped earlier,
    // were not joined.
    EXPECT_EQ(joined.sheet(0).lastRow(), 1);

    // A drag without files is not taken.
    QMimeData text;
    text.setText("no files");
    QDragEnterEvent enter(QPoint(30, 60), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_FALSE(enter.isAccepted());

    EXPECT_TRUE(window.close());
}

// The missing template gives one error as soon as the window opens. A later Join adds exactly one
// more message and writes no output file.
TEST(BrelvaneWindow, OpensWithoutATemplateAndSaysSo) {
    QTemporaryDir dir;
    dialogs::ScriptedMessages messages;
    TBrelvanefilesForm1 window(dir.filePath("missing.xls"), dir.filePath("out.xls"), messages);
    window.show();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].type, dialogs::MsgType::Error);
    window.Button1Click();
    EXPECT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.unexpected(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("out.xls")));
    EXPECT_TRUE(window.close());
}

} // namespace
