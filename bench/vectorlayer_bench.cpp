// Benchmarks of the vector layer: writing and reading 10,000 objects as an "IEV" stream and file.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include "vectorlayer/imageenvectmodel.h"

namespace {

constexpr int kObjects = 10000;

// A page as the analyzer draws it, ten thousand times over: named boxes of its own kinds,
// closed outlines of 40 points, and a few pictures that share one entry.
std::unique_ptr<TImageEnVectModel> MakeView() {
    auto m = std::make_unique<TImageEnVectModel>();
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(qRgb(20, 40, 60));
    for (int i = 0; i < kObjects; ++i) {
        const int x = (i % 100) * 30;
        const int y = (i / 100) * 30;
        int h;
        if (i % 4 == 3) {
            h = m->AddNewObject();
            m->SetObjKind(h, iekPOLYLINE);
            std::vector<TIEVPoint> points;
            for (int p = 0; p < 40; ++p)
                points.push_back({x + (p * 7) % 25, y + (p * 11) % 25});
            m->SetObjPolylinePoints(h, points);
            m->SetObjPolylineClosed(h, true);
            m->SetMyObjKind(h, myiekImgObjPolygon);
        } else if (i % 100 == 0) {
            h = m->AddObjectOfKind(iekBITMAP, TIEVRect{x, y, x + 20, y + 20}, 0);
            m->SetObjBitmap(h, picture);
        } else {
            h = m->AddObjectOfKind(iekBOX, TIEVRect{x, y, x + 25, y + 25}, 0x0000FF);
            m->SetMyObjKind(h, i % 2 ? myiekImgObj : myiekOCRLabel);
            m->SetObjBrushStyle(h, bsSolid);
            m->SetObjTransparency(h, 40);
        }
        m->SetObjName(h, "ImgObj" + QByteArray::number(i).rightJustified(3, '0'));
    }
    return m;
}

void BM_WriteStream(benchmark::State& state) {
    auto m = MakeView();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray s = m->ObjectsToStream();
        bytes = s.size();
        benchmark::DoNotOptimize(s.constData());
    }
    state.counters["stream_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_WriteStream)->Unit(benchmark::kMillisecond);

void BM_ReadStream(benchmark::State& state) {
    const QByteArray s = MakeView()->ObjectsToStream();
    TImageEnVectModel m;
    for (auto _ : state) {
        if (!m.ReadObjectsFromBytes(s, false)) state.SkipWithError("the stream was refused");
        benchmark::DoNotOptimize(m.ObjectCount());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadFile(benchmark::State& state) {
    auto m = MakeView();
    QTemporaryDir dir;
    const QString path = dir.filePath("page.qiavf");
    TImageEnVectModel loaded;
    for (auto _ : state) {
        if (!m->SaveObjectsToFile(path).ok) state.SkipWithError("the file was not written");
        if (!loaded.LoadObjectsFromFile(path, false)) state.SkipWithError("the file was not read");
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_SaveAndLoadFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
