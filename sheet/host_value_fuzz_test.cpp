// Feeds the argument readers records of every type and shape, built from a
// fixed seed, and checks that none crashes or keeps a coerced copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "sheet/fake_host.h"
#include "sheet/host_value.h"

namespace {

// Draws every choice from one seeded engine, so a failing round comes back on the next run.
// Adding, dropping or reordering a Pick changes all the records that follow it.
class RecordMaker {
public:
    explicit RecordMaker(unsigned seed) : m_Random(seed) {}

    HostValue Cell() {
        switch (Pick(9)) {
            case 0: return CellNum(Number());
            case 1: return CellText(Text());
            case 2: return CellBool(Pick(2) == 1);
            case 3: return CellNil();
            case 4: return CellErr(static_cast<std::int16_t>(Pick(50)));
            case 5: return CellMissing();
            case 6: return CellInt(static_cast<std::int16_t>(Pick(65536) - 32768));
            // A type word with arbitrary bits, for the readers' handling of kinds they do not
            // know. Types sharing a bit with the text, array or reference kinds become Nil,
            // because a reader would then treat val as something to follow.
            case 7: {
                HostValue odd{};
                odd.type = static_cast<std::uint16_t>(Pick(65536));
                odd.val.num = 0;  // no pointer to follow whatever the type claims
                if (HostBaseType(odd) & (kHostStr | kHostMulti | kHostRef | kHostSRef)) odd.type = kHostNil;
                return odd;
            }
            default: return CellNum(std::nan(""));
        }
    }

    // One to four rows and columns, never none, and every row equally wide. Multi relies on both:
    // it takes the width from block[0] and lays the rows end to end.
    std::vector<std::vector<HostValue>> Block() {
        const int rows = Pick(4) + 1;
        const int columns = Pick(4) + 1;
        std::vector<std::vector<HostValue>> block(static_cast<std::size_t>(rows));
        for (auto& row : block) {
            for (int c = 0; c < columns; ++c) row.push_back(Cell());
        }
        return block;
    }

    // A Multi built in the caller's storage.
    HostValue Multi(std::vector<HostValue>& storage) {
        const auto block = Block();
        storage.clear();
        for (const auto& row : block) storage.insert(storage.end(), row.begin(), row.end());
        HostValue multi{};
        multi.type = kHostMulti;
        // The record only points into storage, so its address is taken after the last insert, and
        // storage must stay untouched until the record has been read.
        multi.val.array = HostArray{storage.data(), static_cast<std::uint16_t>(block.size()),
                                    static_cast<std::uint16_t>(block[0].size())};
        return multi;
    }

    // A number from 0 to n - 1; n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }

private:
    double Number() {
        // Values around the int limits: 2147483647.5 and -2147483648.5 still truncate to the
        // largest and smallest int, while 1e10, -1e10 and infinity are out of range.
        const double choices[] = {0.0, -2.7, 1e10, -1e10, 2147483647.5, -2147483648.5,
                                  std::numeric_limits<double>::infinity(), 3.0, 1e-300};
        return choices[Pick(9)];
    }
    std::string Text() {
        std::string s(static_cast<std::size_t>(Pick(6)), ' ');
        // Any byte may occur, NUL included, and the text may be empty.
        for (char& c : s) c = static_cast<char>(Pick(256));
        return s;
    }
    std::mt19937 m_Random;
};

// The readers' answers are ignored, since a random record may rightly be refused. The out
// arguments are reused, so later calls also meet containers that already hold something.
void ReadEveryWay(const HostValue* value) {
    int i = 0;
    double d = 0;
    std::string s;
    PropertyValue p;
    PropertyVector list;
    std::vector<std::string> texts;
    PropertyMatrix matrix;
    HostValueToInt(value, i, true);
    HostValueToInt(value, i, false);
    HostValueToDouble(value, d);
    HostValueToString(value, s);
    HostValueToPropertyValue(value, p, true);
    HostValueToPropertyValue(value, p, false);
    HostValueToPropertyValueList(value, list, true);
    HostValueToPropertyValueList(value, list, false);
    HostValueToStringList(value, texts);
    HostValueToPropertyValueMatrix(value, matrix, true, true);
    HostValueToPropertyValueMatrix(value, matrix, false, false);
    // Whatever was read goes back out as a result without trouble.
    std::string message;
    const HostResult back = NewHostArray(matrix, true, message);
    EXPECT_TRUE(back || !message.empty());
}

TEST(HostValueFuzz, ReadersSurviveEveryRecord) {
    FakeHost::Instance().Reset();
    RecordMaker maker(20261231u);
    std::vector<HostValue> storage;
    for (int round = 0; round < 3000; ++round) {
        HostValue value;
        switch (maker.Pick(3)) {
            case 0: value = maker.Cell(); break;
            case 1: value = maker.Multi(storage); break;
            default: value = FakeHost::Instance().Range(maker.Block()); break;
        }
        ReadEveryWay(&value);
        // Checked in every round and fatal, so the first record that leaves a copy behind is named
        // by its round.
        ASSERT_EQ(FakeHost::Instance().outstandingCopies, 0) << "round " << round;
    }
    ReadEveryWay(nullptr);
    HostValue empty{};
    empty.type = kHostMulti;
    // No cells and a null cell pointer: a reader has to look at the size before it touches the
    // first cell.
    empty.val.array = HostArray{nullptr, 0, 0};
    ReadEveryWay(&empty);
    FakeHost::Instance().Reset();
}

}  // namespace
