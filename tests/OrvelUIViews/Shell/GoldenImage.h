#pragma once

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace orvel::testing {

// Compares a widget's rendering with golden/<name>.png (ORVEL_GOLDEN_DIR moves the folder). A pixel counts as
// different when a channel differs by more than 24; up to 0.5 % of the
// pixels may differ (font rasterisation). ORVEL_UPDATE_GOLDEN=1 rewrites the
// golden instead, for an intended change.
inline void expectMatchesGolden(QWidget& widget, const std::string& name) {
    const char* directory = std::getenv("ORVEL_GOLDEN_DIR");
    if (directory == nullptr || *directory == 0) directory = ORVEL_GOLDEN_DIR;
    const QString path = QString::fromStdString(std::string(directory) + "/" + name + ".png");
    const QImage actual = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* update = std::getenv("ORVEL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(actual.save(path)) << path.toStdString();
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "no golden at " << path.toStdString() << "; run with ORVEL_UPDATE_GOLDEN=1";
    golden = golden.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(actual.size(), golden.size()) << name;
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (std::abs(qRed(a[x]) - qRed(g[x])) > 24 || std::abs(qGreen(a[x]) - qGreen(g[x])) > 24 ||
                std::abs(qBlue(a[x]) - qBlue(g[x])) > 24)
                ++differing;
        }
    }
    const double share = static_cast<double>(differing) / (actual.width() * actual.height());
    if (share > 0.005) actual.save(path + QStringLiteral(".actual.png"));
    EXPECT_LE(share, 0.005) << name << ": " << differing << " pixels differ; the rendering is beside the golden";
}

}  // namespace orvel::testing
