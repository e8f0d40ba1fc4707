// The catalogue pages of the page generator draw each kind they are numbered for, with a truth that
// holds together: boxes on the page, labels beside their own figures and in no other, finds apart from
// each other, every other mark named as what it is.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "testsupport/pagegenerator.h"

using namespace analyzertest;

namespace {

// Share of the smaller box that the two boxes have in common.
double sharedShare(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    if (!i.isValid()) return 0;
    return i.width() * i.height() / std::max(1.0, std::min(a.width() * a.height(), b.width() * b.height()));
}

// Distance between two boxes (0 when they touch or overlap).
double gapBetween(const QRectF& a, const QRectF& b) {
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

TEST(PageGenerator, CatalogueKindsWithTheirTruth) {
    const std::set<QString> kinds = {"heading",    "caption", "page number", "scale bar", "north arrow",
                                     "table rule", "text",    "card",        "code"};
    // Pages 800 to 807: headings, graves, codes, reconstructions, rules, lithics, cards, all of these.
    for (unsigned index = 800; index < 808; ++index) {
        PageRecipe recipe = pageRecipe(index);
        recipe.dpi = 100; // the same page, drawn small
        recipe.jpegQuality = 0;
        const PublicationPage page = makePage(recipe);
        SCOPED_TRACE(QString("page %1").arg(index).toStdString());
        const QRectF image(QPointF(0, 0), QSizeF(page.image.size()));
        const double mm = recipe.dpi / 25.4;
        ASSERT_FALSE(page.figures.empty());
        EXPECT_FALSE(page.ordered);
        std::map<QString, int> seen;
        for (const NotFigure& n : page.notFigures) {
            EXPECT_TRUE(kinds.count(n.what)) << n.what.toStdString();
            EXPECT_TRUE(image.adjusted(-2, -2, 2, 2).contains(n.box)) << n.what.toStdString();
            ++seen[n.what];
        }
        std::map<FigureType, int> types;
        int codes = 0, unlabelled = 0;
        for (std::size_t i = 0; i < page.figures.size(); ++i) {
            const PageFigure& f = page.figures[i];
            ++types[f.type];
            EXPECT_FALSE(f.box.isEmpty());
            EXPECT_TRUE(image.contains(f.box)) << figureTypeName(f.type);
            if (!f.labelled()) {
                ++unlabelled;
                EXPECT_TRUE(f.type == FigureType::Plan || f.type == FigureType::Section)
                    << figureTypeName(f.type);
                continue;
            }
            codes += f.codeLabel;
            EXPECT_EQ(f.codeLabel, f.label.contains(QRegularExpression("[^0-9]"))) << f.label.toStdString();
            EXPECT_TRUE(image.contains(f.labelBox)) << f.label.toStdString();
            // Beside its own figure, clear of every other find's box.
            EXPECT_LT(gapBetween(f.labelBox, f.box), 6 * mm) << f.label.toStdString();
            for (std::size_t k = 0; k < page.figures.size(); ++k) {
                if (k == i) continue;
                EXPECT_LT(sharedShare(f.labelBox, page.figures[k].box), 0.5) << f.label.toStdString();
            }
        }
        // One find is one figure: the finds' boxes stand apart (a plan's finds beside it, the lithics of
        // a dense plate side by side).
        for (std::size_t i = 0; i < page.figures.size(); ++i)
            for (std::size_t k = i + 1; k < page.figures.size(); ++k)
                EXPECT_LT(sharedShare(page.figures[i].box, page.figures[k].box), 0.05)
                    << figureTypeName(page.figures[i].type) << " " << figureTypeName(page.figures[k].type);
        switch (index % 8) {
        case 0:
            EXPECT_GE(seen["heading"], 2);
            break;
        case 1:
            EXPECT_GE(types[FigureType::Plan], 1);
            EXPECT_GE(seen["north arrow"], 1);
            EXPECT_GE(seen["text"], 1); // numbers and letters in the plan
            break;
        case 2:
            EXPECT_GE(codes, 1);
            break;
        case 3:
            EXPECT_GE(types[FigureType::Reconstruction], 1);
            break;
        case 4:
            EXPECT_GE(seen["table rule"], 2);
            break;
        case 5:
            EXPECT_GE(types[FigureType::Lithic], 6);
            break;
        case 6:
            EXPECT_GE(seen["card"], 1);
            break;
        default:
            EXPECT_GE(unlabelled, 1);
            EXPECT_GE(seen["table rule"], 1);
            break;
        }
    }
}

} // namespace
