// Odd and hostile files on the road a scan takes when it is opened and analysed: read through the
// image layer, prepared and analysed with the shipped parameters. A file that cannot be read gives a
// clear error; everything read is analysed to its end, in bounded time and memory (these tests run
// under the sanitizers in CI).
// QE_ODDSCANS=<folder> writes a much wider set of such files there, at full page sizes (those whose
// names hold QE_ODDSCANS_ONLY, when set), and
// QE_ODDSCANS_FILE=<file> opens and analyses one file, printing what became of it: run it on each
// file under a time limit (and on any scan a user sent); QE_ODDSCANS_LOOK=<png> also writes the page
// as it was read.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/paramsworkbook.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "testsupport/fakeview.h"
#include "testsupport/oddscans.h"

using namespace analyzer;
using namespace analyzertest;
using imaging::FileType;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "oddscans_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

AnalyzerParams defaultParams() {
    AnalyzerParams p;
    ParamsReader reader([](const QString&) {});
    const ParamsResult r = reader.ReadAnalyzerParams(
        QString(QE_ROOT_DIR) + "/Params/QuillanorImageAnalyzer.Params.Template.QIA.xls", p);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    return p;
}

struct Outcome {
    bool read = false;
    QString message;
    QSize size;
    int objects = 0, labels = 0;
    qint64 readMs = 0, analysisMs = 0;
};

// What the analyzer window does with the bytes of a file: read, prepare and analyse them.
Outcome openAndAnalyse(const QByteArray& bytes, const AnalyzerParams& params) {
    Outcome o;
    QImage img;
    imaging::IOParams io;
    QElapsedTimer t;
    t.start();
    const imaging::IoResult r = imaging::decodeImage(bytes, img, io);
    o.readMs = t.elapsed();
    o.read = r.ok;
    o.message = r.message;
    if (!r) return o;
    o.size = img.size();
    if (const QString look = qEnvironmentVariable("QE_ODDSCANS_LOOK"); !look.isEmpty())
        img.scaled(img.size().boundedTo(QSize(1600, 1600)), Qt::KeepAspectRatio).save(look);
    FakeView view(img);
    AnalysisPipeline pipeline(view);
    pipeline.params = params;
    pipeline.workMode = WorkMode::Automatic;
    t.start();
    pipeline.PrepareAnalyze();
    pipeline.Analyze();
    o.analysisMs = t.elapsed();
    o.objects =
        int(view.ofKind(MyObjKind::myiekImgObj).size() + view.ofKind(MyObjKind::myiekImgObjPolygon).size());
    o.labels = int(view.ofKind(MyObjKind::myiekOCRLabel).size());
    EXPECT_FALSE(view.busy) << "the busy cursor stays after the analysis";
    return o;
}

const struct {
    FileType type;
    const char* name;
} kFormats[] = {{FileType::Tiff, "TIFF"}, {FileType::Jpeg, "JPEG"},     {FileType::Png, "PNG"},
                {FileType::Bmp, "BMP"},   {FileType::Jp2, "JPEG 2000"}, {FileType::Gif, "GIF"}};

// Pages no publication prints, and lines of pixels, in every format: read and analysed to the end;
// nothing on a blank page, and no figure made of a page that is all ink.
TEST(OddScans, PagesNoPublicationPrintsAreAnalysedToTheEnd) {
    app();
    const AnalyzerParams params = defaultParams();
    std::mt19937 random(2512);
    int format = 0;
    for (int k = 0; k <= int(OddPage::Maze); ++k) {
        const bool mono = k % 2 == 1;
        const auto& f = kFormats[format++ % 6];
        const QImage page = oddPage(OddPage(k), 160, 226, random);
        const Outcome o = openAndAnalyse(encodedAs(mono ? asMono(page) : page, f.type), params);
        const std::string what = std::string(oddPageName(OddPage(k))) + (mono ? " 1-bit " : " ") + f.name;
        ASSERT_TRUE(o.read) << what << ": " << o.message.toStdString();
        EXPECT_EQ(o.size, QSize(160, 226)) << what;
        if (OddPage(k) == OddPage::White || OddPage(k) == OddPage::Black) {
            EXPECT_EQ(o.objects, 0) << what;
            EXPECT_EQ(o.labels, 0) << what;
        }
    }
    for (const QSize& s : {QSize(1, 1), QSize(1, 1200), QSize(1200, 1), QSize(2, 900), QSize(900, 3)})
        for (OddPage k : {OddPage::White, OddPage::Black, OddPage::NoiseMono}) {
            const auto& f = kFormats[format++ % 6];
            const Outcome o =
                openAndAnalyse(encodedAs(oddPage(k, s.width(), s.height(), random), f.type), params);
            ASSERT_TRUE(o.read) << s.width() << "x" << s.height() << " " << f.name << ": "
                                << o.message.toStdString();
            EXPECT_EQ(o.size, s);
            if (k != OddPage::NoiseMono) {
                EXPECT_EQ(o.objects, 0) << s.width() << "x" << s.height();
            }
        }
}

