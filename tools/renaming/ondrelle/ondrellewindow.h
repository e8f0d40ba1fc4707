// Ondrelle's window: start folder, search text, replacement text and the Replace button.
#pragma once

#include <functional>

#include <QWidget>

#include "tools/renaming/ondrelle/treerenamer.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Ondrelle's main window (class TWexmoor, caption "Wexmoor"). It copies its
// three fields to and from TreeRenamer and forwards its buttons; messages go through the message
// layer it is given, the folder choice through a replaceable chooser.
class TWexmoor : public QWidget {
    Q_OBJECT
public:
    // Returns the chosen folder, or the empty text when the user cancels.
    using FolderChooser =
        std::function<QString(QWidget* parent, const QString& caption, const QString& root)>;

    TWexmoor(settings::Store& store, dialogs::Messages& messages, QWidget* parent = nullptr);

    TreeRenamer& logic() { return logic_; }
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
    QString selectedDir() const { return SelectedDir; }

    // Where the folder dialog starts: ~/Quillanor/Autoren_A-Z.
    static QString dialogRoot();
    // The start folder shown when no stored one can be read.
    static QString defaultStartFolder();

    void Button1Click();
    void Button2Click();

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QPushButton* Button2;

private:
    void FormCreate();
    void showTexts();

    TreeRenamer logic_;
    FolderChooser chooser_;
    QString SelectedDir;
};
