#pragma once

namespace zp {

// What the print command needs of the printer selection dialog. The dialog writes the user's
// choices into the current printer itself.
class SelectPrinterDialog {
public:
    virtual ~SelectPrinterDialog() = default;

    // Shows the dialog modally with no owner; returns once its window has closed.
    virtual void showModal() = 0;

    // False in a new instance; True once Print was pressed. Readable after the window closed.
    virtual bool printRequested() const = 0;
};

} // namespace zp