// Files cut at any point or with bytes changed anywhere: a clear error, or a page that is analysed.
TEST(OddScans, DamagedFilesGiveAnErrorOrAPage) {
    app();
    const AnalyzerParams params = defaultParams();
    std::mt19937 random(7);
    const QImage page = oddPage(OddPage::FramedBlack, 240, 340, random);
    for (const auto& f : kFormats)
        for (bool mono : {false, true}) {
            const QByteArray whole = encodedAs(mono ? asMono(page) : page, f.type);
            ASSERT_FALSE(whole.isEmpty()) << f.name;
            for (int i = 0; i < 6; ++i) {
                for (const QByteArray& bad : {cutAt(whole, qsizetype(random() % quint64(whole.size()))),
                                              flipped(whole, random, 1 + int(random() % 8))}) {
                    const Outcome o = openAndAnalyse(bad, params);
                    EXPECT_TRUE(o.read || !o.message.isEmpty()) << f.name << ": refused without a word";
                }
            }
        }
}

// The peak resident memory a child process adds while it opens and analyses the bytes, in MiB; -1 when
// the child did not end well.
long peakMiBOfOpening(const QByteArray& bytes, const AnalyzerParams& params, bool* wasRead, bool* said) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const Outcome o = openAndAnalyse(bytes, params);
        getrusage(RUSAGE_SELF, &after);
        const long out[3] = {(after.ru_maxrss - before.ru_maxrss) / 1024, o.read ? 1 : 0,
                             long(o.message.size())};
        const bool written = write(fds[1], out, sizeof out) == sizeof out;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    long got[3] = {-1, 0, 0};
    if (child < 0 || read(fds[0], got, sizeof got) != sizeof got) got[0] = -1;
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    *wasRead = got[1] != 0;
    *said = got[2] > 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? got[0] : -1;
}

// A header claiming a page of a quarter of a gigapixel over a few bytes of data is refused without
// the memory of that page (a TIFF strip buffer was cleared in full before its data ran out).
TEST(OddScans, ClaimsOfAHugePageOverAFewBytesCostNoMemory) {
    app();
    const AnalyzerParams params = defaultParams();
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"PNG 16384 x 16384", pngClaiming(16384, 16384)},
        {"TIFF 16384 x 16384 LZW", tiffClaiming(16384, 16384, 5)},
        {"TIFF 16384 x 16384 Deflate", tiffClaiming(16384, 16384, 8)},
        {"TIFF 131072 x 2048 PackBits", tiffClaiming(131072, 2048, 32773)},
        {"JPEG 16384 x 16384", jpegClaiming(16384, 16384)},
    };
    for (const auto& c : cases) {
        bool read = true, said = false;
        const long grown = peakMiBOfOpening(c.bytes, params, &read, &said);
        EXPECT_GE(grown, 0) << c.what << ": the child failed";
        EXPECT_LE(grown, 64) << c.what;
        EXPECT_FALSE(read) << c.what;
        EXPECT_TRUE(said) << c.what << ": refused without a word";
    }
}

// ---- the wide set, for runs by hand

struct Named {
    QString name;
    QByteArray bytes;
};

