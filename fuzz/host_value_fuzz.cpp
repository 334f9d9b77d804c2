// The host-value readers and the worksheet functions CreateObj and
// GridToObject on records decoded from the bytes: every type, size and
// nesting of arrays, texts of any bytes, and references that this program,
// as the host, coerces to blocks decoded from the bytes. Every coerced copy
// the host hands out must be released before the call returns; a copy kept,
// released twice or never handed out stops the run.
//
// Input layout, read front to back (bytes past the end read as zero):
//   operation byte: 0 every reader on one record, 1 CreateObj (19 records),
//                   2 GridToObject (3 records)
//   record:  kind byte, then by kind (kind modulo 11)
//     0 Num     8 bytes, the double's bits (little-endian)
//     1 Str     length byte, then that many bytes
//     2 Bool, 3 Err, 4 Int   2 bytes
//     5 Nil, 6 Missing       nothing
//     7 Multi   rows byte, columns byte, then rows * columns records
//     8 Ref, 9 SRef          answer byte (0 the block, 1 failure, 2 a copy of
//               another type, 3 the block marked host-owned), rows byte,
//               columns byte, then the block's records
//     10 odd    2 bytes of type word, payload zero (no pointer to follow)
//   Records nest at most three deep and an input decodes at most
//   kMaxRecords of them; past either limit a record is Nil. An array or
//   block keeps its rows and at most kMaxCells cells.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sheet/host_value.h"
#include "store/object.h"
#include "store/object_ops.h"

extern "C" {
void xlAutoFree(HostValue*);
HostValue* xlCreateObj(HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*, HostValue*,
                       HostValue*, HostValue*, HostValue*, HostValue*, HostValue*);
HostValue* xlGridToObject(HostValue*, HostValue*, HostValue*);
}

namespace {

constexpr std::size_t kMaxRecords = 1024;
// Cells of one decoded array or block, whatever its row and column bytes say.
constexpr std::size_t kMaxCells = 1024;
constexpr int kMaxDepth = 3;
// 255 characters in each of at most 16777216 cells.
constexpr std::size_t kMaxResultText = std::size_t{255} * 16777216;

std::string CountedText(const unsigned char* counted) {
    if (counted == nullptr) FuzzFail("a text cell without characters");
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    std::uint64_t Quad() {
        std::uint64_t q = 0;
        for (int k = 0; k < 8; ++k) q |= static_cast<std::uint64_t>(Byte()) << (8 * k);
        return q;
    }
    std::size_t Left() const { return m_Size - m_At; }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_At = 0;
};

enum class Reply : std::uint8_t { Block, Fail, OtherType, HostOwned };

// A block the host serves for one reference, and how it answers the coercion.
struct Served {
    std::vector<HostValue> cells;
    std::uint16_t rows = 0;
    std::uint16_t columns = 0;
    Reply reply = Reply::Block;
};

// The host of this program: the decoded records' storage, the blocks behind
// references, and the copies lent to the add-in until it releases them.
class FuzzHost {
public:
    void Reset() {
        m_Texts.clear();
        m_Arrays.clear();
        m_Served.clear();
        m_Lent.clear();
        m_Records = 0;
    }

    HostValue Decode(ByteReader& in, int depth) {
        HostValue v{};
        v.type = kHostNil;
        if (++m_Records > kMaxRecords) return v;
        switch (in.Byte() % 11) {
            case 0: {
                const std::uint64_t bits = in.Quad();
                std::memcpy(&v.val.num, &bits, sizeof bits);
                v.type = kHostNum;
                break;
            }
            case 1: v = Text(in); break;
            case 2: v.type = kHostBool; v.val.boolean = in.Word(); break;
            case 3: v.type = kHostErr; v.val.err = static_cast<std::int16_t>(in.Word()); break;
            case 4: v.type = kHostInt; v.val.w = static_cast<std::int16_t>(in.Word()); break;
            case 5: break;
            case 6: v.type = kHostMissing; break;
            case 7: if (depth < kMaxDepth) v = Multi(in, depth); break;
            case 8: if (depth < kMaxDepth) v = Reference(in, depth, kHostRef); break;
            case 9: if (depth < kMaxDepth) v = Reference(in, depth, kHostSRef); break;
            default: {
                v.type = in.Word();
                // A type word that claims a pointer gets none to follow.
                if (HostBaseType(v) & (kHostStr | kHostMulti | kHostRef | kHostSRef)) v.type = kHostNil;
                break;
            }
        }
        return v;
    }

    int Call(int function, HostValue* result, int count, HostValue** args) {
        switch (function) {
            case kHostFnCoerce:
                if (count != 2 || result == nullptr) FuzzFail("coerce called with %d arguments", count);
                return Coerce(*result, *args[0], static_cast<std::uint16_t>(args[1]->val.w));
            case kHostFnFree:
                for (int k = 0; k < count; ++k) Release(*args[k]);
                return kHostCallSuccess;
            case kHostFnGetName:
                if (result == nullptr) return kHostCallFailed;
                *result = LendText("/fuzz/libombry.so");
                result->type |= kHostXLFree;
                return kHostCallSuccess;
            default:
                if (result != nullptr) {
                    result->type = kHostNum;
                    result->val.num = 1;
                }
                return kHostCallSuccess;
        }
    }

