#pragma once
/// Progress tree with cooperative cancellation.
///
/// Thread rules in short: the worker threads of a calculation shape the tree
/// (split, add_child, set_steps ...) and advance it (step, set_value, finish);
/// several workers may step one shared node at once. The user-interface
/// thread only polls (fraction) and cancels (kill). Stepping takes only the
/// node's value lock, so it never waits for the poller.
///
/// Lock order: a node's structure lock before its value lock, a parent's
/// structure lock before a child's. No operation takes a parent's lock while
/// holding a child's, nor a structure lock while holding a value lock.
///
/// A kill is final: nothing clears a killed mark, so the work below the one
/// who started a calculation can reshape and reset its nodes without losing a
/// cancel. A new calculation starts on a new root.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tl {

class progress;

/// A cancellation flag handed out by a progress node and set (never cleared)
/// when that node is killed, or at once when it is handed out by a killed node. Inner loops test it without
/// touching any node or lock. Any thread may read it.
class kill_flag_t
{
public:
    kill_flag_t() = default;
    kill_flag_t(const kill_flag_t&) = delete;
    kill_flag_t& operator=(const kill_flag_t&) = delete;

    /// True once the node that handed the flag out was killed. Lock-free.
    bool is_killed() const { return m_killed.load(std::memory_order_acquire); }

private:
    friend class progress;
    void set() { m_killed.store(true, std::memory_order_release); }

    std::atomic<bool> m_killed{false};
};

/// One node of a progress tree; always held through a shared pointer.
/// A node with children takes its fraction from them (weighted); a leaf
/// reports its own value, normally 0 to 1.
class progress
{
public:
    using name_ptr = std::shared_ptr<std::wstring>;

    /// Use make_progress() for a root; split/add_child for children.
    progress() = default;
    progress(const progress&) = delete;
    progress& operator=(const progress&) = delete;

    // ---- shaping the tree (worker thread; each takes the structure lock) ----

    /// Sets the value to 0, drops every child and makes n new children of
    /// weight 1.0 that share this node's name and start with its killed mark.
    /// Dropped children no longer count but are still killed with this node.
    /// Throws std::length_error ("vector too long") for a negative n, after the
    /// old children were dropped.
    void split(int n);
    /// split(w.size()), then set_weight(i, w[i]) for each entry.
    void split(const std::vector<double>& w);
    /// Sets weight i to max(0, w) (0 for NaN); an index out of range is ignored.
    void set_weight(int i, double w);
    /// Sets the value to 0 and appends a child of weight 1.0 sharing this
    /// node's name and killed mark.
    std::shared_ptr<progress> add_child();
    /// The same, but the child gets its own copy of `name`.
    std::shared_ptr<progress> add_child(const std::wstring& name);
    /// Child i; an i at or past the end gives the last child. The node must
    /// have a child and i must not be negative (assertions).
    std::shared_ptr<progress> child(int i);
    /// Renames child i (as set_name) and returns it; i must be a valid index.
    std::shared_ptr<progress> named_child(int i, const std::wstring& name);
    /// A flag that this node sets when it is killed (already set when the
    /// node is killed). Shared with the caller; the node holds it weakly.
    std::shared_ptr<kill_flag_t> kill_flag();
    /// A new root-like node for sub-work whose progress nobody shows: it is
    /// not counted by fraction, but it is killed with this node (and starts
    /// killed when this node is). The node holds it weakly.
    std::shared_ptr<progress> silent_child();

    // ---- setting up steps (worker thread) ----

    /// Resets the node to n steps, 0 done, value 0; drops its children and
    /// weights (as split does). The killed mark, the kill flags and the
    /// silent children stay. Takes the structure lock, then the value lock.
    void set_steps(int n);
    /// set_steps(n), then set_name(name).
    void set_steps(int n, const std::wstring& name);
    /// set_steps(1).
    void reset();
    /// Gives the node a new name string; children made earlier keep the old
    /// one. Safe against a concurrent fraction() poll.
    void set_name(const std::wstring& name);

    // ---- advancing (any worker; value lock only; true while not killed) ----

    /// One step; done never passes the number of steps, value = done / steps.
    /// A node with 0 steps or fewer has no work: once stepped its value is 1.0.
    bool step();
    /// n steps (n may be negative); done never passes the number of steps.
    bool step(int n);
    /// done = min(n, steps).
    bool set_step(int n);
    /// value = v (v above 1 is taken as 1.0); done = steps * v truncated.
    /// A NaN is ignored and a v above 1 + 1e-8 is taken as 1.0; either is
    /// logged once per process as a warning.
    bool set_value(double v);
    /// value 1.0 and done = steps.
    void finish();
    /// value 1.0 only; done is left alone. Lock-free.
    void mark_complete();

    // ---- cancelling (user-interface thread, or a worker) ----

    /// Marks this node and its whole subtree (dropped and silent children
    /// included) killed and sets every kill flag they handed out. Children
    /// made later from a killed node start killed. Never undone.
    void kill();
    /// The killed mark. Lock-free; any thread.
    bool is_killed() const { return m_killed.load(std::memory_order_acquire); }

    // ---- test hook ----

    using step_hook = void (*)();
    /// When set, `hook` is called at the start of every step, set_step and
    /// set_value of every node, on the stepping thread with no lock held, so
    /// that a test can cancel at a chosen step. Null switches it off. Set it
    /// only while no calculation runs.
    static void set_step_hook(step_hook hook);

    // ---- polling (user-interface thread only) ----

    /// The weighted overall fraction of this node (not clamped). `name`
    /// receives the name pointer of the last leaf, in a depth-first walk,
    /// whose value changed since the previous poll; it is left alone when
    /// none changed. Takes structure locks only.
    double fraction(name_ptr& name);

private:
    std::shared_ptr<progress> make_child_locked(name_ptr name);
    void drop_children_locked();

    std::vector<std::shared_ptr<progress>> children_;
    std::vector<double> m_weights;
    // Held weakly so that a long calculation handing out many flags or
    // sub-nodes does not keep them all; expired entries are pruned as the
    // lists grow.
    std::vector<std::weak_ptr<kill_flag_t>> m_kill_flags;
    std::vector<std::weak_ptr<progress>> m_linked;
    std::atomic<std::size_t> m_child_count{0};
    std::atomic<bool> m_killed{false};
    std::atomic<name_ptr> m_name;
    std::mutex m_structure_lock;

    std::atomic<double> m_value{0.0};
    std::atomic<double> m_last_reported{-1.0};
    std::mutex m_value_lock;
    std::int32_t m_steps = 1;
    std::int32_t m_done = 0;
};

/// A new root node: no children, not killed, no name, 1 step.
std::shared_ptr<progress> make_progress();

} // namespace tl
