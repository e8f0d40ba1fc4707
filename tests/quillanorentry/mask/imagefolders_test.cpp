// Tests of the image lookups that answer from listings of the image folders: they give what the
// lookup that asks for every name gives, in every layout and in the odd cases of names and
// folders, and what changed after a folder was listed is seen before a tool acts on it.
#include <fcntl.h>
#include <unistd.h>

#include <ostream>

#include <QDir>
#include <QFile>

#include "mask_fixture.h"
#include "quillanorentry/mask/imagenaming.h"

using namespace masktest;

namespace {

// What a lookup gives and leaves behind.
struct Lookup {
    bool found = false;
    QString folder, file;
    int mode = 0, lastFound = 0;
    QString baseDir, problem;
    bool operator==(const Lookup&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Lookup& l) {
    return os << (l.found ? "found " : "missing ") << l.mode << " (last found " << l.lastFound << ") "
              << (l.folder + l.file).toStdString() << " base " << l.baseDir.toStdString() << " problem \""
              << l.problem.toStdString() << '"';
}

class ListedLookupTest : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        store.settings.Params.QuillanorDir = path("quillanor/");
        store.settings.Params.ImagePath = path("images/");
        store.settings.FlatDir = path("temp/Flat");
    }
    void TearDown() override { tmask.EndImageListings(); }

    // A record of co-worker Bea, batch 02, quote Q, plate T007 and the figure given, complex 0012a.
    static DATASET record(int figure, std::initializer_list<std::pair<int, QString>> changed = {}) {
        DATASET r;
        r.Field[fld::Culture] = "Latene";
        r.Field[fld::SiteCode] = "AT";
        r.Field[fld::Site] = "Hallstatt";
        r.Field[fld::KomplexNr] = "0012";
        r.Field[fld::KomplexAlpha] = "a";
        r.Field[fld::Prefix] = "T";
        r.Field[fld::Tafel] = "007";
        r.Field[fld::Abb1] = QString::number(figure).rightJustified(2, u'0');
        r.Field[fld::Zitat] = "Q";
        r.Field[fld::Bearbeiter] = "Bea";
        r.Field[fld::Charge] = "02";
        for (const auto& [field, value] : changed)
            r.Field[std::size_t(field)] = value;
        ComputeDerivedTexts(r);
        return r;
    }
    Lookup lookUp(const DATASET& rec) {
        TConfig& config = store.settings.Config;
        config.LastFoundPictureNameMode = pnmOld; // the same start for every lookup
        Lookup l;
        l.found = tmask.FindImageOfDataSet(rec, l.folder, l.file);
        l.mode = config.PictureNameMode;
        l.lastFound = config.LastFoundPictureNameMode;
        l.baseDir = store.settings.ImageBaseDir;
        l.problem = tmask.ImageNameProblem;
        return l;
    }
    static void link(const QString& target, const QString& name) {
        QDir().mkpath(QFileInfo(name).path());
        ASSERT_TRUE(QFile::link(target, name)) << name.toStdString();
    }
};

