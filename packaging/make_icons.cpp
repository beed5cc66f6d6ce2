// Writes the program's icon for the desktop: a scalable SVG from the same
// drawing as the window icon, and PNG sizes rendered from that SVG.
//   make_icons <output folder>

#include "app/gui_app_icon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <cstdio>

// Selecting the offscreen platform before the QGuiApplication is built lets the tool run with no
// display, and painting into images and SVG needs that application object to exist.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("scalable/apps")))
        return 1;

    const QString svgPath = out.filePath(QStringLiteral("scalable/apps/modulzor.svg"));
    {
        // The generator and its painter live in their own block, so the painter ends and the SVG
        // file is finished before the renderer below reads it back.
        QSvgGenerator svg;
        svg.setFileName(svgPath);
        svg.setSize(QSize(64, 64));
        svg.setViewBox(QRect(0, 0, 64, 64));
        svg.setTitle(QStringLiteral("Modul ZOR"));
        QPainter p(&svg);
        DrawAppIcon(p);
    }

    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return 1;
    // Each PNG size is rendered from the SVG just written rather than drawn again, and the
    // renderer scales the 64 by 64 view box to fill the image.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!out.mkpath(folder))
            return 1;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
        // Ending the painter before saving makes sure all drawing has reached the image.
        p.end();
        if (!image.save(out.filePath(folder + QStringLiteral("/modulzor.png"))))
            return 1;
    }
    return 0;
}
