#pragma once

#include "dialogs/PreviewPages.h"
#include "platform/core/Failure.h"

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace zp::test {

// A4 pages, each with its number in large type, and how often each was painted.
class NumberedPages final : public PreviewPages {
public:
    explicit NumberedPages(int pages)
        : painted_(std::size_t(pages), 0) {}

    int pageCount() const override { return int(painted_.size()); }
    QSizeF pageSize() const override { return {595, 842}; }
    void paintPage(int index, QPainter& painter) override {
        ++painted_.at(std::size_t(index));
        if (failure_ && index == failingPage_)
            throw *failure_;
        QFont font = painter.font();
        font.setPixelSize(120);
        painter.setFont(font);
        painter.drawText(QRectF(QPointF(), pageSize()), Qt::AlignCenter, QString::number(index + 1));
    }
    bool counted() const override { return int(painted_.size()) >= total_; }
    // Laid out from the top: step more pages each time, up to total; throws the failure at
    // layOutFailsAt pages.
    void layOutMore() override {
        if (int(painted_.size()) == layOutFailsAt_ && failure_)
            throw *failure_;
        painted_.resize(std::size_t(std::min(total_, int(painted_.size()) + step_)), 0);
    }
    void growTo(int total, int step) {
        total_ = total;
        step_ = step;
    }
    void failLayingOutAt(int pages, Failure failure) {
        layOutFailsAt_ = pages;
        failure_ = std::move(failure);
    }
    int timesPainted(int index) const { return painted_.at(std::size_t(index)); }
    // Painting that page (from 0) throws the failure.
    void failOn(int index, Failure failure) {
        failingPage_ = index;
        failure_ = std::move(failure);
    }

private:
    std::vector<int> painted_;
    int failingPage_ = -1;
    int total_ = 0; // pages laid out from the top: how many there are
    int step_ = 0;
    int layOutFailsAt_ = -1;
    std::optional<Failure> failure_;
};

} // namespace zp::test
