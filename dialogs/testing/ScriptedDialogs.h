#pragma once

#include "dialogs/SelectPrinterDialogFactory.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace zp::test {

// Printer dialogs that answer as the test says and count what the print command did with them.
// Each new dialog takes the next of answers, or `answer` once they are used up.
class ScriptedDialogs final : public SelectPrinterDialogFactory {
public:
    enum class Answer { Cancel, Print, FailToOpen };

    std::deque<Answer> answers;
    Answer answer = Answer::Cancel;
    std::string failingPrinter = "Office"; // FailToOpen: printerNotAvailable for this printer
    std::function<void()> onPrint;         // the dialog's own settings, made when Print is pressed
    std::function<void()> onDestroyed;

    int created = 0;
    int shown = 0;
    int destroyed = 0;
    bool anyRequestedBeforeShown = false; // a new dialog must start without Print requested
    bool anyDestroyedUnshown = false;

    std::unique_ptr<SelectPrinterDialog> create() override;

private:
    class Dialog;
};

} // namespace zp::test
