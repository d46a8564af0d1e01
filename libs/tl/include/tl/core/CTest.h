#pragma once
/// Start-up self-checks. A check is a static object of a class derived from
/// CTest, defined next to the code it checks; it registers itself when it is
/// constructed (static initialisation) and removes itself when destroyed.
/// The registry is unguarded: register, run and destroy on one thread.

#include <string>

namespace tl {

class CTest
{
public:
    /// Stores the name and appends this check to the process-wide registry.
    explicit CTest(const char* name);
    /// Removes this check from the registry.
    virtual ~CTest();
    CTest(const CTest&) = delete;
    CTest& operator=(const CTest&) = delete;

    /// Runs the check; true when it passed.
    virtual bool Run() = 0;

    /// Runs every registered check in registration order, all of them even
    /// after a failure, and returns true when every one passed (true when
    /// none is registered).
    static bool RunAll();

protected:
    std::string m_name;
};

} // namespace tl
