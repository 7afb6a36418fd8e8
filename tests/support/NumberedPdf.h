#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace zp::test {

// A PDF of the given number of A4 pages, each with its number in large type.
inline QByteArray numberedPdf(int pages) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&out);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPixelSize(120);
        painter.setFont(font);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawText(QRect(0, 0, 595, 842), Qt::AlignCenter, QString::number(page));
        }
    }
    return out.data();
}

} // namespace zp::test