TEST_F(ListedLookupTest, ListingsFindWhatAskingForEachNameFinds) {
    const QString m0 = path("quillanor/Q/Q/AT/Hallstatt/0012a/"),
                  m1 = path("images/Bea/02/Q/Latene/AT/Hallstatt/0012a/"),
                  m2 = path("images/Bea/02/Q/AT/Hallstatt/0012a/"), m3 = path("images/Bea/02/Q/"),
                  m4 = path("temp/Flat/Q/");
    // One layout each, either extension.
    touch(m0 + "Q.T007.01.gif");
    touch(m1 + "T007.02.Q.png");
    touch(m2 + "Q.T007.03.gif");
    touch(m3 + "T007.04.gif");
    touch(m4 + "T007.05.png");
    // Two layouts: the first in the order wins.
    touch(m3 + "T007.06.gif");
    touch(m0 + "Q.T007.06.png");
    // Names that differ only in case are other names.
    touch(m3 + "T007.07.GIF");
    touch(m3 + "t007.07.gif");
    touch(m3 + "T007.11.gif"); // for co-worker "bea"
    // A folder of the image's name is no image; the next layout's is.
    QDir().mkpath(m3 + "T007.08.gif");
    touch(m4 + "T007.08.gif");
    // A link to an image is the image; a dangling one is none.
    touch(path("elsewhere/picture.gif"));
    link(path("elsewhere/picture.gif"), m3 + "T007.09.gif");
    link(path("elsewhere/gone.gif"), m3 + "T007.10.gif");
    touch(m2 + "Q.T007.10.png");
    // A file where a folder of the layout should be.
    touch(path("images/Bea/03"));
    // An empty field is a level the system skips.
    touch(path("images/Bea/Q/T007.15.gif"));
    // Letters beyond ASCII, in a folder and in a name.
    touch(path("temp/Flat/Müller/T007.16.gif"));
    // A linked folder is entered.
    link(path("images/Bea/02"), path("images/Bea/05"));
    // A name that is no text in a folder, beside the image.
    touch(path("images/Bea/02/U/T007.18.gif"));
    const QByteArray odd = QFile::encodeName(path("images/Bea/02/U/")) + "\xff\xfe.gif";
    const int fd = ::open(odd.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // A field with a control character names nothing, even a file of that name.
    touch(path("images/Bea/02/C\tQ/T007.14.gif"));
    // A folder that can be entered but not read (for a user other than root).
    touch(path("images/Bea/02/V/T007.20.gif"));
    QFile::setPermissions(path("images/Bea/02/V"), QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);

    const std::vector<DATASET> records = {
        record(1),
        record(2),
        record(3),
        record(4),
        record(5),
        record(6),
        record(7),
        record(8),
        record(9),
        record(10),
        record(11, {{fld::Bearbeiter, "bea"}}),
        record(4, {{fld::Charge, "03"}}),
        record(13, {{fld::Zitat, "R"}}),
        record(14, {{fld::Zitat, "C\tQ"}}),
        record(15, {{fld::Charge, ""}}),
        record(16, {{fld::Zitat, "Müller"}}),
        record(4, {{fld::Charge, "05"}}),
        record(18, {{fld::Zitat, "U"}}),
        record(19, {{fld::Prefix, QString(300, u'P')}}),
        record(20, {{fld::Zitat, "V"}}),
    };
    std::vector<Lookup> asked;
    for (const DATASET& r : records)
        asked.push_back(lookUp(r));
    // The cases show what they are meant to show.
    const int modes[] = {pnmQuillanor, pnmOld,       pnmNew,       pnmFlatEntry, pnmFlatAdmin,
                         pnmQuillanor, pnmNotFound,  pnmFlatAdmin, pnmFlatEntry, pnmNew,
                         pnmNotFound,  pnmNotFound,  pnmNotFound,  pnmNotFound,  pnmFlatEntry,
                         pnmFlatAdmin, pnmFlatEntry, pnmFlatEntry, pnmNotFound,  pnmFlatEntry};
    ASSERT_EQ(std::size(modes), records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(asked[i].mode, modes[i]) << i;
    EXPECT_TRUE(asked[1].file.endsWith(".png"));

    // Each policy of the walks, each record four times (the last times from the folders' listings).
    const std::pair<bool, bool> policies[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& [checkFound, checkMissing] : policies) {
        tmask.BeginImageListings(checkFound, checkMissing);
        for (int round = 0; round < 4; ++round)
            for (std::size_t i = 0; i < records.size(); ++i)
                EXPECT_EQ(lookUp(records[i]), asked[i]) << "record " << i << " round " << round;
        tmask.EndImageListings();
    }
    QFile::setPermissions(path("images/Bea/02/V"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::unlink(odd.constData()); // which Qt cannot name to remove it
}

TEST_F(ListedLookupTest, WhatChangedSinceTheListingIsSeenBeforeAToolActs) {
    const QString m0 = path("quillanor/Q/Q/AT/Hallstatt/0012a/"), m3 = path("images/Bea/02/Q/"),
                  m4 = path("temp/Flat/Q/");
    touch(m0 + "Q.T007.01.gif");
    touch(m3 + "T007.02.gif");
    touch(m3 + "T007.03.gif");
    touch(m4 + "T007.09.gif");

    // A walk that acts on what it finds and on what is missing: gone and come since the listing.
    tmask.BeginImageListings(true, true);
    for (int round = 0; round < 4; ++round) // the last times from the listings
        for (int f : {1, 2, 3, 4})
            lookUp(record(f));
    QFile::remove(m3 + "T007.02.gif");
    touch(m3 + "T007.04.png");
    touch(path("temp/Flat/R/T007.05.gif"));
    const std::vector<DATASET> changed = {record(1), record(2), record(4), record(5, {{fld::Zitat, "R"}})};
    std::vector<Lookup> listed;
    for (const DATASET& r : changed)
        listed.push_back(lookUp(r));
    tmask.EndImageListings();
    for (std::size_t i = 0; i < changed.size(); ++i)
        EXPECT_EQ(listed[i], lookUp(changed[i])) << i;

    // The mask's own copies, moves and deletions are seen by any walk: into a listed folder, into a
    // folder it makes, below a base folder that was missing, out of a folder.
    store.settings.Params.QuillanorDir = path("database/");
    const QString database = path("database/Q/Q/AT/Hallstatt/0012a/");
    const DATASET s6 = record(6, {{fld::Zitat, "S"}});
    tmask.BeginImageListings(false, false);
    for (int round = 0; round < 4; ++round)
        for (const DATASET& r : {record(3), record(9), s6})
            lookUp(r);
    ASSERT_TRUE(tmask.MoveImageIfNew("T007.03.gif", "T007.03.gif", m3, m4));
    touch(path("incoming/scan.gif"));
    ASSERT_TRUE(tmask.CheckAndMove("scan.gif", "T007.06.gif", path("incoming"), path("temp/Flat/S/")));
    ASSERT_TRUE(tmask.CheckAndCopy("T007.09.gif", "Q.T007.09.gif", m4, database));
    const Lookup moved = lookUp(record(3)), made = lookUp(s6), copied = lookUp(record(9));
    ASSERT_TRUE(tmask.DeleteImage("T007.03.gif", m4));
    const Lookup deleted = lookUp(record(3));
    tmask.EndImageListings();
    const std::pair<Lookup, int> seen[] = {
        {moved, pnmFlatAdmin}, {made, pnmFlatAdmin}, {copied, pnmQuillanor}};
    for (const auto& [l, mode] : seen)
        EXPECT_EQ(l.mode, mode) << l;
    EXPECT_EQ(copied, lookUp(record(9)));
    EXPECT_EQ(made, lookUp(s6));
    EXPECT_FALSE(deleted.found);
    EXPECT_EQ(deleted, lookUp(record(3)));
}

} // namespace
