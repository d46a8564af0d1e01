/*
 * Turns on an operation's enabled and visible flags for the guard's lifetime; the destructor
 * switches off only those it found off.
 */
#include "camlib/ops/MachineOpFlagsLifted.h"

#include "camlib/ops/CMachineOp.h"

MachineOpFlagsLifted::MachineOpFlagsLifted(CMachineOp& op)
    : m_op(op), m_enabled(op.IsEnabled()), m_visible(op.IsVisible())
{
    if (!m_enabled) m_op.SetEnabled(true);
    if (!m_visible) m_op.SetVisible(true);
}

MachineOpFlagsLifted::~MachineOpFlagsLifted()
{
    if (!m_enabled) m_op.SetEnabled(false);
    if (!m_visible) m_op.SetVisible(false);
}
