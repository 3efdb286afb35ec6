#include "qtreference.h"

#include "report/pagesource.h"
#include "report/render.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

void writeQtReferencePdf(report::PageSource &source, const QString &fileName)
{
    constexpr int kResolution = 1200;
    const report::PageFormat format = source.pageFormat();
    const double w = report::toMm(format.landscape ? format.height : format.width);
    const double h = report::toMm(format.landscape ? format.width : format.height);
    QPdfWriter writer(fileName);
    writer.setResolution(kResolution);
    writer.setTitle(source.documentName());
    writer.setCreator(QStringLiteral("Kevra"));
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    ASSERT_TRUE(painter.begin(&writer));
    for (int i = 0;; ++i) {
        const report::Page *page = source.page(i);
        if (!page)
            break;
        if (i > 0)
            writer.newPage();
        report::renderPage(painter, *page, source.fonts(), QPointF(0, 0), kResolution / 25.4);
    }
    painter.end();
}
