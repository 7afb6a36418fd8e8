#include "platform/models/ModelGrid.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/ErrorNumbers.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QModelRoleData>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zp {

namespace {

// Justified text, and a value with no horizontal flag such as Qt::AlignVCenter alone, fall through
// to left.
HorizontalAlign fromQt(Qt::Alignment alignment) {
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return align::Center;
    if (h & (Qt::AlignRight | Qt::AlignTrailing))
        return align::Right;
    return align::Left;
}

// Empty when the model gave no answer, so that each caller can apply its own default.
std::optional<HorizontalAlign> alignmentOf(const QVariant& value) {
    if (!value.isValid())
        return std::nullopt;
    return fromQt(Qt::Alignment(value.toInt()));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The locale a view hands its delegates: its own, without group separators.
QLocale itemLocale(const QTableView* view) {
    // initViewItemOption is protected in the view. The using-declaration makes it nameable here
    // while the pointer stays one to a base class member, so it can be called on any QTableView;
    // no ItemOptions is ever created.
    struct ItemOptions : QTableView {
        using QTableView::initViewItemOption;
    };
    QStyleOptionViewItem option;
    if (view) {
        (view->*(&ItemOptions::initViewItemOption))(&option);
        return option.locale;
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The size a view shows its items' icons at: its own (the style's small icon size unless it
// set one); without a view the style's, where there is a widget application.
QSize iconSizeOf(const QTableView* view) {
    constexpr int SmallIcon = 16;
    if (view) {
        struct ItemOptions : QTableView {
            using QTableView::initViewItemOption;
        };
        QStyleOptionViewItem option;
        (view->*(&ItemOptions::initViewItemOption))(&option);
        if (option.decorationSize.isValid())
            return option.decorationSize;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        if (const int side = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize); side > 0)
            return {side, side};
    return {SmallIcon, SmallIcon};
}

// A colour as it lands on white paper.
Colour onPaper(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    const double alpha = rgb.alphaF();
    // Blends with white by opacity: a channel of 100 at alpha 0.2 gives 20 + 204 = 224. With alpha
    // between 0 and 1 the result stays within 0 to 255 and fits the byte.
    auto channel = [alpha](int value) {
        return static_cast<std::uint8_t>(std::lround(value * alpha + 255.0 * (1.0 - alpha)));
    };
    return colour::rgb(channel(rgb.red()), channel(rgb.green()), channel(rgb.blue()));
}

// A role's brush as one colour, where it is one.
std::optional<Colour> brushColour(const QVariant& value) {
    if (!value.isValid() || !value.canConvert<QBrush>())
        return std::nullopt;
    const QBrush brush = qvariant_cast<QBrush>(value);
    // Hatched and dense patterns reach the default case and count as their plain colour.
    switch (brush.style()) {
    case Qt::NoBrush:
    case Qt::LinearGradientPattern:
    case Qt::RadialGradientPattern:
    case Qt::ConicalGradientPattern:
    case Qt::TexturePattern:
        return std::nullopt;
    default:
        return onPaper(brush.color());
    }
}

// Whether a display value is a number as the view writes it: a number, a date or a time. Texts,
// truth values and characters are not, whatever they read like.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

} // namespace

ModelGrid::ModelGrid(QAbstractItemModel& model, const QHeaderView* header, RowFetch fetch)
    : model_(&model)
    , header_(header)
    , hasHeader_(header != nullptr)
    , locale_(itemLocale(nullptr))
    , standardDelegate_(std::make_unique<QStyledItemDelegate>())
    , watch_(std::make_unique<QObject>())
    , iconSize_(iconSizeOf(nullptr)) {
    if (header && header->model() != &model)
        throw failures::invalidArgument("the header view shows another model than the one to print");
    if (header && header->orientation() != Qt::Horizontal)
        throw failures::invalidArgument("the header view of the columns must be horizontal");
    if (fetch == RowFetch::AllRows) {
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
    }
    // From here on the report's plan (columns, positions, rows) must stay true to the model.
    auto changed = [this](const char* what) {
        return [this, what] {
            if (!change_)
                change_ = what;
        };
    };
    QAbstractItemModel* m = &model;
    QObject* w = watch_.get();
    QObject::connect(m, &QAbstractItemModel::rowsInserted, w, changed("rows were inserted"));
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, w, changed("rows were removed"));
    QObject::connect(m, &QAbstractItemModel::rowsMoved, w, changed("rows were moved"));
    QObject::connect(m, &QAbstractItemModel::columnsInserted, w, changed("columns were inserted"));
    QObject::connect(m, &QAbstractItemModel::columnsRemoved, w, changed("columns were removed"));
    QObject::connect(m, &QAbstractItemModel::columnsMoved, w, changed("columns were moved"));
    QObject::connect(m, &QAbstractItemModel::modelReset, w, changed("the model was reset"));
    QObject::connect(m, &QAbstractItemModel::layoutChanged, w, changed("the model's layout changed"));
    QObject::connect(m, &QObject::destroyed, w, changed("the model was destroyed"));
    QObject::connect(m, &QAbstractItemModel::dataChanged, w, [this] { roles_.reset(); });
    if (header) {
        QObject::connect(header, &QHeaderView::sectionMoved, w, changed("a column was moved"));
        QObject::connect(header, &QHeaderView::sectionCountChanged, w,
                         changed("the number of columns changed"));
        QObject::connect(header, &QObject::destroyed, w, changed("the header view was destroyed"));
    }
}

namespace {

// Checked in a function of its own because the delegating constructor needs the reference before
// its body runs.
QAbstractItemModel& modelOf(const QTableView& view) {
    if (!view.model())
        throw failures::invalidArgument("the table view has no model");
    return *view.model();
}

} // namespace

ModelGrid::ModelGrid(const QTableView& view, Rows rows, RowFetch fetch)
    : ModelGrid(modelOf(view), view.horizontalHeader(), fetch) {
    view_ = &view;
    hasView_ = true;
    locale_ = itemLocale(&view);
    iconSize_ = iconSizeOf(&view);
    QObject::connect(&view, &QObject::destroyed, watch_.get(), [this] {
        if (!change_)
            change_ = "the table view was destroyed";
    });
    takeRows(view, rows);
}

ModelGrid::~ModelGrid() = default;

// Rows the view hides and rows moved in its vertical header make a list of their own; otherwise
// row r is model row r, however many rows there are.
void ModelGrid::takeRows(const QTableView& view, Rows rows) {
    const QHeaderView& vertical = *view.verticalHeader();
    const int count = model_->rowCount();
    // Where the header's section count differs from the model's rows, its order and hidden flags
    // can't be matched to them, and model order is used.
    const bool ordered = vertical.count() == count;
    if (rows == Rows::Shown && (!ordered || (!vertical.sectionsHidden() && !vertical.sectionsMoved())))
        return;
    std::vector<bool> selected;
    if (rows == Rows::Selected) {
        selected.assign(std::size_t(count), false);
        if (const QItemSelectionModel* selection = view.selectionModel()) {
            // One selected cell marks its whole row. Overlapping ranges set the same flag, so a
            // row is listed once, and in display order rather than the order of selection.
            for (const QItemSelectionRange& range : selection->selection())
                if (range.model() == model_ && !range.parent().isValid())
                    for (int r = std::max(range.top(), 0); r <= range.bottom() && r < count; ++r)
                        selected[std::size_t(r)] = true;
        }
    }
    std::vector<int> shown;
    // With four rows, row 3 moved to the top and row 1 hidden, the visual order 3, 0, 1, 2 gives
    // the list 3, 0, 2.
    for (int visual = 0; visual < count; ++visual) {
        const int row = ordered ? vertical.logicalIndex(visual) : visual;
        if (ordered && vertical.isSectionHidden(row))
            continue;
        if (!selected.empty() && !selected[std::size_t(row)])
            continue;
        shown.push_back(row);
    }
    // An empty list differs from none: with nothing selected the grid has no rows, while an unset
    // rows_ means all of them.
    rows_ = std::move(shown);
}

QAbstractItemModel& ModelGrid::model() {
    // The has flags tell a header or view that has died from one never given, since both leave a
    // null pointer.
    if (!change_ && (!model_ || (hasHeader_ && !header_) || (hasView_ && !view_)))
        change_ = "the model, its header or its view was destroyed";
    if (change_)
        throw failures::gridChanged(*change_);
    return *model_;
}

// Once this returns, callers may use header_ without a null test if hasHeader_ is set:
// columnCount() went through model(), which throws when the header is gone.
int ModelGrid::section(std::int32_t column) {
    const std::int32_t count = columnCount();
    if (column < 0 || column >= count)
        throw failures::indexOutOfRange("column", column, count);
    return column;
}

std::int32_t ModelGrid::columnCount() {
    return model().columnCount();
}
std::int32_t ModelGrid::rowCount() {
    QAbstractItemModel& m = model();
    return rows_ ? checked::toInt32(double(rows_->size())) : m.rowCount();
}

// With the list 3, 0, 2, row 0 reads model row 3, and row 3 is out of range although the model has
// one. Without a list the model's own index() decides, giving an invalid index outside its range.
QModelIndex ModelGrid::cell(std::int32_t row, std::int32_t column) {
    QAbstractItemModel& m = model();
    const int s = section(column);
    if (rows_) {
        if (row < 0 || std::size_t(row) >= rows_->size())
            throw failures::indexOutOfRange("row", row, std::int64_t(rows_->size()));
        return m.index((*rows_)[std::size_t(row)], s);
    }
    const QModelIndex index = m.index(row, s);
    if (!index.isValid())
        throw failures::indexOutOfRange("row", row, m.rowCount());
    return index;
}

std::string ModelGrid::columnHeader(std::int32_t column) {
    const int s = section(column);
    return utf8(model().headerData(s, Qt::Horizontal, Qt::DisplayRole).toString());
}

bool ModelGrid::columnVisible(std::int32_t column) {
    const int s = section(column);
    return !hasHeader_ || !header_->isSectionHidden(s);
}

// Hidden sections keep their place in the count: with section 0 hidden and nothing moved, section
// 1 is still at position 1.
std::int32_t ModelGrid::columnPosition(std::int32_t column) {
    const int s = section(column);
    return hasHeader_ ? header_->visualIndex(s) : column;
}

std::int32_t ModelGrid::columnWidth(std::int32_t column) {
    const int s = section(column);
    if (hasHeader_)
        return header_->sectionSize(s);
    // A missing hint converts to an invalid size of width -1, which leads to the default width
    // like a hint of 0.
    const QVariant hint = model().headerData(s, Qt::Horizontal, Qt::SizeHintRole);
    const int hinted = hint.toSize().width();
    return hinted > 0 ? hinted : DefaultColumnWidth;
}

double ModelGrid::columnPixelTwips() {
    (void)model(); // a destroyed header fails as every read does
    // Section sizes are the header's pixels; a model's size hints are meant for the screen's.
    if (hasHeader_)
        return 1440.0 / header_->logicalDpiX();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return 1440.0 / screen->logicalDotsPerInchX();
    return DefaultPixelTwips;
}

HorizontalAlign ModelGrid::columnHeaderAlign(std::int32_t column) {
    const int s = section(column);
    if (const auto own = alignmentOf(model().headerData(s, Qt::Horizontal, Qt::TextAlignmentRole)))
        return *own;
    return hasHeader_ ? fromQt(header_->defaultAlignment()) : align::Left;
}

struct ModelGrid::CellRoles {
    std::int32_t row = 0;
    std::int32_t column = 0;
    QModelIndex index;
    std::array<QModelRoleData, 7> data{
        QModelRoleData(Qt::DisplayRole),    QModelRoleData(Qt::TextAlignmentRole),
        QModelRoleData(Qt::FontRole),       QModelRoleData(Qt::ForegroundRole),
        QModelRoleData(Qt::BackgroundRole), QModelRoleData(Qt::CheckStateRole),
        QModelRoleData(Qt::DecorationRole)};
    const QVariant& display() const { return data[0].data(); }
    const QVariant& alignment() const { return data[1].data(); }
    const QVariant& font() const { return data[2].data(); }
    const QVariant& foreground() const { return data[3].data(); }
    const QVariant& background() const { return data[4].data(); }
    const QVariant& checkState() const { return data[5].data(); }
    const QVariant& decoration() const { return data[6].data(); }
};

const ModelGrid::CellRoles& ModelGrid::roles(std::int32_t row, std::int32_t column) {
    model(); // a grid that changed shape fails, cell kept or not
    if (roles_ && roles_->row == row && roles_->column == column)
        return *roles_;
    // Filled aside and stored only once complete, so a bad index or a throwing model never leaves
    // a half-read cell behind. The reference returned lasts until another cell is read or the data
    // change.
    auto fresh = std::make_unique<CellRoles>();
    fresh->row = row;
    fresh->column = column;
    fresh->index = cell(row, column);
    fresh->index.multiData(fresh->data);
    roles_ = std::move(fresh);
    return *roles_;
}

CellValue ModelGrid::cellValue(std::int32_t row, std::int32_t column) {
    const CellRoles& cellRoles = roles(row, column);
    const QModelIndex& index = cellRoles.index;
    const QVariant& value = cellRoles.display();
    if (!value.isValid() || value.isNull())
        return {};
    const QStyledItemDelegate* delegate = standardDelegate_.get();
    if (view_)
        if (const auto* own = qobject_cast<const QStyledItemDelegate*>(view_->itemDelegateForIndex(index)))
            delegate = own;
    QString text = delegate->displayText(value, locale_);
    // The view breaks a cell's lines at its line separators; the report keeps the text's own.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return isNumber(value) ? CellValue::takeNumberText(utf8(text)) : CellValue::takeText(utf8(text));
}

HorizontalAlign ModelGrid::cellAlign(std::int32_t row, std::int32_t column) {
    return alignmentOf(roles(row, column).alignment()).value_or(align::Left);
}

VerticalAlign ModelGrid::cellVerticalAlign(std::int32_t row, std::int32_t column) {
    const QVariant& alignment = roles(row, column).alignment();
    const bool centred = alignment.isValid() && (Qt::Alignment(alignment.toInt()) & Qt::AlignVCenter);
    return centred ? VerticalAlign::Center : VerticalAlign::Top;
}

CellStyle ModelGrid::cellStyle(std::int32_t row, std::int32_t column) {
    const CellRoles& cellRoles = roles(row, column);
    CellStyle style;
    const QVariant& font = cellRoles.font();
    // Only these three flags are taken from the font; without a font role they keep CellStyle's
    // defaults.
    if (font.isValid() && !font.isNull()) {
        const QFont f = qvariant_cast<QFont>(font);
        style.bold = f.bold();
        style.italic = f.italic();
        style.underline = f.underline();
    }
    style.foreground = brushColour(cellRoles.foreground());
    style.background = brushColour(cellRoles.background());
    return style;
}

} // namespace zp

namespace zp {

namespace {

std::shared_ptr<const PageImage> pixelsOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width(), height = argb.height();
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + width, pixels.begin() + std::ptrdiff_t(y) * width);
    }
    return PageImage::make(width, height, std::move(pixels));
}

