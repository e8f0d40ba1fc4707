// The job that the mask's benchmarks work on: a store with the shipped Params, a job workbook of
// records shaped like real entries with their images, and the mask on it with quiet hooks.
#pragma once

#include <memory>
#include <random>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "common/commondata.h"
#include "platform/dialogs/messages.h"
#include "platform/settings/settings.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/store/jobstore.h"

namespace benchjob {

class QuietMessages : public MessageDialogs, public dialogs::Messages {
public:
    // The tools' count messages come on every run: counted, not printed.
    int shown = 0;
    MsgDlgButton MessageDlg(const QString&, MsgDlgType, MsgDlgButtons) override {
        ++shown;
        return mbOK;
    }

protected:
    dialogs::Button present(const dialogs::Message& m) override {
        ++shown;
        return dialogs::closedAnswer(m.buttons);
    }
};

// The store's hooks until the mask is made on it.
class NoMask : public MaskHooks {
public:
    bool FindImageOfDataSet(const DATASET&) override { return false; }
    void AutoIncrementFiguresGesamt() override {}
    void ShowStatusText(int, int, const QString&) override {}
    void ShowSitesCount(int) override {}
    PlateToOpen GetPlateToOpen() const override { return {}; }
    void SetPlateToOpen(const PlateToOpen&) override {}
};

class QuietViews : public MaskImageViews {
public:
    void ShowMaskImage(const QString&) override {}
    void ShowObjectLabel(const QString&) override {}
    void ShowComplexLabel(const QString&) override {}
    void ClearImageViews() override {}
};

class CancelDialog : public ExistingImageDialog {
public:
    ExistingImageAnswer AskImageAlreadyExists(const QString& caption, const QString&) override {
        qWarning("unexpected: %s", qPrintable(caption));
        return ExistingImageAnswer::Cancel;
    }
};

// A store with the shipped Params, a job of `records` records shaped like real entries (a few
// quotes, co-workers and sites, many plates and figures, 30 columns filled) with their images
// in the FlatEntry layout, and the mask on it with the program's hooks.
struct MaskJob {
    QTemporaryDir tmp;
    settings::Store registry{tmp.path() + QStringLiteral("/settings")};
    QuietMessages messages;
    NoMask noMask;
    std::unique_ptr<JobStore> store;
    std::unique_ptr<TMask> mask;
    QuietViews views;
    CancelDialog dialog;
    std::unique_ptr<MaskSaveHooks> hooks;
    QString file;
    QImage picture{320, 240, QImage::Format_RGB32};

    int records;
    bool enteredTwice; // every fiftieth record repeats the one before it

    explicit MaskJob(int n, bool twice = false) : records(n), enteredTwice(twice) {
        qputenv("HOME", tmp.path().toLocal8Bit());
        MainDataDir = tmp.path() + QStringLiteral("/data/");
        store = std::make_unique<JobStore>(registry, noMask, messages);
        ProgramSettings& s = store->settings;
        s.ProgramFile = QStringLiteral(QE_ROOT_DIR "/Programm/QuillanorEntry");
        s.ReadParamsFromRegistry();
        s.Params.ImagePath = tmp.path() + QStringLiteral("/images");
        s.Config.PictureNameMode = s.Config.LastFoundPictureNameMode = pnmFlatEntry;
        store->LoadFieldMappings();
        s.SetupPaths();
        file = tmp.path() + QStringLiteral("/job.xls");
        store->jobs.CurrentJob.ExcelFileName = file;
        store->xls.OpenExcelFile();
        fill();
        store->xls.SaveExcelFile();
        store->xls.OpenExcelFile(); // as the user finds it: opened from its file
        mask = std::make_unique<TMask>(*store, messages);
        store->setMask(*mask);
        s.Params.ProjectName = QStringLiteral("Hallstatt");
        mask->FormCreate(); // the reference data: thesaurus, typology, sites, as the program has them
        mask->FillMaskControls();
        hooks = std::make_unique<MaskSaveHooks>(*mask, views, dialog);
        picture.fill(Qt::darkYellow);
    }

