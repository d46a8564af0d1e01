/*
 * Holds one link clearance shared by every caller, 0.1 inch until someone assigns through the
 * returned reference.
 */
#include "camlib/dropcutter/CalcSettings.h"

Dimension& CalcSettings::LinkClearance()
{
    static Dimension clearance(Dimension::INCH, 0.1);
    return clearance;
}
