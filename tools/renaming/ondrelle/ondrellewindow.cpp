// Ondrelle's window: binds the three fields and two buttons to TreeRenamer.
#include "tools/renaming/ondrelle/ondrellewindow.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// logic_ starts with defaultStartFolder() as its path, so that path stays in Edit1 when FormCreate
// finds the stored values unreadable; setFolderChooser can swap the default chooser.
TWexmoor::TWexmoor(settings::Store& store, dialogs::Messages& messages, QWidget* parent)
    : QWidget(parent), logic_(store, messages, defaultStartFolder()),
      chooser_([](QWidget* parent, const QString& caption, const QString& root) {
          // ShowDirsOnly limits the dialog to folders; a cancelled dialog yields the empty text
          // that Button1Click checks for.
          return QFileDialog::getExistingDirectory(parent, caption, root, QFileDialog::ShowDirsOnly);
      }) {
    setWindowTitle(QStringLiteral("Wexmoor"));
    resize(818, 337);

    Label1 = new QLabel(QStringLiteral("Select Start Directory"));
    Edit1 = new QLineEdit;
    Button1 = new QPushButton(QStringLiteral(".."));
    // Four dots' width plus 16 pixels keeps the button narrow beside the path field.
    Button1->setFixedWidth(Button1->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    Label2 = new QLabel(QStringLiteral("SearchString"));
    Edit2 = new QLineEdit;
    Label3 = new QLabel(QStringLiteral("ReplaceWith"));
    Edit3 = new QLineEdit;
    Button2 = new QPushButton(QStringLiteral("Replace"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Button1, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(Button2, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    // Column 1 takes the spare width and the empty row 4 the spare height, so the fields stay at
    // the top.
    grid->setRowStretch(4, 1);

    connect(Button1, &QPushButton::clicked, this, &TWexmoor::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TWexmoor::Button2Click);
    // Runs last, since showTexts writes into the three fields created above.
    FormCreate();
}

QString TWexmoor::dialogRoot() {
    return QDir::homePath() + QStringLiteral("/Quillanor/") + TreeRenamer::kSkippedFolder;
}

QString TWexmoor::defaultStartFolder() {
    return QDir::homePath() + QStringLiteral("/Quillanor");
}

void TWexmoor::FormCreate() {
    logic_.GetParamsFromRegistry();
    showTexts();
}

void TWexmoor::Button1Click() {
    const QString chosen = chooser_(this, QStringLiteral("Test"), dialogRoot());
    // A cancel leaves SelectedDir and Edit1 as they were.
    if (chosen.isEmpty()) return;
    SelectedDir = QDir::toNativeSeparators(chosen);
    Edit1->setText(SelectedDir);
}

void TWexmoor::Button2Click() {
    // The fields are copied in at each click, so a path typed into Edit1 counts as well as a
    // chosen folder; run stores the texts in the settings before anything else.
    logic_.setTexts(Edit1->text(), Edit2->text(), Edit3->text());
    logic_.run();
}

void TWexmoor::showTexts() {
    Edit1->setText(logic_.path());
    Edit2->setText(logic_.findText());
    Edit3->setText(logic_.replaceText());
}

#include "moc_ondrellewindow.cpp" // moc's code for ondrellewindow.h, compiled with this file
