#pragma once
/// Change stamps: an object owns one and increments it on every change; a
/// cache keeps a locked copy and compares it with the owner's stamp before
/// trusting its data.

#include <cstdint>

class ChangeCount
{
public:
    /// Count 0, a serial of its own, not locked. Any thread may make stamps:
    /// serials are handed out atomically, so no two stamps share one.
    ChangeCount();
    /// A copy with the count of `other`. Locked: the same serial, a record of
    /// other's state that may not be incremented. Not locked: a new serial
    /// (the stamp of a new object that starts with the same count).
    ChangeCount(const ChangeCount& other, bool locked);
    /// Plain copies would blur the two meanings above: copy with the
    /// two-argument constructor or by assignment.
    ChangeCount(const ChangeCount&) = delete;
    /// Copies count and serial and makes this stamp a locked record.
    ChangeCount& operator=(const ChangeCount& other);

    /// Number of changes since the stamp was made.
    std::int32_t GetCount() const { return m_count; }
    /// Adds one change and returns the new count. Not on a locked copy
    /// (assertion). The stamp is not guarded: its owner's thread only.
    std::int32_t Increment();

    /// Same serial and same count; the lock does not take part.
    bool operator==(const ChangeCount& other) const
    {
        return m_serial == other.m_serial && m_count == other.m_count;
    }

private:
    std::int32_t m_count = 0;
    std::int32_t m_serial;
    bool locked_ = false;
};
