#include "dialogs/StockRules.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

StockRules StockRules::FromBoxes(const tl::Bounds& part, const tl::Bounds& stock)
{
    StockRules rules;
    const Point partMin = part.GetMin(), partMax = part.GetMax();
    const Point stockMin = stock.GetMin(), stockMax = stock.GetMax();
    for (int axis = 0; axis < 3; ++axis) {
        rules.geometry[axis] = partMax.Coord(axis) - partMin.Coord(axis);
        rules.size[axis] = stockMax.Coord(axis) - stockMin.Coord(axis);
        rules.low[axis] = partMin.Coord(axis) - stockMin.Coord(axis);
        rules.high[axis] = stockMax.Coord(axis) - partMax.Coord(axis);
    }
    return rules;
}

tl::Bounds StockRules::StockBox(const tl::Bounds& part) const
{
    const Point partMin = part.GetMin();
    const Point min(partMin.x - low[0], partMin.y - low[1], partMin.z - low[2]);
    const Point max(min.x + size[0], min.y + size[1], min.z + size[2]);
    return tl::Bounds(min, max);
}

void StockRules::SetSize(int axis, double value)
{
    size[axis] = value;
    low[axis] = high[axis] = (value - geometry[axis]) / 2;
}

void StockRules::SetLow(int axis, double value)
{
    low[axis] = value;
    if (fixed)
        high[axis] = size[axis] - low[axis] - geometry[axis];
    else
        size[axis] = geometry[axis] + low[axis] + high[axis];
}

void StockRules::SetHigh(int axis, double value)
{
    high[axis] = value;
    if (fixed)
        low[axis] = size[axis] - high[axis] - geometry[axis];
    else
        size[axis] = geometry[axis] + low[axis] + high[axis];
}

void StockRules::FitToGeometry()
{
    for (int axis = 0; axis < 3; ++axis) {
        size[axis] = geometry[axis];
        low[axis] = high[axis] = 0;
    }
}

void StockRules::Center(int axis)
{
    low[axis] = high[axis] = (low[axis] + high[axis]) / 2;
}

std::wstring StockEntryMessage(int field, const std::wstring& text, bool isMM)
{
    static const char* const names[kStockFieldCount] = {
        "X",
        "Y",
        "Z",
        "Left Margin (X-)",
        "Right Margin (X+)",
        "Front Margin (Y-)",
        "Back Margin (Y+)",
        "Bottom Margin (Z-)",
        "Top Margin (Z+)",
    };
    if (field < 0 || field >= kStockFieldCount) return {};
    const std::wstring name = tlGUI::Translate(names[field]);
    // Text without a number is named as such: read as 0 it would be told
    // to be greater than zero, which is not what was typed.
    if (!tlGUI::HasLeadingNumber(text)) return tlGUI::NotANumberMessage(name);
    // A size's range is every length above zero; one too large for the
    // machine is the machine question's, asked at OK. A margin may be any
    // length, on either side of the part.
    if (field < 3) return tlGUI::PositiveLengthMessage(tlGUI::ParseLength(text, isMM), name);
    return {};
}
