/*
 * Undoes a parameter edit from a clone taken in the constructor, so the record must be built
 * before the edit.
 */
#include "relief/ReliefOperation.h"

tlReliefOperation::UndoEditParameters::UndoEditParameters(std::shared_ptr<tlReliefOperation> operation)
    : m_operation(std::move(operation)), m_saved(m_operation ? m_operation->Clone() : nullptr)
{}

bool tlReliefOperation::UndoEditParameters::Undo()
{
    if (!m_operation || !m_saved || m_operation.use_count() <= 1) return false;
    return m_operation->CopyParameters(m_saved);
}