std::vector<Named> wideSet(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Named> out;
    auto add = [&](const QString& name, const QByteArray& bytes) { out.push_back({name, bytes}); };
    const struct {
        FileType type;
        const char* suffix;
    } formats[] = {{FileType::Tiff, "tif"}, {FileType::Jpeg, "jpg"}, {FileType::Png, "png"},
                   {FileType::Bmp, "bmp"},  {FileType::Jp2, "jp2"},  {FileType::Gif, "gif"}};
    // Whole pages of every kind at 150 to 600 dpi.
    const QSize sizes[] = {{1240, 1754}, {2480, 3508}, {4960, 7016}, {7016, 4960}};
    for (int k = 0; k <= int(OddPage::Maze); ++k)
        for (const QSize& s : sizes) {
            const QImage page = oddPage(OddPage(k), s.width(), s.height(), random);
            const auto& f = formats[random() % 6];
            const bool mono = random() % 2 && k != int(OddPage::NoiseColour);
            add(QString("%1-%2x%3%4.%5")
                    .arg(oddPageName(OddPage(k)))
                    .arg(s.width())
                    .arg(s.height())
                    .arg(mono ? "-mono" : "")
                    .arg(f.suffix),
                encodedAs(mono ? asMono(page) : page, f.type));
        }
    // Lines of pixels.
    for (const QSize& s : {QSize(1, 1), QSize(1, 20000), QSize(20000, 1), QSize(2, 30000), QSize(30000, 3),
                           QSize(3, 3), QSize(1, 100000), QSize(100000, 1)})
        for (OddPage k : {OddPage::White, OddPage::Black, OddPage::NoiseMono})
            for (const auto& f : formats)
                add(QString("%1-%2x%3.%4").arg(oddPageName(k)).arg(s.width()).arg(s.height()).arg(f.suffix),
                    encodedAs(oddPage(k, s.width(), s.height(), random), f.type));
    // Layouts and resolutions of every kind.
    const QImage text = oddPage(OddPage::TextOnly, 2480, 3508, random);
    const QImage framed = oddPage(OddPage::FramedBlack, 2480, 3508, random);
    add("grey16.png", libpngFile(text, PNG_COLOR_TYPE_GRAY, 16));
    add("grey4.png", libpngFile(text, PNG_COLOR_TYPE_GRAY, 4));
    add("grey2.png", libpngFile(text, PNG_COLOR_TYPE_GRAY, 2));
    add("greyalpha.png", libpngFile(text, PNG_COLOR_TYPE_GRAY_ALPHA, 8));
    add("palette.png", libpngFile(framed, PNG_COLOR_TYPE_PALETTE, 4));
    add("rgb16.png", libpngFile(text, PNG_COLOR_TYPE_RGB, 16));
    add("rgba16.png", libpngFile(text, PNG_COLOR_TYPE_RGB_ALPHA, 16));
    add("phys0.png", libpngFile(text, PNG_COLOR_TYPE_GRAY, 8, 0));
    add("phys1.png", libpngFile(text, PNG_COLOR_TYPE_GRAY, 8, 1));
    add("physhuge.png", libpngFile(text, PNG_COLOR_TYPE_GRAY, 8, 2000000000L));
    add("cmyk-adobe.jpg", cmykJpeg(text, true));
    add("cmyk.jpg", cmykJpeg(framed, false));
    for (int orientation : {3, 6, 8, 0, 99})
        add(QString("exif%1.jpg").arg(orientation),
            withExifOrientation(encodedAs(text, FileType::Jpeg), orientation));
    for (uint16_t photometric : {uint16_t(PHOTOMETRIC_MINISWHITE), uint16_t(PHOTOMETRIC_MINISBLACK)})
        for (uint16_t fill : {uint16_t(FILLORDER_MSB2LSB), uint16_t(FILLORDER_LSB2MSB)})
            for (uint16_t comp : {uint16_t(COMPRESSION_CCITTFAX4), uint16_t(COMPRESSION_CCITTFAX3),
                                  uint16_t(COMPRESSION_NONE)}) {
                TiffLayout l;
                l.photometric = photometric;
                l.fillOrder = fill;
                l.compression = comp;
                add(QString("mono-p%1-f%2-c%3.tif").arg(photometric).arg(fill).arg(comp),
                    libtiffFile(text, l));
            }
    for (float res : {0.f, -300.f, 1e-6f, 1e9f, std::nanf(""), 72.f}) {
        TiffLayout l;
        l.xres = res;
        l.yres = res == 72.f ? 600.f : res;
        add(QString("res%1.tif").arg(double(res)), libtiffFile(text, l));
    }
    for (uint16_t unit : {uint16_t(RESUNIT_NONE), uint16_t(RESUNIT_CENTIMETER), uint16_t(7)}) {
        TiffLayout l;
        l.unit = unit;
        add(QString("unit%1.tif").arg(unit), libtiffFile(text, l));
    }
    {
        TiffLayout l;
        l.pages = 5;
        add("pages5.tif", libtiffFile(text, l));
        l.bits = 16;
        l.photometric = PHOTOMETRIC_MINISBLACK;
        add("grey16-pages5.tif", libtiffFile(text, l));
        l.bits = 8;
        l.pages = 1;
        add("grey8.tif", libtiffFile(framed, l));
    }
    // Sizes no memory should be spent on.
    for (const QSize& s : {QSize(100000, 100000), QSize(16384, 16384), QSize(16000, 16000),
                           QSize(131072, 2048), QSize(1, 200000), QSize(46341, 46341), QSize(20000, 13000)}) {
        add(QString("claims-%1x%2.png").arg(s.width()).arg(s.height()),
            pngClaiming(quint32(s.width()), quint32(s.height())));
        for (quint16 comp : {quint16(1), quint16(5), quint16(8), quint16(32773)})
            add(QString("claims-%1x%2-c%3.tif").arg(s.width()).arg(s.height()).arg(comp),
                tiffClaiming(quint32(s.width()), quint32(s.height()), comp));
        if (s.width() < 65536 && s.height() < 65536)
            add(QString("claims-%1x%2.jpg").arg(s.width()).arg(s.height()),
                jpegClaiming(quint16(s.width()), quint16(s.height())));
    }
    // Damage to pages of every format.
    const QImage small = oddPage(OddPage::TextOnly, 1240, 1754, random);
    for (const auto& f : formats) {
        for (bool mono : {false, true}) {
            const QByteArray whole = encodedAs(mono ? asMono(small) : small, f.type);
            for (int i = 0; i < 12; ++i) {
                const qsizetype at = qsizetype(random() % quint64(whole.size()));
                add(QString("cut%1-%2%3.%4").arg(i).arg(at).arg(mono ? "-mono" : "").arg(f.suffix),
                    cutAt(whole, at));
                add(QString("flip%1%2.%3").arg(i).arg(mono ? "-mono" : "").arg(f.suffix),
                    flipped(whole, random, 1 + int(random() % 12)));
            }
        }
    }
    add("empty.png", {});
    return out;
}

