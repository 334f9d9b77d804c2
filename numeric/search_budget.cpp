#include "numeric/search_budget.h"

#include <algorithm>

namespace {
// The units left to this thread's searches; below 0 when no budget lives.
thread_local long tUnitsLeft = -1;
}  // namespace

SearchBudget::SearchBudget(long units) : m_Outer(tUnitsLeft) { tUnitsLeft = std::max(0L, units); }

SearchBudget::~SearchBudget() { tUnitsLeft = m_Outer; }

void SearchBudget::Spend(long units) {
    if (tUnitsLeft >= 0) tUnitsLeft = std::max(0L, tUnitsLeft - units);
}

bool SearchBudget::Active() { return tUnitsLeft >= 0; }

bool SearchBudget::Spent() { return tUnitsLeft == 0; }

int SearchBudget::Limit(int cap) {
    if (tUnitsLeft < 0) return cap;
    return static_cast<int>(std::max(1L, std::min<long>(cap, tUnitsLeft)));
}
