#include "host/evaluator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <utility>

namespace {

enum class EvalState { NotStarted, InProgress, Done };

struct Formula {
    CellAddress cell;
    const Expr* expr = nullptr;
    // Every reference the formula makes, and the formulas inside those
    // ranges: [first, end) of the evaluator's lists of ranges and of
    // dependencies.
    std::size_t rangesFirst = 0, rangesEnd = 0;
    std::size_t depsFirst = 0, depsEnd = 0;
    EvalState state = EvalState::NotStarted;
    std::size_t readsFrom = 0;           // first entry of the read log made while it is evaluated
    // Ranges read before this formula could be evaluated, into which it
    // could spill; spilling into one would change a value already used.
    std::vector<CellRect> assumedClear;
};

// At least one cell, as many as rows times columns, within the array limits.
bool IsWellFormed(const CellBlock& block) {
    return block.rows >= 1 && block.columns >= 1 && block.rows <= kMaxArrayExtent &&
           block.columns <= kMaxArrayExtent && block.cells.size() == block.rows * block.columns;
}

void CollectRanges(const Expr& expr, std::vector<CellRect>& ranges) {
    if (expr.kind == ExprKind::Reference) ranges.push_back(expr.range);
    for (const Expr& arg : expr.args) CollectRanges(arg, ranges);
}

// What a formula's calls allow: every function known, and the first call,
// in the order the formula is written, that has more arguments than its
// function takes.
struct CallCheck {
    bool unknownFunction = false;
    const Expr* excessCall = nullptr;
    std::size_t mostArguments = 0;  // of the excess call's function
};

// Looks each function up once; stops at the first unknown one.
void CheckCalls(const Expr& expr, const FunctionHost& functions, CallCheck& check) {
    if (expr.kind == ExprKind::Call) {
        const std::optional<FunctionSignature> signature = functions.Find(expr.text);
        if (!signature) {
            check.unknownFunction = true;
            return;
        }
        if (check.excessCall == nullptr && expr.args.size() > signature->argumentCount) {
            check.excessCall = &expr;
            check.mostArguments = signature->argumentCount;
        }
    }
    for (const Expr& arg : expr.args) {
        CheckCalls(arg, functions, check);
        if (check.unknownFunction) return;
    }
}

std::string ExcessCallMessage(const Expr& call, std::size_t most) {
    return call.text + " takes at most " + std::to_string(most) + (most == 1 ? " argument" : " arguments") +
           " but is given " + std::to_string(call.args.size());
}

// Formulas that lie on a cycle of references (Tarjan's strongly connected
// components, without recursion so that long chains cannot exhaust the stack).
// depsOf(v) gives the formulas that formula v refers to.
template <class DepsOf>
std::vector<bool> FindCycles(std::size_t n, DepsOf depsOf) {
    constexpr std::size_t kUnseen = static_cast<std::size_t>(-1);
    std::vector<std::size_t> index(n, kUnseen);
    std::vector<std::size_t> low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<bool> cyclic(n, false);
    std::vector<std::size_t> stack;
    std::vector<std::pair<std::size_t, std::size_t>> calls;  // node, next edge
    std::size_t counter = 0;
    const auto visit = [&](std::size_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = true;
        calls.emplace_back(v, 0);
    };
    for (std::size_t root = 0; root < n; ++root) {
        if (index[root] != kUnseen) continue;
        visit(root);
        while (!calls.empty()) {
            const std::size_t v = calls.back().first;
            const std::size_t edge = calls.back().second;
            const std::span<const std::size_t> deps = depsOf(v);
            if (edge < deps.size()) {
                ++calls.back().second;
                const std::size_t w = deps[edge];
                if (index[w] == kUnseen) {
                    visit(w);
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                std::vector<std::size_t> component;
                std::size_t w = 0;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component.push_back(w);
                } while (w != v);
                const bool selfLoop = std::find(deps.begin(), deps.end(), v) != deps.end();
                if (component.size() > 1 || selfLoop) {
                    for (std::size_t c : component) cyclic[c] = true;
                }
            }
            calls.pop_back();
            if (!calls.empty()) {
                const std::size_t parent = calls.back().first;
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
    return cyclic;
}

// The cells of a book's fields, in its (row-major) order.
std::vector<CellAddress> FieldCells(const Workbook& book) {
    std::vector<CellAddress> cells;
    cells.reserve(book.cells.size());
    for (const auto& entry : book.cells) cells.push_back(entry.first);
    return cells;
}

class Evaluator {
public:
    Evaluator(const Workbook& book, FunctionHost& functions, Diagnostics& diagnostics)
        : m_Book(book), m_Functions(functions), m_Diagnostics(diagnostics), m_Sheet(FieldCells(book)) {}

    ComputedSheet Run() {
        Setup();
        for (std::size_t i = 0; i < m_Formulas.size(); ++i) {
            if (m_Formulas[i].state == EvalState::NotStarted) EvaluateFrom(i);
        }
        return std::move(m_Sheet);
    }

private:
    struct Frame {
        std::size_t formula;
        std::size_t nextDep = 0;
        bool logged = false;
        std::size_t range = 0;       // range whose spill candidates are looked at
        std::size_t nextCandidate = 0;
    };

    void Setup() {
        const auto formulas = std::count_if(m_Book.cells.begin(), m_Book.cells.end(),
                                            [](const auto& entry) { return entry.second.kind == SourceKind::Formula; });
        m_Formulas.reserve(static_cast<std::size_t>(formulas));
        for (const auto& [cell, source] : m_Book.cells) {
            if (source.kind == SourceKind::Formula) {
                Formula& f = m_Formulas.emplace_back();
                f.cell = cell;
                f.expr = &source.formula;
            } else {
                m_Sheet.Set(cell, source.value);
            }
        }
        m_NextNotStarted.resize(m_Formulas.size() + 1);
        for (std::size_t i = 0; i <= m_Formulas.size(); ++i) m_NextNotStarted[i] = i;
        for (Formula& f : m_Formulas) {
            f.rangesFirst = m_Ranges.size();
            f.depsFirst = m_Deps.size();
            if (Callable(f)) {
                CollectRanges(*f.expr, m_Ranges);
                for (std::size_t r = f.rangesFirst; r < m_Ranges.size(); ++r) AppendFormulasIn(m_Ranges[r], m_Deps);
            }
            f.rangesEnd = m_Ranges.size();
            f.depsEnd = m_Deps.size();
        }
        const std::vector<bool> cyclic = FindCycles(m_Formulas.size(), [this](std::size_t v) { return Deps(v); });
        for (std::size_t i = 0; i < m_Formulas.size(); ++i) {
            if (cyclic[i]) Finish(m_Formulas[i], CellBlock::Single(CellError::Cycle));
        }
        m_Visit.assign(m_Formulas.size(), 0);
    }

    std::span<const CellRect> Ranges(const Formula& f) const {
        return std::span<const CellRect>(m_Ranges).subspan(f.rangesFirst, f.rangesEnd - f.rangesFirst);
    }
    std::span<const std::size_t> Deps(std::size_t formula) const {
        const Formula& f = m_Formulas[formula];
        return std::span<const std::size_t>(m_Deps).subspan(f.depsFirst, f.depsEnd - f.depsFirst);
    }

    // False, with the cell finished, when the formula calls an unknown
    // function or gives a function too many arguments.
    bool Callable(Formula& f) {
        CallCheck check;
        CheckCalls(*f.expr, m_Functions, check);
        if (check.unknownFunction) {
            Finish(f, CellBlock::Single(CellError::Name));
            return false;
        }
        if (check.excessCall != nullptr) {
            m_Diagnostics.Report(
                CellMessage(m_Book.path, f.cell, ExcessCallMessage(*check.excessCall, check.mostArguments)));
            Finish(f, CellBlock::Single(CellError::Value));
            return false;
        }
        return true;
    }

    // The first formula at or after cell in row-major order (the formulas are in that order).
    std::size_t FormulaFrom(CellAddress cell) const {
        return static_cast<std::size_t>(
            std::lower_bound(m_Formulas.begin(), m_Formulas.end(), cell,
                             [](const Formula& f, CellAddress a) { return f.cell < a; }) -
            m_Formulas.begin());
    }

    void AppendFormulasIn(const CellRect& range, std::vector<std::size_t>& out) const {
        for (std::size_t i = FormulaFrom({range.rowFirst, range.columnFirst}); i < m_Formulas.size();) {
            const CellAddress cell = m_Formulas[i].cell;
            if (cell.row > range.rowLast) break;
            if (cell.column < range.columnFirst) {
                i = FormulaFrom({cell.row, range.columnFirst});
            } else if (cell.column <= range.columnLast) {
                out.push_back(i++);
            } else if (cell.row < range.rowLast) {
                i = FormulaFrom({cell.row + 1, range.columnFirst});
            } else {
                break;  // beyond the last column of the last row
            }
        }
    }

    // The first formula from index i on that is not started, or the count of
    // formulas: a chain of skips over started ones, shortened as it is walked.
    std::size_t NextNotStarted(std::size_t i) {
        std::size_t root = i;
        while (m_NextNotStarted[root] != root) root = m_NextNotStarted[root];
        while (m_NextNotStarted[i] != root) i = std::exchange(m_NextNotStarted[i], root);
        return root;
    }
    void Started(std::size_t i) {
        if (m_NextNotStarted[i] == i) m_NextNotStarted[i] = i + 1;
    }

    // The first formula from index `from` on that is not started and could
    // spill into range: one above and to the left of its far corner. Formulas
    // inside the range are its dependencies and are done already.
    std::optional<std::size_t> NextSpillCandidate(const CellRect& range, std::size_t from) {
        for (std::size_t i = NextNotStarted(from); i < m_Formulas.size(); i = NextNotStarted(i + 1)) {
            const CellAddress cell = m_Formulas[i].cell;
            if (cell.row > range.rowLast) break;  // formulas are in row-major order
            if (cell.column <= range.columnLast) return i;
        }
        return std::nullopt;
    }

    // Whether evaluating this formula now would need one that is being
    // evaluated; only references count, cycles of them were found beforehand.
    bool ReachesInProgress(std::size_t start) {
        ++m_Stamp;
        std::vector<std::size_t>& todo = m_Todo;
        todo.assign(1, start);
        while (!todo.empty()) {
            const std::size_t v = todo.back();
            todo.pop_back();
            if (m_Visit[v] == m_Stamp) continue;
            m_Visit[v] = m_Stamp;
            for (std::size_t w : Deps(v)) {
                if (m_Formulas[w].state == EvalState::InProgress) return true;
                if (m_Formulas[w].state == EvalState::NotStarted) todo.push_back(w);
            }
        }
        return false;
    }

    void Push(std::vector<Frame>& stack, std::size_t formula) {
        m_Formulas[formula].state = EvalState::InProgress;
        m_Formulas[formula].readsFrom = m_ReadLog.size();
        Started(formula);
        stack.push_back(Frame{formula});
    }

    // Depth-first over references with an explicit stack. A formula is
    // computed once every formula in its ranges is done and every formula
    // that could spill into them is done, or is being evaluated (the read log
    // catches it), or cannot be evaluated yet (it is told the range).
    void EvaluateFrom(std::size_t root) {
        std::vector<Frame>& stack = m_Stack;
        stack.clear();
        Push(stack, root);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            Formula& f = m_Formulas[frame.formula];
            const std::span<const std::size_t> deps = Deps(frame.formula);
            const std::span<const CellRect> ranges = Ranges(f);
            if (frame.nextDep < deps.size()) {
                const std::size_t dep = deps[frame.nextDep++];
                if (m_Formulas[dep].state == EvalState::NotStarted) Push(stack, dep);
                continue;
            }
            if (!frame.logged) {
                m_ReadLog.insert(m_ReadLog.end(), ranges.begin(), ranges.end());
                frame.logged = true;
            }
            if (frame.range < ranges.size()) {
                const CellRect range = ranges[frame.range];
                const std::optional<std::size_t> q = NextSpillCandidate(range, frame.nextCandidate);
                if (!q) {
                    ++frame.range;
                    frame.nextCandidate = 0;
                    continue;
                }
                frame.nextCandidate = *q + 1;
                if (ReachesInProgress(*q)) {
                    m_Formulas[*q].assumedClear.push_back(range);
                } else {
                    Push(stack, *q);
                }
                continue;
            }
            Finish(f, Compute(*f.expr));
            stack.pop_back();
        }
    }

    CellBlock ReadRange(const CellRect& range) const {
        CellBlock block{range.Rows(), range.Columns(), {}};
        block.cells.reserve(block.rows * block.columns);
        for (int r = range.rowFirst; r <= range.rowLast; ++r) {
            for (int c = range.columnFirst; c <= range.columnLast; ++c) block.cells.push_back(m_Sheet.Read({r, c}));
        }
        return block;
    }

    // Slot k of the argument list of depth, made when it is new; a slot
    // kept from an earlier call keeps the storage of its value.
    CallArgument& ArgumentSlot(std::size_t depth, std::size_t k) {
        std::vector<CallArgument>& list = m_Arguments[depth];
        if (k == list.size()) list.emplace_back();
        return list[k];
    }

    // A single value is written over the slot's cell, reusing its storage.
    static void SetSingle(CallArgument& slot, CellValue value) {
        slot.kind = CallArgument::Kind::Value;
        slot.value.rows = slot.value.columns = 1;
        slot.value.cells.resize(1);
        slot.value.cells[0] = std::move(value);
    }

    // The argument expr into slot k of the list of depth. A nested call is
    // computed before the slot is looked at, since it may add lists.
    void SetArgument(const Expr& expr, std::size_t depth, std::size_t k) {
        switch (expr.kind) {
            case ExprKind::Missing: ArgumentSlot(depth, k).kind = CallArgument::Kind::Missing; return;
            case ExprKind::Reference: {
                CallArgument& slot = ArgumentSlot(depth, k);
                slot.kind = CallArgument::Kind::Range;
                slot.range = expr.range;
                return;
            }
            case ExprKind::Number: SetSingle(ArgumentSlot(depth, k), expr.number); return;
            case ExprKind::Text: SetSingle(ArgumentSlot(depth, k), expr.text); return;
            case ExprKind::Boolean: SetSingle(ArgumentSlot(depth, k), expr.boolean); return;
            case ExprKind::Error: SetSingle(ArgumentSlot(depth, k), expr.error); return;
            case ExprKind::Array:
            case ExprKind::Call: break;
        }
        CellBlock value = Compute(expr);
        CallArgument& slot = ArgumentSlot(depth, k);
        slot.kind = CallArgument::Kind::Value;
        slot.value = std::move(value);
    }

    CellBlock Call(const Expr& call) {
        const std::optional<FunctionSignature> signature = m_Functions.Find(call.text);
        if (!signature) return CellBlock::Single(CellError::Name);
        // The arguments of a call nested at depth d take list d; the lists
        // and their values keep their storage from one call to the next.
        const std::size_t depth = m_ArgumentDepth;
        if (depth == m_Arguments.size()) m_Arguments.emplace_back();
        ++m_ArgumentDepth;
        std::size_t k = 0;
        for (const Expr& arg : call.args) SetArgument(arg, depth, k++);  // may take deeper lists, even new ones
        --m_ArgumentDepth;
        std::vector<CallArgument>& given = m_Arguments[depth];
        // Omitted trailing arguments are Missing.
        given.resize(std::max(k, signature->argumentCount));
        for (std::size_t i = k; i < given.size(); ++i) given[i].kind = CallArgument::Kind::Missing;
        given.resize(signature->argumentCount);
        CellBlock result = m_Functions.Call(signature->id, given, m_Sheet);
        if (!IsWellFormed(result)) return CellBlock::Single(CellError::Value);
        return result;
    }

    CellBlock Compute(const Expr& expr) {
        switch (expr.kind) {
            case ExprKind::Number: return CellBlock::Single(expr.number);
            case ExprKind::Text: return CellBlock::Single(expr.text);
            case ExprKind::Boolean: return CellBlock::Single(expr.boolean);
            case ExprKind::Error: return CellBlock::Single(expr.error);
            case ExprKind::Reference: return ReadRange(expr.range);
            case ExprKind::Array: return expr.array;
            case ExprKind::Call: return Call(expr);
            case ExprKind::Missing: break;
        }
        return CellBlock::Single(std::monostate{});
    }

    // Whether an array result anchored at f fits: inside the sheet and over
    // cells that hold nothing and no other spilled result.
    bool SpillFits(const Formula& f, const CellRect& region) const {
        if (region.rowLast >= kMaxRows || region.columnLast >= kMaxColumns) return false;
        for (int r = region.rowFirst; r <= region.rowLast; ++r) {
            for (int c = region.columnFirst; c <= region.columnLast; ++c) {
                const CellAddress cell{r, c};
                if (cell == f.cell) continue;
                if (m_Book.Find(cell) != nullptr || m_Covered.count(cell) != 0) return false;
            }
        }
        return true;
    }

    void Finish(Formula& f, const CellBlock& block) {
        f.state = EvalState::Done;
        Started(static_cast<std::size_t>(&f - m_Formulas.data()));
        if (block.IsSingle()) {
            m_Sheet.Set(f.cell, block.cells[0]);
            return;
        }
        // Sizes are at most 65535 by the block's origin, so the sums stay in range.
        const CellRect region{f.cell.row, f.cell.row + static_cast<int>(block.rows) - 1, f.cell.column,
                              f.cell.column + static_cast<int>(block.columns) - 1};
        if (!SpillFits(f, region)) {
            m_Sheet.Set(f.cell, CellError::Spill);
            return;
        }
        // A range read while this formula was being evaluated, or before it
        // could be, would change under the spill.
        const auto intersects = [&](const CellRect& r) { return r.Intersects(region); };
        const bool changesUsedValue =
            std::any_of(f.assumedClear.begin(), f.assumedClear.end(), intersects) ||
            std::any_of(m_ReadLog.begin() + static_cast<std::ptrdiff_t>(std::min(f.readsFrom, m_ReadLog.size())),
                        m_ReadLog.end(), intersects);
        if (changesUsedValue) {
            m_Sheet.Set(f.cell, CellError::Cycle);
            return;
        }
        for (std::size_t r = 0; r < block.rows; ++r) {
            for (std::size_t c = 0; c < block.columns; ++c) {
                const CellAddress cell{region.rowFirst + static_cast<int>(r), region.columnFirst + static_cast<int>(c)};
                m_Covered.insert(cell);
                m_Sheet.Set(cell, block.At(r, c));
            }
        }
    }

    const Workbook& m_Book;
    FunctionHost& m_Functions;
    Diagnostics& m_Diagnostics;
    std::vector<Formula> m_Formulas;           // row-major order
    std::vector<CellRect> m_Ranges;            // the ranges of each formula in turn
    std::vector<std::size_t> m_Deps;           // the dependencies of each formula in turn
    std::set<CellAddress> m_Covered;           // cells under spilled results
    // For each formula, a formula at or after it that may not be started yet
    // (itself while it is not started); the count of formulas ends the chains.
    std::vector<std::size_t> m_NextNotStarted;
    std::vector<CellRect> m_ReadLog;                                   // ranges read, in order
    std::vector<unsigned> m_Visit;
    unsigned m_Stamp = 0;
    // Work lists of EvaluateFrom and ReachesInProgress, their storage kept
    // from one formula to the next.
    std::vector<Frame> m_Stack;
    std::vector<std::size_t> m_Todo;
    // The argument lists of the calls under way, one per depth of nesting.
    std::vector<std::vector<CallArgument>> m_Arguments;
    std::size_t m_ArgumentDepth = 0;
    ComputedSheet m_Sheet;
};

// Tabs and line breaks inside a text would split the printed row.
char PrintableChar(char c) { return c == '\t' || c == '\n' || c == '\r' ? ' ' : c; }

std::string Printable(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), PrintableChar);
    return text;
}

}  // namespace

