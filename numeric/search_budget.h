// A bound on the work of the iterative searches one thread runs, for a
// program that builds many curves in a row and needs each build quick rather
// than converged: the fuzz targets, which check the properties a curve keeps
// wherever its fit stops. Without a SearchBudget alive a search follows its
// own stopping rules alone, as every worksheet call does.
//
// The searches spend one unit per evaluation of their objective (Powell's
// method and BFGS, the least-squares solver, the penalty search, the spread
// of the open ages), per step of penalised scoring, with a unit more for
// every 20,000 multiply-adds of the step's solve, and per rebuild of a node
// bootstrap. Once the units are spent, each stops where it stands: Powell
// and BFGS return the point reached as their minimum, the least-squares
// solver ends at its evaluation limit with its best point, the penalty
// search chooses the best penalty evaluated, a scoring fit keeps the
// coefficients of its last step, a node bootstrap builds the nodes of the
// first sweep that moves them by less than 0.1. A search already under way
// finishes its current line or sweep. The support-vector trainer, which has
// no bound on its iterations, stops at a looser tolerance while any budget
// lives.
#pragma once

class SearchBudget {
public:
    // Bounds this thread's searches to units evaluations while it lives; a
    // budget made while another lives replaces it until then.
    explicit SearchBudget(long units);
    ~SearchBudget();
    SearchBudget(const SearchBudget&) = delete;
    SearchBudget& operator=(const SearchBudget&) = delete;

    // A budget lives on this thread.
    static bool Active();
    static void Spend(long units = 1);
    // No unit left (never without a budget).
    static bool Spent();
    // The smaller of cap and the units left, and at least 1: a search may
    // always make its first evaluation.
    static int Limit(int cap);
    // Whether an iteration may take step (0, 1, ...): the first always, so
    // that it has a result, the others while units are left.
    static bool Allows(int step) { return step == 0 || !Spent(); }

private:
    long m_Outer;  // the units left of the budget this one replaces
};