TEST(OddScans, WriteTheWideSet) {
    const QString folder = qEnvironmentVariable("QE_ODDSCANS");
    if (folder.isEmpty()) GTEST_SKIP() << "QE_ODDSCANS=<folder> writes the files there";
    app();
    QDir().mkpath(folder);
    const unsigned seed = unsigned(qEnvironmentVariableIntValue("QE_ODDSCANS_SEED")) + 1;
    const QString only = qEnvironmentVariable("QE_ODDSCANS_ONLY");
    for (const Named& n : wideSet(seed)) {
        if (!n.name.contains(only)) continue;
        QFile f(QDir(folder).filePath(n.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.name.toStdString();
        f.write(n.bytes);
    }
}

TEST(OddScans, AnalyseOneFile) {
    const QString file = qEnvironmentVariable("QE_ODDSCANS_FILE");
    if (file.isEmpty()) GTEST_SKIP() << "QE_ODDSCANS_FILE=<file> opens and analyses that file";
    app();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QElapsedTimer t;
    t.start();
    const Outcome o = openAndAnalyse(f.readAll(), defaultParams());
    std::printf("ODDSCAN %s: %s %dx%d objects %d labels %d, read %lld ms, analysed %lld ms\n",
                qPrintable(file), o.read ? "read" : qPrintable("refused (" + o.message + ")"), o.size.width(),
                o.size.height(), o.objects, o.labels, static_cast<long long>(o.readMs),
                static_cast<long long>(o.analysisMs));
}

} // namespace