    void ExpectAllReleased(const char* after) const {
        if (!m_Lent.empty()) FuzzFail("%s: %zu coerced copies were not released", after, m_Lent.size());
    }

private:
    HostValue Text(ByteReader& in) {
        const std::size_t length = std::min<std::size_t>(in.Byte(), in.Left());
        std::vector<unsigned char> counted(length + 2, 0);
        counted[0] = static_cast<unsigned char>(length);
        for (std::size_t k = 0; k < length; ++k) counted[k + 1] = in.Byte();
        m_Texts.push_back(std::move(counted));
        HostValue v{};
        v.type = kHostStr;
        v.val.str = m_Texts.back().data();
        return v;
    }

    // Row and column bytes; the columns are cut so that the block holds at
    // most kMaxCells cells.
    static void Extent(ByteReader& in, std::uint16_t& rows, std::uint16_t& columns) {
        rows = in.Byte();
        columns = in.Byte();
        if (rows > 0) columns = static_cast<std::uint16_t>(std::min<std::size_t>(columns, kMaxCells / rows));
    }

    std::vector<HostValue> Cells(ByteReader& in, int depth, std::uint16_t rows, std::uint16_t columns) {
        std::vector<HostValue> cells(static_cast<std::size_t>(rows) * columns);
        for (HostValue& cell : cells) cell = Decode(in, depth + 1);
        return cells;
    }

    HostValue Multi(ByteReader& in, int depth) {
        std::uint16_t rows = 0;
        std::uint16_t columns = 0;
        Extent(in, rows, columns);
        m_Arrays.push_back(Cells(in, depth, rows, columns));
        HostValue v{};
        v.type = kHostMulti;
        v.val.array = HostArray{m_Arrays.back().empty() ? nullptr : m_Arrays.back().data(), rows, columns};
        return v;
    }

    HostValue Reference(ByteReader& in, int depth, std::uint16_t type) {
        Served served;
        served.reply = static_cast<Reply>(in.Byte() % 4);
        Extent(in, served.rows, served.columns);
        served.cells = Cells(in, depth, served.rows, served.columns);
        m_Served.push_back(std::move(served));
        HostValue v{};
        v.type = type;
        v.val.ref.sheet = static_cast<std::uint32_t>(m_Served.size() - 1);
        return v;
    }

    // A counted copy of text that the add-in must release.
    HostValue LendText(const std::string& text) {
        auto lent = std::make_unique<Lent>();
        lent->text.assign(text.size() + 2, 0);
        lent->text[0] = static_cast<unsigned char>(text.size());
        std::memcpy(lent->text.data() + 1, text.data(), text.size());
        HostValue v{};
        v.type = kHostStr;
        v.val.str = lent->text.data();
        m_Lent.emplace(v.val.str, std::move(lent));
        return v;
    }

    // A copy of the block's cells that the add-in must release. A block
    // without cells still gets an address, as the host's copies do.
    HostValue LendArray(const Served& block) {
        auto lent = std::make_unique<Lent>();
        lent->cells = block.cells;
        if (lent->cells.empty()) lent->cells.resize(1);
        HostValue v{};
        v.type = kHostMulti;
        v.val.array = HostArray{lent->cells.data(), block.rows, block.columns};
        m_Lent.emplace(v.val.array.values, std::move(lent));
        return v;
    }

    int Coerce(HostValue& result, const HostValue& source, std::uint16_t wanted) {
        const std::uint16_t type = HostBaseType(source);
        if ((type != kHostRef && type != kHostSRef) || source.val.ref.sheet >= m_Served.size()) return kHostCallFailed;
        const Served& block = m_Served[source.val.ref.sheet];
        switch (block.reply) {
            case Reply::Fail: return kHostCallFailed;
            case Reply::OtherType:
                result = LendText("not the wanted type");
                return kHostCallSuccess;
            case Reply::HostOwned:
                result = LendArray(block);
                result.type = kHostMulti | kHostXLFree;
                return kHostCallSuccess;
            case Reply::Block: break;
        }
        if (wanted != kHostMulti) return kHostCallFailed;
        result = LendArray(block);
        return kHostCallSuccess;
    }

    void Release(const HostValue& value) {
        const std::uint16_t type = HostBaseType(value);
        const void* address = nullptr;
        if (type == kHostMulti) address = value.val.array.values;
        if (type == kHostStr) address = value.val.str;
        if (address == nullptr) return;  // nothing to free
        if (m_Lent.erase(address) == 0) FuzzFail("release of a value the host never lent (or released twice)");
    }

