// A tiny add-in for the host's tests. It registers a few worksheet functions
// through the call-back, returns numbers, texts and arrays marked DLLFree,
// coerces references and releases the copies (or, on purpose, does not),
// and keeps every record it returned until the host hands it back to
// xlAutoFree. At close it prints its counts on standard error.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xll/callback.h"

namespace {

// A returned record and everything it points to.
struct Returned {
    // The host receives the address of this member, so the object must stay where it is until
    // xlAutoFree; it is held through a unique_ptr for that reason.
    HostValue record{};
    // The cells of a Multi, row by row; null for other results.
    std::unique_ptr<HostValue[]> elements;
    // Growing the vector moves the pointers but not the characters, so texts handed out earlier
    // keep their addresses.
    std::vector<std::unique_ptr<unsigned char[]>> texts;

    // Makes a counted copy that lives as long as this object: "abc" takes five bytes, the length
    // 3, the three characters and a NUL. Longer texts are cut at 255, the most a length byte can
    // hold.
    unsigned char* Text(const std::string& text) {
        const std::size_t length = text.size() < 255 ? text.size() : 255;
        // make_unique sets the bytes to zero, which supplies the closing NUL.
        auto counted = std::make_unique<unsigned char[]>(length + 2);
        counted[0] = static_cast<unsigned char>(length);
        std::memcpy(counted.get() + 1, text.data(), length);
        texts.push_back(std::move(counted));
        return texts.back().get();
    }
};

// Returned records by the address the host was given. returned always equals freed plus the size
// of outstanding; unknownFrees counts requests that matched no record.
struct Ledger {
    std::map<const HostValue*, std::unique_ptr<Returned>> outstanding;
    int returned = 0;
    int freed = 0;
    int unknownFrees = 0;
};

Ledger& TheLedger() {
    static Ledger ledger;  // the fake's one registry of returned records
    return ledger;
}

// Every result leaves through here. The DLLFree bit asks the host to hand the record back to
// xlAutoFree, and the ledger owns it until then.
HostValue* Keep(std::unique_ptr<Returned> returned) {
    // Taken before the move, which empties returned but leaves the record at its address.
    HostValue* record = &returned->record;
    record->type |= kHostDLLFree;
    Ledger& ledger = TheLedger();
    ledger.outstanding.emplace(record, std::move(returned));
    ++ledger.returned;
    return record;
}

HostValue* ReturnNumber(double x) {
    auto r = std::make_unique<Returned>();
    r->record.type = kHostNum;
    r->record.val.num = x;
    return Keep(std::move(r));
}

HostValue* ReturnText(const std::string& text) {
    auto r = std::make_unique<Returned>();
    r->record.type = kHostStr;
    r->record.val.str = r->Text(text);
    return Keep(std::move(r));
}

HostValue* ReturnError(short code) {
    auto r = std::make_unique<Returned>();
    r->record.type = kHostErr;
    r->record.val.err = code;
    return Keep(std::move(r));
}

// Goes by the length byte, not the NUL. value must be a Str with a text behind it.
std::string TextOf(const HostValue& value) {
    return std::string(reinterpret_cast<const char*>(value.val.str + 1), value.val.str[0]);
}

// Coerces a reference to the wanted type into copy; false when the host refuses.
bool Coerce(const HostValue* source, std::uint16_t type, HostValue& copy) {
    HostValue wanted{};
    wanted.type = kHostInt;
    wanted.val.w = static_cast<std::int16_t>(type);
    // The type word must match exactly, since the host lends its values without ownership bits.
    // After a true answer the copy belongs to the host and the caller has to Release it.
    return HostCall(kHostFnCoerce, &copy, 2, const_cast<HostValue*>(source), &wanted) == kHostCallSuccess &&
           copy.type == type;
}

// The record must still point to what the host lent, because the host finds the value by that
// address.
void Release(HostValue& copy) { HostCall(kHostFnFree, nullptr, 1, &copy); }

bool IsReference(const HostValue* v) {
    const std::uint16_t base = HostBaseType(*v);
    return base == kHostRef || base == kHostSRef;
}

double SumOf(const HostValue& multi) {
    double sum = 0.0;
    // Widened before multiplying: two 16-bit sizes are promoted to int, and 65535 times 65535
    // would overflow it.
    const std::size_t n = std::size_t{multi.val.array.rows} * multi.val.array.columns;
    for (std::size_t i = 0; i < n; ++i) {
        // Texts, booleans, errors and empty cells are skipped, so a row of 11, 12 and "r1c3" sums
        // to 23.
        if (HostBaseType(multi.val.array.values[i]) == kHostNum) sum += multi.val.array.values[i].val.num;
    }
    return sum;
}

// Looks at the base type, so a record with ownership bits gets the same name as one without.
std::string TypeName(const HostValue& v) {
    switch (HostBaseType(v)) {
        case kHostNum: return "Num";
        case kHostStr: return "Str";
        case kHostBool: return "Bool";
        case kHostRef: return "Ref";
        case kHostErr: return "Err";
        case kHostMulti: return "Multi";
        case kHostMissing: return "Missing";
        case kHostNil: return "Nil";
        case kHostSRef: return "SRef";
        case kHostInt: return "Int";
        default: return "?";
    }
}

std::string Cells(const HostValue& multi) {
    std::string text;
    const std::size_t n = std::size_t{multi.val.array.rows} * multi.val.array.columns;
    for (std::size_t i = 0; i < n; ++i) text += (i == 0 ? "" : ",") + TypeName(multi.val.array.values[i]);
    return text;
}

using Row = std::vector<const char*>;

// procedure, type text, worksheet name, argument text, macro type, category,
// shortcut, help topic, function help, argument helps, closing empty help.
const std::vector<Row>& Rows() {
    // The first letter of the type text stands for the result and each further one for an
    // argument, so "RRR" takes two. The worksheet name must stay third, as xlAutoClose reads it
    // from row[2].
    static const std::vector<Row> rows = {
        {"xlFakeSum", "RR", "FakeSum", "Range", "1", "Fake", "", "", "Sums the numbers of a range", "The range", ""},
        {"xlFakeText", "RRR", "FakeText", "Text,[Times]", "1", "Fake", "", "", "Repeats a text", "The text",
         "Optional. How often; 1 when omitted", ""},
        {"xlFakeGrid", "RRR", "FakeGrid", "Rows,Columns", "1", "Fake", "", "",
         "An array of numbers, texts from the third column on", "Rows", "Columns", ""},
        {"xlFakeKind", "RR", "FakeKind", "Value", "1", "Fake", "", "", "Names the type of its argument", "Any", ""},
        {"xlFakeLeak", "RR", "FakeLeak", "Range", "1", "Fake", "", "", "Coerces a range and keeps the copy",
         "The range", ""},
        {"xlFakeTwice", "RR", "FakeTwice", "Range", "1", "Fake", "", "", "Releases its coerced copy twice",
         "The range", ""},
        {"xlFakeAbsent", "RR", "FakeAbsent", "Value", "1", "Fake", "", "", "Registered but not exported", "Any", ""},
    };
    return rows;
}

// The record only points to its text, so owner must outlive it.
HostValue CountedRecord(Returned& owner, const char* text) {
    HostValue v{};
    v.type = kHostStr;
    v.val.str = owner.Text(text);
    return v;
}

}  // namespace