void Diagnostics::Report(const std::string& message) {
    m_Out << message << '\n';
    ++m_Count;
}

ComputedSheet::ComputedSheet(std::vector<CellAddress> places)
    : m_Places(std::move(places)), m_Values(m_Places.size()) {
    const std::size_t rows = m_Places.empty() ? 0 : static_cast<std::size_t>(m_Places.back().row) + 1;
    m_RowStarts.assign(rows + 1, m_Places.size());
    for (std::size_t i = m_Places.size(); i-- > 0;) m_RowStarts[static_cast<std::size_t>(m_Places[i].row)] = i;
    // A row without places starts where the next row does.
    for (std::size_t r = rows; r-- > 0;) m_RowStarts[r] = std::min(m_RowStarts[r], m_RowStarts[r + 1]);
}

const CellValue* ComputedSheet::Place(CellAddress cell) const {
    if (cell.row < 0 || static_cast<std::size_t>(cell.row) + 1 >= m_RowStarts.size()) return nullptr;
    const auto first = m_Places.begin() + static_cast<std::ptrdiff_t>(m_RowStarts[static_cast<std::size_t>(cell.row)]);
    const auto last = m_Places.begin() + static_cast<std::ptrdiff_t>(m_RowStarts[static_cast<std::size_t>(cell.row) + 1]);
    // The places of one row differ only in their columns.
    const auto it = std::lower_bound(first, last, cell.column,
                                     [](const CellAddress& place, int column) { return place.column < column; });
    return it == last || it->column != cell.column ? nullptr
                                                   : &m_Values[static_cast<std::size_t>(it - m_Places.begin())];
}

