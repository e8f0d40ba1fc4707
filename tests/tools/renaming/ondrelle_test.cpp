// Tests of Ondrelle's logic on temporary folder trees: text replacement, renumbering, the depth of
// the walk, skipped folders and links, collisions, refused texts and the three stored texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/settings/settings.h"
#include "tools/renaming/ondrelle/treerenamer.h"

namespace {

using dialogs::MsgType;

// Each test gets a fresh temporary tree to rename and a separate temporary folder for the settings
// store, so stored texts never carry over between tests.
class Ondrelle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree_.isValid() && storeDir_.isValid()); }

    QString root() const { return tree_.path(); }
    // Parent folders are made first, and the file's own relative path is written as its content,
    // so after a rename contentOf tells which original a name now holds.
    void makeFile(const QString& rel) {
        const QString p = tree_.filePath(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
        f.write(rel.toUtf8());
    }
    void makeFiles(const QStringList& rels) {
        for (const QString& r : rels)
            makeFile(r);
    }
    // Every file and folder below the root, relative and sorted.
    QStringList entries() const {
        QStringList out;
        // Hidden and system entries are included so nothing left behind escapes the comparison.
        // The iterator does not follow symbolic links, so a linked folder is listed without its
        // contents. Sorting removes any dependence on the walk order.
        QDirIterator it(root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(root()).relativeFilePath(it.next()));
        out.sort();
        return out;
    }
    // runStart_ marks how many messages existed before this run, which is where messages() begins.
    // The default path is a null string and selects the tree root.
    void run(const QString& find, const QString& replace, const QString& path = {}) {
        runStart_ = scripted_.shown().size();
        logic_.setTexts(path.isNull() ? root() : path, find, replace);
        logic_.run();
    }
    // The contents of a file show which original it was.
    QString contentOf(const QString& rel) const {
        QFile f(tree_.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    QTemporaryDir tree_, storeDir_;
    // Member order matters: store_ is built from storeDir_, and logic_ from store_ and scripted_,
    // all of which are declared before the members that use them.
    settings::Store store_{storeDir_.path()};
    // The messages shown since the last run() began.
    std::vector<dialogs::Message> messages() const {
        return {scripted_.shown().begin() + std::ptrdiff_t(runStart_), scripted_.shown().end()};
    }

    dialogs::ScriptedMessages scripted_;
    std::size_t runStart_ = 0;
    // When the stored texts can't be read, the third argument is the path the renamer keeps, as
    // TextsComeFromTheStore shows with "/default".
    TreeRenamer logic_{store_, scripted_, "/nowhere"};
};

TEST_F(Ondrelle, NumberingTable) {
    makeFiles({"P217.png", "P218a.gif", "P100.png", "P999.gif", "x.txt", "Image.png", "sub/P300.GIF",
               "A P#217 folder/P250.png", "A P#217 folder/P#217 copy.png"});
    // In numbering mode a name that starts with P and has a number of at least 217 gets T and the
    // number minus 217 plus 1, in three digits. For example, P250 gives 250 - 217 + 1 = 34, so
    // T034, and P999 gives T783. Here the extension is lowercased (P300.GIF becomes T084.gif). The
    // count of 7 is the two "P#217" names plus five renumbered files.
    run("P#217", "T#001");
    const QStringList expected = {"A T#001 folder",
                                  "A T#001 folder/T#001 copy.png", // replacement comes first
                                  "A T#001 folder/T034.png",
                                  "Image.png", // another first letter is not renumbered
                                  "P100.png",  // below the threshold
                                  "T001.png",
                                  "T002.gif", // the characters after the number are not kept
                                  "T783.gif",
                                  "sub",
                                  "sub/T084.gif",
                                  "x.txt"};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(contentOf("T002.gif"), "P218a.gif");
    EXPECT_EQ(logic_.replaceCount(), 7u);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].type, MsgType::Custom);
    EXPECT_EQ(messages()[0].text, "Number of replaces:   7");
}

TEST_F(Ondrelle, NumberingWithThresholdZeroTakesNamesWithoutNumbers) {
    // "5.p" is no number either: it counts as 0 too.
    makeFiles({"Pxyz.gif", "P5.png", "Qabc.png"});
    // The threshold "abc" and the name "Pxyz" both read as 0, so Pxyz and P5 both become 0 - 0 +
    // 10 = R010, kept apart only by their extensions. Qabc starts with another letter.
    run("P#abc", "R#010");
    EXPECT_EQ(entries(), QStringList({"Qabc.png", "R010.gif", "R010.png"}));
}

TEST_F(Ondrelle, RenumberingUpwardsRenamesEachFileOnce) {
    makeFiles({"P001.gif", "P002.gif", "P003.gif"});
    // Each file goes up by 100 (1 gives 101, 3 gives 103). A count of 3 shows that no file was
    // renumbered again after it got its new name.
    run("P#001", "Z#101");
    EXPECT_EQ(entries(), QStringList({"Z101.gif", "Z102.gif", "Z103.gif"}));
    EXPECT_EQ(logic_.replaceCount(), 3u);
}

