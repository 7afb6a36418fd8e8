#include "app/StatusLine.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace zp {

StatusLine::StatusLine(QWidget* parent)
    : QWidget(parent)
    , message_(new QLabel(this))
    , links_(new QLabel(this)) {
    setObjectName(QStringLiteral("statusLine"));
    message_->setObjectName(QStringLiteral("statusMessage"));
    message_->setTextFormat(Qt::PlainText);
    // Its text is elided to the room it gets; it never asks the window for more.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message_->installEventFilter(this);

    links_->setObjectName(QStringLiteral("statusLinks"));
    links_->setTextFormat(Qt::RichText);
    links_->setText(QStringLiteral("<a href=\"open\">Open</a> &nbsp; <a href=\"folder\">Show in Folder</a>"));
    links_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    links_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    links_->setFocusPolicy(Qt::TabFocus);
    links_->hide();
    connect(links_, &QLabel::linkActivated, this, &StatusLine::linkActivated);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(message_, 1);
    row->addWidget(links_, 0);
}

void StatusLine::showSavedFile(const QString& path) {
    const QFileInfo file(path);
    name_ = file.fileName();
    folder_ = QDir::toNativeSeparators(file.absolutePath());
    full_ = QStringLiteral("Saved %1 in %2").arg(name_, folder_);
    message_->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    links_->show();
    elide();
}

void StatusLine::showText(const QString& text) {
    name_.clear();
    folder_.clear();
    full_ = text;
    message_->setToolTip(text);
    links_->hide();
    elide();
}

QString StatusLine::text() const {
    return links_->isVisibleTo(this) ? full_ + QStringLiteral(" Open Show in Folder") : full_;
}

QWidget* StatusLine::links() const {
    return links_;
}

bool StatusLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == message_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        elide();
    return QWidget::eventFilter(watched, event);
}

void StatusLine::elide() {
    const QFontMetrics metrics(message_->font());
    const int room = message_->contentsRect().width();
    QString shown = full_;
    if (metrics.horizontalAdvance(full_) > room) {
        if (name_.isEmpty()) {
            shown = metrics.elidedText(full_, Qt::ElideRight, room);
        } else {
            // The folder gives way first, to its last name and then whole: Show in Folder opens
            // it, and the tooltip names it.
            const QString saved = QStringLiteral("Saved ");
            const QString inLast = QStringLiteral("%1%2 in \u2026%3%4")
                                       .arg(saved, name_, QDir::separator(), QFileInfo(folder_).fileName());
            if (metrics.horizontalAdvance(inLast) <= room && !QFileInfo(folder_).fileName().isEmpty())
                shown = inLast;
            else
                shown = saved +
                        metrics.elidedText(name_, Qt::ElideMiddle, room - metrics.horizontalAdvance(saved));
        }
    }
    // Where not even "Saved ..." fits, what does.
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(shown, Qt::ElideRight, room);
    message_->setText(shown);
    message_->setAccessibleName(full_);
}

} // namespace zp