CellValue ComputedSheet::Read(CellAddress cell) const {
    if (const CellValue* value = Place(cell)) return *value;
    const auto other = m_Others.find(cell);
    return other == m_Others.end() ? CellValue{} : other->second;
}

void ComputedSheet::Set(CellAddress cell, CellValue value) {
    if (cell.row < 0) return;
    if (CellValue* place = Place(cell)) {
        *place = std::move(value);
    } else if (IsEmpty(value)) {
        m_Others.erase(cell);
    } else {
        m_Others.insert_or_assign(cell, std::move(value));
    }
}

ComputedSheet Evaluate(const Workbook& book, FunctionHost& functions, Diagnostics& diagnostics) {
    return Evaluator(book, functions, diagnostics).Run();
}

std::size_t FormatNumber(double value, NumberText& text) {
    if (value == 0.0) {  // also negative zero
        text[0] = '0';
        return 1;
    }
    // A whole number of at most 15 digits is written in full by "%.15g",
    // as its integer digits.
    if (std::abs(value) < 1e15 && std::trunc(value) == value) {
        const std::to_chars_result written =
            std::to_chars(text.data(), text.data() + text.size(), static_cast<std::int64_t>(value));
        return static_cast<std::size_t>(written.ptr - text.data());
    }
    // The general format at 15 significant digits: the text of "%.15g".
    const std::to_chars_result written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 15);
    return static_cast<std::size_t>(written.ptr - text.data());
}