TEST_F(Ondrelle, NumberingNeedsTheHashAsSecondCharacterOfBothTexts) {
    struct Case {
        const char* find;
        const char* replace;
        QStringList files, after;
    };
    const QList<Case> cases = {
        // Text mode: only names holding the search text change.
        {"P#217", "T", {"xP#217y.gif", "P218.gif"}, {"P218.gif", "xTy.gif"}},
        {"P217", "T#001", {"P217.gif", "P218.gif"}, {"P218.gif", "T#001.gif"}},
        {"#", "X", {"a#b.png", "P300.png"}, {"P300.png", "aXb.png"}},
        // Numbering mode without numbers: threshold and target 0, the numbers are kept.
        {"P#", "T#", {"P005.gif", "Qx.gif"}, {"Qx.gif", "T005.gif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.find) + " -> " + c.replace);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        makeFiles(c.files);
        run(c.find, c.replace);
        EXPECT_EQ(entries(), c.after);
        EXPECT_EQ(logic_.replaceCount(), 1u);
    }
}

TEST_F(Ondrelle, TextModeReplacesTheFirstOccurrenceInFoldersAndImages) {
    makeFiles({"data/cat.gif", "data/aa.png", "data/a.txt", "banana.GIF"});
    // Only the first "a" in a name changes: aa.png becomes oa.png, and banana.GIF becomes
    // bonana.GIF with its extension's case kept. a.txt keeps its name. The folder data becoming
    // dota makes the count 4.
    run("a", "o");
    EXPECT_EQ(entries(), QStringList({"bonana.GIF", "dota", "dota/a.txt", "dota/cot.gif", "dota/oa.png"}));
    EXPECT_EQ(logic_.replaceCount(), 4u);
}

TEST_F(Ondrelle, WalksFourLevelsBelowTheStartFolder) {
    makeFiles(
        {"X.gif", "X1/X.gif", "X1/X2/X.gif", "X1/X2/X3/X.gif", "X1/X2/X3/X4/X.gif", "X1/X2/X3/X4/X5/X.gif"});
    // The folders X1 to X4 and the files in them are renamed. X5, found inside the fourth level,
    // keeps its name, and so does its file.
    run("X", "Y");
    const QStringList expected = {"Y.gif",
                                  "Y1",
                                  "Y1/Y.gif",
                                  "Y1/Y2",
                                  "Y1/Y2/Y.gif",
                                  "Y1/Y2/Y3",
                                  "Y1/Y2/Y3/Y.gif",
                                  "Y1/Y2/Y3/Y4",
                                  "Y1/Y2/Y3/Y4/X5",
                                  "Y1/Y2/Y3/Y4/X5/X.gif",
                                  "Y1/Y2/Y3/Y4/Y.gif"};
    EXPECT_EQ(entries(), expected);
}

TEST_F(Ondrelle, SkipsAutorenFolderAndSymbolicLinks) {
    makeFiles({"Autoren_A-Z/X.gif", "XAutoren_A-Z/X.gif", "real/X.gif"});
    QTemporaryDir outside;
    QFile o(outside.filePath("X.gif"));
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.close();
    // One link points to a folder outside the tree and one to a file inside it. Both keep their
    // names, and the outside file keeps its name too, so neither kind of link was renamed or
    // followed.
    ASSERT_TRUE(QFile::link(outside.path(), tree_.filePath("Xlinked")));
    ASSERT_TRUE(QFile::link(tree_.filePath("real/X.gif"), tree_.filePath("Xlink.gif")));
    run("X", "Y");
    // "XAutoren_A-Z" becomes "YAutoren_A-Z" and is entered; a folder named "Autoren_A-Z" is not.
    EXPECT_EQ(entries(), QStringList({"Autoren_A-Z", "Autoren_A-Z/X.gif", "Xlink.gif", "Xlinked",
                                      "YAutoren_A-Z", "YAutoren_A-Z/Y.gif", "real", "real/Y.gif"}));
    EXPECT_TRUE(QFile::exists(outside.filePath("X.gif")));
    // A folder renamed into the skipped name is not entered either.
    makeFiles({"Q/Autoren_A-Q/Q.gif"});
    // With one Q replaced per name, folder Q becomes Z and Autoren_A-Q becomes Autoren_A-Z, which
    // is then skipped, so Q.gif inside keeps its name.
    run("Q", "Z");
    EXPECT_TRUE(QFile::exists(tree_.filePath("Z/Autoren_A-Z/Q.gif")));
}

TEST_F(Ondrelle, TextModeNeverOverwritesAndListsFailures) {
    makeFiles({"aX.gif", "aY.gif"});
    run("X", "Y");
    // Contents are checked as well as names: an overwrite would leave aY.gif holding aX.gif's
    // content and aX.gif missing.
    EXPECT_EQ(contentOf("aY.gif"), "aY.gif");
    EXPECT_EQ(contentOf("aX.gif"), "aX.gif");
    EXPECT_EQ(logic_.replaceCount(), 0u);
    ASSERT_EQ(logic_.failures().size(), 1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].type, MsgType::Warning);
    EXPECT_TRUE(messages()[0].text.startsWith("Number of replaces:   0"));
    EXPECT_TRUE(messages()[0].text.contains("aX.gif -> aY.gif"));
}

TEST_F(Ondrelle, NumberingChecksEveryTargetBeforeRenamingAnything) {
    struct Case {
        const char* what;
        QStringList files;
    };
    // The threshold is 217 and the target 1. In the first case P217 and P217a both map to T001. In
    // the second, d/P217.png maps to d/T001.png, which exists. In the third, P230 maps to 230 -
    // 217 + 1 = 14, the folder T014.gif. The harmless renames in each case are withheld too.
    const QList<Case> cases = {
        {"two files give one name", {"P217.gif", "P217a.gif", "P218.gif", "d/P300.png"}},
        {"a target exists already", {"P218.gif", "T001.gif", "d/P217.png", "d/T001.png"}},
        {"a folder has the new name", {"P230.gif", "T014.gif/x.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        makeFiles(c.files);
        const QStringList before = entries();
        run("P#217", "T#001");
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(logic_.replaceCount(), 0u);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].type, MsgType::Warning);
        EXPECT_TRUE(messages()[0].text.startsWith("Nothing was renamed")) << messages()[0].text.toStdString();
    }
}

TEST_F(Ondrelle, RefusesUnsafeOrNegativeTexts) {
    makeFiles({"P217.gif", "aX.gif"});
    // The listing is taken once, and every refused pair must leave the tree as it was. Refused are
    // replacements with path separators, "..", a NUL or a tab, and negative numbers in either
    // numbering text.
    const QStringList before = entries();
    for (const auto& [find, replace] : QList<std::pair<QString, QString>>{{"X", "../X"},
                                                                          {"X", "a/b"},
                                                                          {"X", "a\\b"},
                                                                          {"X", ".."},
                                                                          {"X", QString("Y") + QChar(0)},
                                                                          {"X", "Y\tZ"},
                                                                          {"P#-12", "T#001"},
                                                                          {"P#217", "T#-01"}}) {
        SCOPED_TRACE(find.toStdString() + " " + replace.toStdString());
        run(find, replace);
        EXPECT_EQ(entries(), before);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0].type, MsgType::Warning);
    }
}