std::optional<CheckMark> checkMarkOf(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (Qt::CheckState(value.toInt())) {
    case Qt::Unchecked:
        return CheckMark::Unchecked;
    case Qt::PartiallyChecked:
        return CheckMark::PartlyChecked;
    case Qt::Checked:
        return CheckMark::Checked;
    }
    return std::nullopt;
}

} // namespace

CellMarks ModelGrid::cellMarks(std::int32_t row, std::int32_t column) {
    const CellRoles& cellRoles = roles(row, column);
    CellMarks marks;
    marks.check = checkMarkOf(cellRoles.checkState());
    const QVariant& decoration = cellRoles.decoration();
    QImage picture;
    qint64 key = 0;
    switch (decoration.userType()) {
    case QMetaType::QIcon: {
        const QPixmap pixmap = qvariant_cast<QIcon>(decoration).pixmap(iconSize_);
        key = pixmap.cacheKey();
        if (!pixmap.isNull())
            picture = pixmap.toImage();
        break;
    }
    case QMetaType::QPixmap: {
        const QPixmap pixmap = qvariant_cast<QPixmap>(decoration);
        key = pixmap.cacheKey();
        if (!pixmap.isNull())
            picture = pixmap.toImage();
        break;
    }
    case QMetaType::QImage:
        picture = qvariant_cast<QImage>(decoration);
        key = picture.cacheKey();
        break;
    case QMetaType::QColor:
        marks.swatch = onPaper(qvariant_cast<QColor>(decoration));
        break;
    default:
        break;
    }
    if (picture.isNull())
        return marks;
    // Pixmaps and images number their cache keys apart: the type tells them apart.
    const std::pair<int, qint64> id(decoration.userType(), key);
    for (const auto& [known, pixels] : images_)
        if (known == id) {
            marks.image = pixels;
            return marks;
        }
    constexpr std::size_t KeptImages = 64;
    if (images_.size() >= KeptImages)
        images_.erase(images_.begin());
    marks.image = pixelsOf(picture);
    images_.emplace_back(id, marks.image);
    return marks;
}

} // namespace zp