std::string FormatNumber(double value) {
    NumberText text;
    return std::string(text.data(), FormatNumber(value, text));
}

std::string DisplayText(const CellValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(double x) const { return FormatNumber(x); }
        std::string operator()(const std::string& s) const { return Printable(s); }
        std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
        std::string operator()(CellError e) const { return std::string(CellErrorText(e)); }
    };
    return std::visit(Visitor{}, value);
}

namespace {

// DisplayText appended to line, without a text of its own.
void AppendDisplayText(const CellValue& value, std::string& line) {
    if (const auto* x = std::get_if<double>(&value)) {
        NumberText text;
        line.append(text.data(), FormatNumber(*x, text));
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        for (const char c : *s) line.push_back(PrintableChar(c));
    } else {
        line += DisplayText(value);
    }
}

}  // namespace

void WriteSheet(const ComputedSheet& sheet, std::ostream& out) {
    // Rows up to the last non-empty one; an empty row is a bare line end.
    // Each row is made in one text and written at once.
    std::string line;
    int row = 0;
    int column = 0;
    const auto endLines = [&](int count) {
        line.append(static_cast<std::size_t>(count), '\n');
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
    };
    bool any = false;
    sheet.ForEachCell([&](CellAddress cell, const CellValue& value) {
        if (cell.row > row) {
            endLines(cell.row - row);
            row = cell.row;
            column = 0;
        }
        line.append(static_cast<std::size_t>(cell.column - column), '\t');
        column = cell.column;
        AppendDisplayText(value, line);
        any = true;
    });
    if (any) endLines(1);
}
