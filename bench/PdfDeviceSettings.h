#pragma once

#include <QFont>
#include <QPageLayout>

class QPaintDevice;

namespace zp::bench {

// How the Qt printer catalog's "Save as PDF" printer draws a document, so that the bare
// program draws on an identical device: QPdfWriter at the same canvas resolution, the printer's
// device pixel for one-pixel lines, the same page layout and fonts prepared the same way.
struct PdfDeviceSettings {
    int dotsPerInch = 1440;     // the canvas
    int pixelDotsPerInch = 300; // the printer's device pixel
    QPageLayout layout;
};

PdfDeviceSettings pdfDeviceSettings();

// The printer font at a size and style, made for the device.
QFont deviceFont(double points, bool bold, bool underline, QPaintDevice* device);

} // namespace zp::bench
