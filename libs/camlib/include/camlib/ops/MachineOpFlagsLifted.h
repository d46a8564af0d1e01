#pragma once
/// Lets a disabled or hidden operation write its moves (`CMachineOp::Output`)
/// while the object lives, and puts both flags back when it goes: the time
/// estimate and the cut simulation cover every operation, whatever the
/// toolpath list shows.
///
/// Thread rules: lives on the thread that writes; nothing else may read the
/// operation's flags meanwhile.

class CMachineOp;

class MachineOpFlagsLifted
{
public:
    /// `op` must outlive this object.
    explicit MachineOpFlagsLifted(CMachineOp& op);
    ~MachineOpFlagsLifted();
    MachineOpFlagsLifted(const MachineOpFlagsLifted&) = delete;
    MachineOpFlagsLifted& operator=(const MachineOpFlagsLifted&) = delete;

private:
    CMachineOp& m_op;
    bool m_enabled;
    bool m_visible;
};
