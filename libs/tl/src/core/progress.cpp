/*
 * Keeps a tree of progress nodes in which leaves store a value and parents compute theirs on
 * demand as a weighted mean. Workers advance a node with step, set_step or set_value, which return
 * false once it is killed, while a reader polls fraction from the top. The structure lock covers
 * children, weights and weak lists; the value lock covers the step counts; value, name and kill
 * state are atomics. Where both locks are needed, the structure lock comes first. kill travels
 * down through children, linked nodes and flags.
 */
#include "tl/core/progress.h"

#include "tl/core/assert.h"
#include "tl/core/log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tl {

namespace {

constexpr double EPSILON = 1e-8;

// Limits the value before the cast, because converting a double outside the int32 range is
// undefined behaviour.
std::int32_t ClampToInt32(double v)
{
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// A node without steps has nothing left to do once it is stepped; this keeps
// 0/0 out of the value.
double StepValue(std::int32_t done, std::int32_t steps)
{
    return steps > 0 ? static_cast<double>(done) / static_cast<double>(steps) : 1.0;
}

template <typename T>
void PruneAndAdd(std::vector<std::weak_ptr<T>>& list, std::weak_ptr<T> entry)
{
    // Pruning only when the size reaches a power of two keeps the work per
    // addition constant on average.
    const std::size_t n = list.size();
    // n & (n - 1) is zero only for powers of two: 32 & 31 is 0, but 33 & 32 is 32.
    if (n >= 16 && (n & (n - 1)) == 0)
        std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
    list.push_back(std::move(entry));
}

void WarnOnce(std::atomic<bool>& warned, const char* text)
{
    // exchange returns the previous value, so of several racing threads just one logs.
    if (!warned.exchange(true)) logWarn(text);
}

std::atomic<progress::step_hook> g_stepHook{nullptr};

void CallStepHook()
{
    // Loaded once, so the pointer tested is the one called even if the hook is replaced meanwhile.
    if (const progress::step_hook hook = g_stepHook.load(std::memory_order_acquire)) hook();
}

std::atomic<bool> g_warnedNaN{false};
std::atomic<bool> g_warnedAboveOne{false};

} // namespace

std::shared_ptr<progress> make_progress()
{
    return std::make_shared<progress>();
}

// The caller must hold m_structure_lock. The child copies the kill state, so one created after
// kill() stops at its first step. children_ and m_weights grow together because they share
// indexes.
std::shared_ptr<progress> progress::make_child_locked(name_ptr name)
{
    auto child = std::make_shared<progress>();
    child->m_killed.store(m_killed.load());
    child->m_name.store(std::move(name));
    children_.push_back(child);
    m_weights.push_back(1.0);
    m_child_count.store(children_.size());
    return child;
}

void progress::drop_children_locked()
{
    // Dropped children stay reachable through weak links, so kill() still stops a worker that
    // holds one. This has to happen before the list is cleared.
    for (auto& c : children_) PruneAndAdd(m_linked, std::weak_ptr<progress>(c));
    children_.clear();
    m_weights.clear();
    m_child_count.store(0);
}

void progress::split(int n)
{
    std::lock_guard lock(m_structure_lock);
    m_value.store(0.0);
    drop_children_locked();
    if (n < 0) throw std::length_error("vector too long");
    children_.reserve(static_cast<std::size_t>(n));
    m_weights.reserve(static_cast<std::size_t>(n));
    const name_ptr name = m_name.load();
    for (int i = 0; i < n; ++i) make_child_locked(name);
}

void progress::split(const std::vector<double>& w)
{
    split(static_cast<int>(w.size()));
    for (std::size_t i = 0; i < w.size(); ++i) set_weight(static_cast<int>(i), w[i]);
}

void progress::set_weight(int i, double w)
{
    std::lock_guard lock(m_structure_lock);
    if (i < 0 || static_cast<std::size_t>(i) >= m_weights.size()) return;
    // The comparison is false for NaN, so NaN and negative weights both become 0 and the child no
    // longer counts.
    m_weights[static_cast<std::size_t>(i)] = w > 0.0 ? w : 0.0;
}

std::shared_ptr<progress> progress::add_child()
{
    std::lock_guard lock(m_structure_lock);
    // A stored value of 1 would make fraction() return 1.0 without looking at the new child.
    m_value.store(0.0);
    return make_child_locked(m_name.load());
}

std::shared_ptr<progress> progress::add_child(const std::wstring& name)
{
    std::lock_guard lock(m_structure_lock);
    m_value.store(0.0);
    return make_child_locked(std::make_shared<std::wstring>(name));
}

std::shared_ptr<progress> progress::child(int i)
{
    std::lock_guard lock(m_structure_lock);
    TL_ASSERT_MSG(!children_.empty(), "!children_.empty()");
    TL_ASSERT(i >= 0);
    // An index past the end yields the last child: with 3 children, child(7) returns the one at
    // index 2.
    const std::size_t index = std::min(static_cast<std::size_t>(i), children_.size() - 1);
    return children_[index];
}

std::shared_ptr<progress> progress::named_child(int i, const std::wstring& name)
{
    std::lock_guard lock(m_structure_lock);
    TL_ASSERT(i >= 0 && static_cast<std::size_t>(i) < children_.size());
    const auto& c = children_[static_cast<std::size_t>(i)];
    c->set_name(name);
    return c;
}

// The caller owns the flag and the node keeps only a weak link. Sharing the lock with kill() means
// a flag is either set here or found by the loop there.
std::shared_ptr<kill_flag_t> progress::kill_flag()
{
    std::lock_guard lock(m_structure_lock);
    auto flag = std::make_shared<kill_flag_t>();
    if (m_killed.load()) flag->set();
    PruneAndAdd(m_kill_flags, std::weak_ptr<kill_flag_t>(flag));
    return flag;
}

// The node receives kills through m_linked but is not in children_, so its progress never enters
// the parent's fraction.
std::shared_ptr<progress> progress::silent_child()
{
    std::lock_guard lock(m_structure_lock);
    auto node = std::make_shared<progress>();
    node->m_killed.store(m_killed.load());
    node->m_name.store(m_name.load());
    PruneAndAdd(m_linked, std::weak_ptr<progress>(node));
    return node;
}

void progress::set_steps(int n)
{
    std::lock_guard structure(m_structure_lock);
    drop_children_locked();
    std::lock_guard value(m_value_lock);
    m_steps = n;
    m_done = 0;
    m_value.store(0.0);
    // -1 differs from the 0 just stored, so the next fraction() on this node hands out its name.
    m_last_reported.store(-1.0);
}

void progress::set_steps(int n, const std::wstring& name)
{
    set_steps(n);
    set_name(name);
}

void progress::reset()
{
    set_steps(1);
}

void progress::set_name(const std::wstring& name)
{
    m_name.store(std::make_shared<std::wstring>(name));
}

bool progress::step()
{
    return step(1);
}

bool progress::step(int n)
{
    CallStepHook();
    std::lock_guard lock(m_value_lock);
    // The sum is formed in 64 bits so that it cannot overflow before the cap. With 8 of 10 done,
    // step(5) gives 10 and a value of 1.0.
    const std::int64_t done = std::min<std::int64_t>(std::int64_t{m_done} + n, m_steps);
    m_done = ClampToInt32(static_cast<double>(done));
    m_value.store(StepValue(m_done, m_steps));
    return !m_killed.load();
}

bool progress::set_step(int n)
{
    CallStepHook();
    std::lock_guard lock(m_value_lock);
    m_done = std::min(n, m_steps);
    m_value.store(StepValue(m_done, m_steps));
    return !m_killed.load();
}

bool progress::set_value(double v)
{
    CallStepHook();
    // A value computed from a degenerate input must not end the program: a
    // NaN leaves the node as it was, an overshoot counts as done.
    if (std::isnan(v)) {
        WarnOnce(g_warnedNaN, "progress: a NaN progress value was ignored");
        return !m_killed.load();
    }
    if (v > 1 + EPSILON) WarnOnce(g_warnedAboveOne, "progress: a progress value above 1 was taken as 1");
    if (v > 1.0) v = 1.0;
    std::lock_guard lock(m_value_lock);
    m_value.store(v);
    // Keeps the step count in line with the value, so a later step() goes on from there: 10 steps
    // at 0.37 give 3, and the next step stores 0.4.
    m_done = ClampToInt32(std::trunc(static_cast<double>(m_steps) * v));
    return !m_killed.load();
}

void progress::finish()
{
    std::lock_guard lock(m_value_lock);
    m_value.store(1.0);
    m_done = m_steps;
}

void progress::mark_complete()
{
    m_value.store(1.0);
}

void progress::set_step_hook(step_hook hook)
{
    g_stepHook.store(hook, std::memory_order_release);
}

void progress::kill()
{
    // Held for the whole walk, so a child being added is either in the list here or copies the
    // killed state when it is created.
    std::lock_guard lock(m_structure_lock);
    m_killed.store(true, std::memory_order_release);
    for (const auto& c : children_) c->kill();
    for (const auto& weak : m_linked)
        if (const auto node = weak.lock()) node->kill();
    for (const auto& weak : m_kill_flags)
        if (const auto flag = weak.lock()) flag->set();
}

// name is overwritten only by leaves whose value changed since their last poll, so the last
// changed leaf in child order wins. Weights 1 and 3 with fractions 1.0 and 0.5 give 2.5 / 4 =
// 0.625.
double progress::fraction(name_ptr& name)
{
    if (m_child_count.load() > 0) {
        if (m_value.load() >= 1.0) return 1.0;
        std::lock_guard lock(m_structure_lock);
        double total = 0.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            const double f = children_[i]->fraction(name);
            total += m_weights[i] * f;
            sum += m_weights[i];
        }
        // Covers children that all weigh 0, and a list emptied between the count check and the
        // lock.
        return sum > 0.0 ? total / sum : 0.0;
    }
    const double v = m_value.load();
    const double last = m_last_reported.exchange(v);
    if (v != last || std::isnan(v) || std::isnan(last)) name = m_name.load();
    return v;
}

} // namespace tl
