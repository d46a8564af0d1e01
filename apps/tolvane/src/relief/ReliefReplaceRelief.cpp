/*
 * Puts a saved height grid back into its relief, holding the relief by a locked pointer while the
 * grid is replaced.
 */
#include "relief/ReliefReplaceRelief.h"

tlReliefReplaceRelief::tlReliefReplaceRelief(std::shared_ptr<ReliefGrid> saved, std::wstring name,
                                             std::weak_ptr<tlReliefModel> relief)
    : m_saved(std::move(saved)), m_name(std::move(name)), m_relief(std::move(relief))
{}

bool tlReliefReplaceRelief::Undo()
{
    const std::shared_ptr<tlReliefModel> relief = m_relief.lock();
    return relief && relief->ReplaceGrid(m_saved);
}