    void fill() {
        static const char16_t* const quotes[] = {u"Müller 1999",   u"Öztürk 2004",      u"Andersson 1987",
                                                 u"van Dijk 2011", u"Łukasiewicz 1975", u"Smith 2018",
                                                 u"Ågren 1993"};
        static const char16_t* const workers[] = {u"anna", u"bob", u"Çelik"};
        static const char16_t* const sites[] = {u"Hallstatt-Salzberg", u"Dürrnberg", u"Manching",
                                                u"Heuneburg",          u"Závist",    u"Stična",
                                                u"Biskupin",           u"Haithabu"};
        std::mt19937 random(20130305);
        TXLSForm& x = store->xls;
        DATASET previous;
        for (int n = 1; n <= records; ++n) {
            DATASET rec;
            auto& f = rec.Field;
            f[1] = QStringLiteral("Hallstatt");
            f[4] = QStringLiteral("Fibula");
            f[5] = QStringLiteral("Bow fibula");
            f[25] = QStringLiteral("Cemetery");
            f[26] = QStringLiteral("AT");
            f[27] = QStringLiteral("Upper Austria");
            f[28] = QString::fromUtf16(sites[random() % 8]);
            f[29] = QString::number(random() % 900 + 1);
            f[30] = random() % 5 == 0 ? QStringLiteral("a") : QString();
            f[31] = QStringLiteral("female");
            f[35] = QString::number(n);
            f[36] = QStringLiteral("1");
            f[37] = QString::number(random() % 300 + 1);
            f[38] = random() % 10 == 0 ? QStringLiteral("b") : QString();
            f[39] = QStringLiteral("T");
            f[40] = QString::number(random() % 40 + 1);
            f[45] = QStringLiteral("Bronze");
            f[49] = QStringLiteral("Austria");
            f[53] = QString::fromUtf16(quotes[random() % 7]);
            f[54] = QString::fromUtf16(workers[random() % 3]);
            f[55] = QString::number(random() % 20 + 1);
            f[56] = QStringLiteral("%1.%2.%3")
                        .arg(random() % 28 + 1, 2, 10, QLatin1Char('0'))
                        .arg(random() % 12 + 1, 2, 10, QLatin1Char('0'))
                        .arg(2005 + random() % 15);
            f[57] = QStringLiteral("%1:%2:%3")
                        .arg(random() % 24, 2, 10, QLatin1Char('0'))
                        .arg(random() % 60, 2, 10, QLatin1Char('0'))
                        .arg(random() % 60, 2, 10, QLatin1Char('0'));
            for (int k = 13; k <= 24; ++k)
                f[std::size_t(k)] = QStringLiteral("text %1 of record %2").arg(k).arg(n % 97);
            if (enteredTwice && n % 50 == 0) {
                rec = previous;
                f[35] = QString::number(n);
            }
            previous = rec;
            x.WriteDataSet(std::uint32_t(n), 1, rec);
            if (n % 10 != 0) { // every tenth image is missing, as the error walk finds them
                QString folder =
                    s().Params.ImagePath + u'/' + f[54] + u'/' + PadWithZeros(f[55], 2) + u'/' + f[53] + u'/';
                QDir().mkpath(folder);
                QFile image(folder + QStringLiteral("T%1%2.%3.gif")
                                         .arg(f[37].toInt(), 3, 10, QLatin1Char('0'))
                                         .arg(f[38])
                                         .arg(f[40].toInt(), 2, 10, QLatin1Char('0')));
                image.open(QIODevice::WriteOnly);
                image.write("GIF89a");
            }
        }
        x.UpdateIndex();
    }
    ProgramSettings& s() { return store->settings; }
};

} // namespace benchjob
