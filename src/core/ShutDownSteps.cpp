/*
 * Keeps the registered steps in one list, in order of registration, that ShutDownStep objects join
 * and leave.
 */
#include "ShutDownSteps.h"
#include <algorithm>
#include <vector>

namespace {
struct Entry {
    int id;
    std::function<void()> step;
};
std::vector<Entry>& steps()
{
    // Built on first use, so a static ShutDownStep elsewhere can register safely during start-up.
    static std::vector<Entry> s;
    return s;
}
int g_nextId = 0;

void forget(int id)
{
    auto& s = steps();
    s.erase(std::remove_if(s.begin(), s.end(), [id](const Entry& e) { return e.id == id; }), s.end());
}
}  // namespace

ShutDownStep::ShutDownStep(std::function<void()> step) : m_id(++g_nextId)
{
    steps().push_back({m_id, std::move(step)});
}

ShutDownStep::~ShutDownStep() { forget(m_id); }

void RunShutDownSteps()
{
    while (!steps().empty()) {
        // Copied and removed before it runs, because the step may change the list.
        const Entry next = steps().front();
        forget(next.id);
        next.step();
    }
}
