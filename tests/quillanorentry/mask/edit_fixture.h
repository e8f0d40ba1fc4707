// Shared fixture of the edit-mode tests: a job workbook of small records and their images.
#pragma once

#include "mask_fixture.h"

namespace masktest {

using storetest::recordRow;

// The analyzer and the open-image dialog: records what was opened, answers from a list.
class FakeAnalyzer : public AnalyzerHooks {
public:
    QStringList opened, dialogFolders, edited;
    QStringList choices; // files the dialog answers with, in turn; empty: cancelled
    bool opens = true;
    int loads = 0;
    bool OpenScanInAnalyzer(const QString& scan) override {
        opened << scan;
        return opens;
    }
    void EditImageFile(const QString& image) override { edited << image; }
    QString ChooseImageFile(const QString& folder, const QString&) override {
        dialogFolders << folder;
        return choices.isEmpty() ? QString() : choices.takeFirst();
    }
    void LoadTempImages() override { ++loads; }
};

// The mask's image views: records what they were asked to show.
class FakeViews : public MaskImageViews {
public:
    QStringList shown, objectLabels, complexLabels;
    int clears = 0;
    void ShowMaskImage(const QString& p) override { shown << p; }
    void ShowObjectLabel(const QString& p) override { objectLabels << p; }
    void ShowComplexLabel(const QString& p) override { complexLabels << p; }
    void ClearImageViews() override { ++clears; }
};

// The existing-image dialog: answers from a list (Cancel when it runs out) and records its captions.
class FakeDialog : public ExistingImageDialog {
public:
    QList<ExistingImageAnswer> answers;
    QStringList captions;
    ExistingImageAnswer AskImageAlreadyExists(const QString& caption, const QString&) override {
        captions << caption;
        return answers.isEmpty() ? ExistingImageAnswer::Cancel : answers.takeFirst();
    }
};

// A job of records in the FlatEntry layout below a temporary image folder, with the error image
// in a temporary program folder.
class EditTest : public MaskTest {
protected:
    FakeViews views;
    FakeDialog dialog;
    MaskSaveHooks saveHooks{tmask, views, dialog};

    void SetUp() override {
        MaskTest::SetUp();
        store.settings.Params.QuillanorDir = path("quillanor/");
        store.settings.Params.ImagePath = path("images/");
        store.settings.FlatDir = path("temp/Flat");
        store.settings.RootDir = path("root");
        touch(path("root/Programm/Fehler.gif"), "error image");
        store.setMask(tmask);
    }

    // A record of quote q, plate t, figure f by co-worker Bea, batch 02, complex 12.
    static storetest::Row rec(int n, const char* quote, int plate, int figure) {
        return recordRow({{fld::LfdNr, QString::number(n)},
                          {fld::Zitat, QString("'") + quote},
                          {fld::Bearbeiter, "'Bea"},
                          {fld::Charge, "2"},
                          {fld::Prefix, "'T"},
                          {fld::Tafel, QString::number(plate)},
                          {fld::Abb1, QString::number(figure)},
                          {fld::KomplexNr, "12"},
                          {fld::KomplexAlpha, "'a"},
                          {fld::Culture, "'Latene"},
                          {fld::Gegenstand, "'Fibel"},
                          {fld::SiteType, "'Cemetery"},
                          {fld::SiteCode, "'AT"},
                          {fld::Site, "'Hallstatt"},
                          {fld::Anzahl, "1"}});
    }
    // The image path of a record in the FlatEntry layout.
    QString imageOf(const char* quote, int plate, int figure) const {
        return path(QString("images/Bea/02/%1/T%2.%3.gif")
                        .arg(quote)
                        .arg(plate, 3, 10, QChar('0'))
                        .arg(figure, 2, 10, QChar('0')));
    }
    void open(const std::vector<storetest::Row>& rows) {
        writeJob(path("job.xls"), rows);
        ASSERT_TRUE(openJob(path("job.xls")));
    }
    QString shownQuote() { return store.records.ActualDataSet.Field[fld::Zitat]; }
    int shownFigure() { return store.records.ActualDataSet.Field[fld::Abb1].toInt(); }
    std::uint32_t position() const { return store.xls.RecordPosition; }
};

} // namespace masktest
