#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/core/Colour.h"
#include "platform/core/PrinterTypes.h"

namespace zp {

// The current printer: settings of the next job, text measuring and drawing in its scale mode
// (twips once ScaleMode is Twips, origin at the top-left of the printable area). The first
// output opens a document; EndDoc sends it. Every operation may fail with a zp::Failure.
class Printer {
public:
    virtual ~Printer() = default;

    virtual std::string deviceName() = 0;

    // 1 portrait, 2 landscape; copies of the job. Other values fail with 380.
    virtual void setOrientation(std::int16_t orientation) = 0;
    virtual void setCopies(std::int16_t copies) = 0;

    virtual void setScaleMode(ScaleMode mode) = 0;

    // Device context handle, for PrinterDevice::getDeviceCaps.
    virtual std::int32_t hDC() = 0;
    virtual float scaleX(float value, ScaleMode from, ScaleMode to) = 0;
    virtual float scaleY(float value, ScaleMode from, ScaleMode to) = 0;

    // Paper size in twips for the orientation set.
    virtual std::int32_t width() = 0;
    virtual std::int32_t height() = 0;

    // The font applies to later print, textWidth and textHeight.
    virtual float fontSize() = 0; // points
    virtual void setFontSize(float points) = 0;
    virtual void setFontBold(bool bold) = 0;
    virtual void setFontUnderline(bool underline) = 0;
    // Read back so that a report can put the font back as it found it. Not output operations;
    // they never fail.
    virtual bool fontBold() = 0;
    virtual bool fontUnderline() = 0;

    virtual void setCurrentX(float x) = 0;
    virtual void setCurrentY(float y) = 0;
    virtual float currentY() = 0;

    virtual float textWidth(std::string_view text) = 0;
    virtual float textHeight(std::string_view text) = 0;

    // How much narrower, at most, a prefix of text (ending between two characters, with ending
    // attached) can be than a shorter such prefix, in the current font and units: 0 where every
    // character adds width, a few em where shaping gives letters narrower forms in context (joining
    // scripts, ligatures), infinity where nothing can be promised. Lets a caller find the longest
    // prefix that fits by bisection. Not an output operation; it never fails. By default
    // nothing is promised (infinity): only a device that knows its text layout may answer less.
    virtual float widthShrinkBound(std::string_view text, std::string_view ending) {
        static_cast<void>(text);
        static_cast<void>(ending);
        return std::numeric_limits<float>::infinity();
    }

    // Draws text with its top-left at (CurrentX, CurrentY), then CurrentX = 0 and CurrentY
    // moves down one line of the current font.
    virtual void print(std::string_view text) = 0;

    virtual void setDrawMode(std::int16_t mode) = 0;
    virtual float twipsPerPixelX() = 0; // twips per printer pixel
    virtual float twipsPerPixelY() = 0;

    // A box with corners (x1, y1) and (x2, y2), both inclusive; afterwards the current position
    // is the second corner.
    virtual void line(LineStyle style, float x1, float y1, float x2, float y2, Colour colour) = 0;

    virtual void newPage() = 0;
    virtual void endDoc() = 0;
    // Drops the unfinished document, if any, so that nothing of it is ever printed.
    virtual void abandonDoc() = 0;
};

} // namespace zp