extern "C" {

// Registers one function per row: asks the host for the add-in's name, then passes that name
// followed by the slots of the row. FakeSum's eleven slots make twelve arguments.
int xlAutoOpen() {
    for (const Row& row : Rows()) {
        HostValue name{};
        HostCall(kHostFnGetName, &name, 0);
        Returned texts;  // counted copies for this one call
        std::vector<HostValue> records;
        records.reserve(row.size());
        for (const char* slot : row) records.push_back(CountedRecord(texts, slot));
        std::vector<HostValue*> args{&name};
        // Pointers into records are taken only once it is complete, since growing it could move
        // the records.
        for (HostValue& r : records) args.push_back(&r);
        HostValue result{};
        HostCallArray(kHostFnRegister, &result, static_cast<int>(args.size()), args.data());
        HostCall(kHostFnFree, nullptr, 2, &name, &result);  // both in one call
    }
    Returned texts;
    HostValue text = CountedRecord(texts, "Fake add-in opened.");
    HostValue style{};
    style.type = kHostInt;
    style.val.w = 2;
    HostCall(kHostFnAlert, nullptr, 2, &text, &style);
    return 1;
}

// Prints the ledger last, so the counts include every result handed back before the close.
int xlAutoClose() {
    for (const Row& row : Rows()) {
        Returned texts;
        HostValue name = CountedRecord(texts, row[2]);
        HostCall(kHostFnSetName, nullptr, 1, &name);
    }
    const Ledger& ledger = TheLedger();
    std::fprintf(stderr, "fake: returned %d, freed %d, outstanding %zu, unknown frees %d\n", ledger.returned,
                 ledger.freed, ledger.outstanding.size(), ledger.unknownFrees);
    return 1;
}

void xlAutoFree(HostValue* value) {
    Ledger& ledger = TheLedger();
    // Erasing destroys the record together with its elements and texts. The address is only
    // compared, never followed, so an unknown or already freed one does no more than raise a
    // count.
    if (ledger.outstanding.erase(value) == 1) {
        ++ledger.freed;
    } else {
        ++ledger.unknownFrees;
    }
}

// A number or an array passed directly is summed as it is; only a reference is coerced, and only
// that copy has to be released.
HostValue* xlFakeSum(HostValue* range) {
    if (HostBaseType(*range) == kHostNum) return ReturnNumber(range->val.num);
    if (HostBaseType(*range) == kHostMulti) return ReturnNumber(SumOf(*range));
    HostValue copy{};
    if (!IsReference(range) || !Coerce(range, kHostMulti, copy)) return ReturnText("Err: Could not convert Range to a range.");
    // The elements belong to the host, so they are summed before the release.
    const double sum = SumOf(copy);
    Release(copy);
    return ReturnNumber(sum);
}

HostValue* xlFakeText(HostValue* text, HostValue* times) {
    std::string base;
    if (HostBaseType(*text) == kHostStr) {
        base = TextOf(*text);
    } else {
        HostValue copy{};
        if (!IsReference(text) || !Coerce(text, kHostStr, copy)) return ReturnError(kHostErrValue);
        // Copied into a string of our own first, because the host's text is gone after the
        // release.
        base = TextOf(copy);
        Release(copy);
    }
    int n = 1;
    // The fraction is dropped, so 2.9 repeats twice; zero or less gives an empty text.
    if (HostBaseType(*times) == kHostNum) n = static_cast<int>(times->val.num);
    // Only a number or an omitted argument is accepted; a reference is not coerced here. The
    // coerced text has been released by now, so this early return leaves nothing held.
    if (HostBaseType(*times) != kHostNum && HostBaseType(*times) != kHostMissing) return ReturnError(kHostErrValue);
    std::string out;
    // Stops once 300 characters are reached, as Text keeps only 255 of them; a base of ten
    // characters is added at most 30 times.
    for (int i = 0; i < n && out.size() < 300; ++i) out += base;
    return ReturnText(out);
}

HostValue* xlFakeGrid(HostValue* rows, HostValue* columns) {
    if (HostBaseType(*rows) != kHostNum || HostBaseType(*columns) != kHostNum) return ReturnError(kHostErrValue);
    const int r = static_cast<int>(rows->val.num);
    const int c = static_cast<int>(columns->val.num);
    // Limits the array to 10000 cells, so r * c below cannot overflow.
    if (r < 1 || c < 1 || r > 100 || c > 100) return ReturnError(kHostErrNum);
    auto out = std::make_unique<Returned>();
    out->elements = std::make_unique<HostValue[]>(static_cast<std::size_t>(r * c));
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < c; ++j) {
            // Row by row: in a grid of 2 by 3, the cell with i = 1 and j = 2 is element 5.
            HostValue& e = out->elements[static_cast<std::size_t>(i * c + j)];
            if (j < 2) {
                e.type = kHostNum;
                // Row and column as two digits: i = 1 and j = 1 give 22.
                e.val.num = (i + 1) * 10 + (j + 1);
            } else {
                // out owns this text, and it goes when the outer record is freed; elements are not
                // entered in the ledger themselves.
                e.type = kHostStr | kHostDLLFree;
                e.val.str = out->Text("r" + std::to_string(i + 1) + "c" + std::to_string(j + 1));
            }
        }
    }
    out->record.type = kHostMulti;
    // Stays valid when out is moved into the ledger, since the array itself does not move.
    out->record.val.array.values = out->elements.get();
    out->record.val.array.rows = static_cast<std::uint16_t>(r);
    out->record.val.array.columns = static_cast<std::uint16_t>(c);
    return Keep(std::move(out));
}

