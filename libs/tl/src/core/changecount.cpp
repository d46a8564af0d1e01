/*
 * Pairs a change counter with a serial that tells counters apart; new counters take the next
 * serial, while locked copies and assigned ones keep the source's serial and must not be
 * incremented.
 */
#include "tl/core/changecount.h"

#include "tl/core/assert.h"

#include <atomic>

namespace {

std::atomic<std::int32_t> s_nextSerial{0};

std::int32_t TakeSerial()
{
    return s_nextSerial.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

ChangeCount::ChangeCount() : m_serial(TakeSerial()) {}

ChangeCount::ChangeCount(const ChangeCount& other, bool locked)
    : m_count(other.m_count), m_serial(locked ? other.m_serial : TakeSerial()), locked_(locked)
{}

ChangeCount& ChangeCount::operator=(const ChangeCount& other)
{
    m_count = other.m_count;
    m_serial = other.m_serial;
    locked_ = true;
    return *this;
}

std::int32_t ChangeCount::Increment()
{
    TL_ASSERT_MSG(!locked_, "locked_==0");
    return ++m_count;
}
