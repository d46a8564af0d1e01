#pragma once
/// The arithmetic of the stock dialog: on every axis the stock size equals
/// the part's size plus the two margins of that axis, and each edit keeps
/// it so. A plain value; no window, no units (millimetres throughout).

#include "tl/geometry/Bounds.h"

#include <string>

struct StockRules
{
    /// Stock extents, X Y Z.
    double size[3] = {0, 0, 0};
    /// Margins on the low side of each axis: left (X-), front (Y-), bottom (Z-).
    double low[3] = {0, 0, 0};
    /// Margins on the high side: right (X+), back (Y+), top (Z+).
    double high[3] = {0, 0, 0};
    /// The part's extents; never changed by an edit.
    double geometry[3] = {0, 0, 0};
    /// "Fixed Stock Size": a margin edit moves the stock and keeps its size.
    bool fixed = false;

    /// Values for a part box and a stock box (margins may be negative).
    static StockRules FromBoxes(const tl::Bounds& part, const tl::Bounds& stock);
    /// The stock box these values give around the part box: its low corner
    /// is the part's low corner less the low margins, its extents the sizes.
    tl::Bounds StockBox(const tl::Bounds& part) const;

    /// A size typed on `axis`: the part is centred on that axis.
    void SetSize(int axis, double value);
    /// A low margin typed: fixed moves the stock (the high margin takes up the
    /// difference), otherwise the size follows.
    void SetLow(int axis, double value);
    /// A high margin typed, as `SetLow`.
    void SetHigh(int axis, double value);
    /// Sizes equal to the part's, every margin zero.
    void FitToGeometry();
    /// Both margins of `axis` made their mean; the size stays.
    void Center(int axis);
};

/// The stock dialog's fields in the order of their layout: the three sizes
/// (X, Y, Z), then the margins left, right, front, back, bottom, top.
inline constexpr int kStockFieldCount = 9;

/// The message refusing `text` typed into stock field `field` (display unit
/// `isMM`): the field's name and its fault, or an empty text when the text
/// is acceptable. Text without a number "must be a number" in every field,
/// never read as 0; a size must be greater than zero, a margin may be any
/// number.
std::wstring StockEntryMessage(int field, const std::wstring& text, bool isMM);