    std::deque<std::vector<unsigned char>> m_Texts;
    std::deque<std::vector<HostValue>> m_Arrays;
    std::vector<Served> m_Served;
    struct Lent {
        std::vector<unsigned char> text;
        std::vector<HostValue> cells;
    };
    std::map<const void*, std::unique_ptr<Lent>> m_Lent;
    std::size_t m_Records = 0;
};

FuzzHost& Host() {
    static FuzzHost host;
    return host;
}

// A result must be a record the add-in allocated, readable to its last cell.
void CheckAndFree(HostValue* result, const char* function) {
    if (result == nullptr) FuzzFail("%s returned no record", function);
    if (!(result->type & kHostDLLFree)) FuzzFail("%s returned a record without DLLFree", function);
    const std::uint16_t type = HostBaseType(*result);
    // Texts are copied out, so that the sanitizer sees every byte read.
    std::string texts;
    if (type == kHostStr) {
        if (result->val.str == nullptr) FuzzFail("%s returned a text without characters", function);
        texts += CountedText(result->val.str);
    } else if (type == kHostMulti) {
        const HostArray& a = result->val.array;
        if (a.values == nullptr || a.rows == 0 || a.columns == 0) FuzzFail("%s returned an empty array", function);
        for (std::size_t k = 0; k < static_cast<std::size_t>(a.rows) * a.columns; ++k) {
            const HostValue& cell = a.values[k];
            if (HostBaseType(cell) == kHostStr) texts += CountedText(cell.val.str);
        }
    }
    if (texts.size() > kMaxResultText) FuzzFail("%s returned more text than its cells can hold", function);
    xlAutoFree(result);
}

void ReadEveryWay(const HostValue* value) {
    int i = 0;
    double d = 0;
    std::string s;
    PropertyValue p;
    // The list and matrix readers append, so each read gets its own container:
    // one reused for a read by rows and one by columns would make a square of
    // the two, tens of thousands of padded cells for one row of texts.
    PropertyVector list;
    PropertyVector listNoEmpty;
    std::vector<std::string> texts;
    PropertyMatrix byRows;
    PropertyMatrix byColumns;
    HostValueToInt(value, i, true);
    HostValueToInt(value, i, false);
    HostValueToDouble(value, d);
    HostValueToString(value, s);
    HostValueToPropertyValue(value, p, true);
    HostValueToPropertyValue(value, p, false);
    HostValueToPropertyValueList(value, list, true);
    HostValueToPropertyValueList(value, listNoEmpty, false);
    HostValueToStringList(value, texts);
    HostValueToPropertyValueMatrix(value, byRows, true, true);
    HostValueToPropertyValueMatrix(value, byColumns, false, false);
    IsMissing(value);
    // What was read goes back out as results.
    std::string message;
    for (const PropertyMatrix* matrix : {&byRows, &byColumns}) {
        const HostResult array = NewHostArray(*matrix, matrix == &byRows, message);
        if (!array && message.empty()) FuzzFail("NewHostArray failed without a message");
    }
    const HostResult column = NewHostStringColumn(texts, message);
    const HostResult fromList = NewHostArrayFromList(list, false, message);
    const HostResult fromListNoEmpty = NewHostArrayFromList(listNoEmpty, true, message);
    const HostResult one = NewHostValue(p);
    const HostResult text = NewHostString(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHost& host = Host();
    host.Reset();
    ByteReader in(data, size);
    const std::uint8_t operation = in.Byte() % 3;
    if (operation == 0) {
        const HostValue value = host.Decode(in, 0);
        ReadEveryWay(&value);
        host.ExpectAllReleased("the readers");
    } else if (operation == 1) {
        std::vector<HostValue> a(19);
        for (HostValue& v : a) v = host.Decode(in, 0);
        CheckAndFree(xlCreateObj(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10],
                                 &a[11], &a[12], &a[13], &a[14], &a[15], &a[16], &a[17], &a[18]),
                     "CreateObj");
        host.ExpectAllReleased("CreateObj");
    } else {
        std::vector<HostValue> a(3);
        for (HostValue& v : a) v = host.Decode(in, 0);
        CheckAndFree(xlGridToObject(&a[0], &a[1], &a[2]), "GridToObject");
        host.ExpectAllReleased("GridToObject");
    }
    // Each input frees what it made before it returns: the objects (and the
    // types it named, so that the store does not grow from one input to the
    // next), and the records decoded for it. Memory still held then sends libFuzzer after a
    // leak, running the input again and then a leak check.
    DeleteEveryObject();
    host.Reset();
    return 0;
}

// The host's two call-back forms, which the add-in finds among this program's
// exported symbols.
extern "C" __attribute__((visibility("default"))) int OmbryHostCallbackArray(int function, HostValue* result,
                                                                              int count, HostValue** args) {
    return Host().Call(function, result, count, args);
}

extern "C" __attribute__((visibility("default"))) int OmbryHostCallbackV(int function, HostValue* result,
                                                                          int count, ...) {
    std::vector<HostValue*> args(static_cast<std::size_t>(count > 0 ? count : 0));
    va_list list;
    va_start(list, count);
    for (HostValue*& arg : args) arg = va_arg(list, HostValue*);
    va_end(list);
    return Host().Call(function, result, count, args.data());
}