HostValue* xlFakeKind(HostValue* value) {
    // Named before any coercion, so a reference reports its own type followed by the shape and
    // element types of its copy, as in "Ref 3x3: Num,...".
    std::string kind = TypeName(*value);
    if (HostBaseType(*value) == kHostMulti) {
        kind += " " + std::to_string(value->val.array.rows) + "x" + std::to_string(value->val.array.columns) + ": " +
                Cells(*value);
    } else if (IsReference(value)) {
        HostValue copy{};
        if (!Coerce(value, kHostMulti, copy)) return ReturnText(kind + " (not coerced)");
        kind += " " + std::to_string(copy.val.array.rows) + "x" + std::to_string(copy.val.array.columns) + ": " +
                Cells(copy);
        Release(copy);
    }
    return ReturnText(kind);
}

// Makes the host end with one value still held, while the sum itself comes out right.
HostValue* xlFakeLeak(HostValue* range) {
    HostValue copy{};
    if (!Coerce(range, kHostMulti, copy)) return ReturnError(kHostErrValue);
    return ReturnNumber(SumOf(copy));  // the copy is never released
}

HostValue* xlFakeTwice(HostValue* range) {
    HostValue copy{};
    if (!Coerce(range, kHostMulti, copy)) return ReturnError(kHostErrValue);
    // Must come before the first release, after which the elements may no longer be read.
    const double sum = SumOf(copy);
    Release(copy);
    // Passes the same address again, which the host has to recognise as no longer held.
    Release(copy);
    return ReturnNumber(sum);
}

}  // extern "C"
