// SPDX-License-Identifier: GPL-3.0-or-later
// render-assets SRC_DIR OUT_DIR: draws the app's pictures from their SVG sources, so that the
// packaged PNG and JPEG files can be made again from what is in the repository.
// render-assets --icons SVG OUT_DIR: the desktop icon in the usual sizes, OUT_DIR/SIZE.png.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
// Both modes follow the same path: load an SVG, reject an invalid one, paint it over a filled
// QImage and save that. Icon mode renders one drawing at several sizes, while the other mode takes
// one kAssets row per picture. The first failure ends the run with 1, leaving files already saved
// in place; a wrong argument count returns 2.
struct Asset {
    const char *source;
    const char *output;
    int width;
    int height;
    bool opaque; // JPEG has no transparency
};
// The suffix of output picks the file format on saving, so opaque has to agree with it.
const Asset kAssets[] = {
    {"app-logo-filled.svg", "app-logo-filled.png", 320, 320, false},
    {"app-logo-outlined.svg", "app-logo-outlined.png", 320, 320, false},
    {"sign_in_with_google.svg", "sign_in_with_google.jpg", 480, 120, true},
};
} // namespace

int main(int argc, char *argv[])
{
    // Built before the arguments are counted, because Qt removes its own options, such as
    // -platform, from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--icons") {
        QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
        if (!svg.isValid()) {
            std::fprintf(stderr, "render-assets: cannot read %s\n", argv[2]);
            return 1;
        }
        const QDir out(QString::fromLocal8Bit(argv[3]));
        for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
            painter.end();
            // Saving does not create directories, so OUT_DIR must already exist.
            if (!image.save(out.filePath(QStringLiteral("%1.png").arg(size)))) {
                std::fprintf(stderr, "render-assets: cannot write into %s\n", argv[3]);
                return 1;
            }
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-assets SRC_DIR OUT_DIR\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (const Asset &asset : kAssets) {
        QSvgRenderer svg(source.filePath(QString::fromLatin1(asset.source)));
        if (!svg.isValid()) {
            std::fprintf(stderr, "render-assets: cannot read %s\n", asset.source);
            return 1;
        }
        QImage image(asset.width, asset.height,
            asset.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.fill(asset.opaque ? Qt::white : Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without bounds the drawing is stretched over the whole image: 480 by 120 keeps its
        // proportions only if the SVG's view box is 4:1.
        svg.render(&painter);
        painter.end();
        // The null format leaves the choice to the suffix; -1 means the default quality.
        if (!image.save(out.filePath(QString::fromLatin1(asset.output)), nullptr, asset.opaque ? 95 : -1)) {
            std::fprintf(stderr, "render-assets: cannot write %s\n", asset.output);
            return 1;
        }
    }
    return 0;
}
