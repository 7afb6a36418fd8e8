#pragma once

#include "platform/core/MessageBox.h"

#include <QPointer>
#include <QWidget>

namespace zp {

// A modal QMessageBox over the given parent: the text as plain text (never rich text, so a
// failure description cannot turn into markup), the title, an OK button only (a question: its
// two answers as buttons) and no icon.
class QtMessageBox final : public MessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr);

    void show(std::string_view text, std::string_view title) override;
    Answer ask(std::string_view text, std::string_view title, std::string_view first,
               std::string_view second) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace zp
