#include "tl/core/CTest.h"

#include <algorithm>
#include <vector>

namespace tl {

namespace {

// Made on first use, i.e. by the first check's constructor, so it outlives
// every check that registers itself whatever the static initialisation order.
std::vector<CTest*>& Registry()
{
    static std::vector<CTest*> registry;
    return registry;
}

} // namespace

CTest::CTest(const char* name) : m_name(name ? name : "")
{
    Registry().push_back(this);
}

CTest::~CTest()
{
    auto& registry = Registry();
    auto it = std::find(registry.begin(), registry.end(), this);
    if (it != registry.end()) registry.erase(it);
}

bool CTest::RunAll()
{
    bool result = true;
    auto& registry = Registry();
    for (std::size_t i = 0; i < registry.size(); ++i) {
        const bool passed = registry[i]->Run();
        result = result && passed;
    }
    return result;
}

} // namespace tl