TEST_F(Ondrelle, EmptyTextsOrAMissingFolderStoreTheTextsAndDoNothing) {
    makeFiles({"aX.gif"});
    // Empty find or replace texts, or a folder that does not exist, give no message at all. Still,
    // all three texts are stored exactly as given, the missing path included.
    for (const auto& [path, find, replace] : QList<std::tuple<QString, QString, QString>>{
             {root(), "", "Y"}, {root(), "X", ""}, {root() + "/missing", "X", "Y"}}) {
        run(find, replace, path);
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(entries(), QStringList({"aX.gif"}));
        EXPECT_EQ(store_.readString(TreeRenamer::kParamsKey, "Path"), path);
        EXPECT_EQ(store_.readString(TreeRenamer::kParamsKey, "Find"), find);
        EXPECT_EQ(store_.readString(TreeRenamer::kParamsKey, "Replace"), replace);
    }
}

TEST_F(Ondrelle, TextsComeFromTheStore) {
    // No stored key: the texts start empty.
    ASSERT_TRUE(logic_.GetParamsFromRegistry());
    // With no stored key the read still succeeds and leaves the path empty rather than the
    // "/nowhere" given to the constructor.
    EXPECT_EQ(logic_.path(), "");
    EXPECT_EQ(logic_.findText(), "");

    logic_.setTexts("/some/folder", "P#217", "T#001");
    ASSERT_TRUE(logic_.PutParamsToRegistry());
    // A second Store object on the same folder, read by a second renamer, shows that the texts
    // went into the store and not only into logic_.
    settings::Store other(storeDir_.path());
    TreeRenamer again(other, scripted_, "/default");
    ASSERT_TRUE(again.GetParamsFromRegistry());
    EXPECT_EQ(again.path(), "/some/folder");
    EXPECT_EQ(again.findText(), "P#217");
    EXPECT_EQ(again.replaceText(), "T#001");

    // Stored values that are no text leave the window's defaults.
    QTemporaryDir broken;
    ASSERT_TRUE(QDir().mkpath(broken.filePath("Ombrix Ltd")));
    QFile f(broken.filePath("Ombrix Ltd/Ulverham.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Params]\nPath=a, b\nFind=x\n");
    f.close();
    settings::Store brokenStore(broken.path());
    TreeRenamer defaults(brokenStore, scripted_, "/default");
    // The file holds a Path value with a comma and a plain Find. The read fails as a whole, so
    // even Find=x is not taken, and all three texts keep the renamer's starting values.
    EXPECT_FALSE(defaults.GetParamsFromRegistry());
    EXPECT_EQ(defaults.path(), "/default");
    EXPECT_EQ(defaults.findText(), "P#217");
    EXPECT_EQ(defaults.replaceText(), "T#001");
}

} // namespace
