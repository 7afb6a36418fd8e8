#include "platform/widgets/QtMessageBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace zp {

namespace {

QString fromUtf8(std::string_view text) {
    // The length is passed because a string_view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QtMessageBox::QtMessageBox(QWidget* parent)
    : parent_(parent) {}

void QtMessageBox::show(std::string_view text, std::string_view title) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::Ok, parent_.data());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

MessageBox::Answer QtMessageBox::ask(std::string_view text, std::string_view title, std::string_view first,
                                     std::string_view second) {
    QMessageBox box(QMessageBox::NoIcon, fromUtf8(title), fromUtf8(text), QMessageBox::NoButton,
                    parent_.data());
    box.setTextFormat(Qt::PlainText);
    QPushButton* firstButton = box.addButton(fromUtf8(first), QMessageBox::AcceptRole);
    QPushButton* secondButton = box.addButton(fromUtf8(second), QMessageBox::DestructiveRole);
    box.setDefaultButton(firstButton);
    box.setEscapeButton(firstButton);
    box.exec();
    return box.clickedButton() == secondButton ? Answer::Second : Answer::First;
}

} // namespace zp
