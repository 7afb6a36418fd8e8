#include "dialogs/testing/ScriptedDialogs.h"

#include "dialogs/SelectPrinterDialog.h"
#include "platform/core/ErrorNumbers.h"

namespace zp::test {

class ScriptedDialogs::Dialog final : public SelectPrinterDialog {
public:
    Dialog(ScriptedDialogs& owner, Answer answer)
        : owner_(owner)
        , answer_(answer) {}
    ~Dialog() override {
        ++owner_.destroyed;
        owner_.anyDestroyedUnshown = owner_.anyDestroyedUnshown || !shown_;
        if (owner_.onDestroyed)
            owner_.onDestroyed();
    }

    void showModal() override {
        shown_ = true;
        ++owner_.shown;
        owner_.anyRequestedBeforeShown = owner_.anyRequestedBeforeShown || requested_;
        if (answer_ == Answer::Print) {
            if (owner_.onPrint)
                owner_.onPrint();
            requested_ = true;
        }
    }
    bool printRequested() const override { return requested_; }

private:
    ScriptedDialogs& owner_;
    Answer answer_;
    bool shown_ = false;
    bool requested_ = false;
};

std::unique_ptr<SelectPrinterDialog> ScriptedDialogs::create() {
    Answer next = answer;
    if (!answers.empty()) {
        next = answers.front();
        answers.pop_front();
    }
    // A failed opening has already used up its queued answer but does not raise created: with
    // FailToOpen, Print queued, the first call throws and the second returns a dialog.
    if (next == Answer::FailToOpen)
        throw failures::printerNotAvailable(failingPrinter);
    ++created;
    return std::make_unique<Dialog>(*this, next);
}

} // namespace zp::test
