// Browsing the positions of a type by their index: the next or previous legal index, an index typed by the user,
// and, one after another, the positions that hold the type's longest mate.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class TGlobalRegister;
struct TChessboard;

inline constexpr const char* EXPECTED_INTEGER_MESSAGE = "Expected a integer number";

// A typed index: blanks around it are cut; false for anything but decimal digits (or a number beyond 64 bits).
bool ParsePositionIndex(const std::string& text, uint64_t& index);
// The next legal index from index in the direction step (+1 or -1), the position set up in out; false (out
// unchanged) when the walk leaves the index range without one.
bool StepPositionOfType(const TGlobalRegister& reg, uint64_t index, int step, TChessboard& out, uint64_t& found);
// The status text of a stored value in plies ("#n", no mate, no data) with the index.
std::string FormatPositionIndexInfo(uint16_t plies, uint64_t index);

// The register of a type text ready for lookups: a plain type ("Qr") from the process-wide collection (its use
// given back when the pointer goes), a fixed-piece type ("Qk+Kc6+pc7") loaded on its own from its file (its text
// alone names no key of the collection). Null when the text is no type or its data cannot be loaded.
std::shared_ptr<TGlobalRegister> OpenRegisterOfTypeText(const std::string& typeText);

// What the data says of a White-to-move position.
struct TPositionProbe {
    std::string m_sTypeText;            // "" when the position has no type with data
    bool m_bFits = false;               // the position is of the type (its pieces, fixed ones on their squares)
    bool m_bData = false;               // the type's register was loaded
    uint64_t m_qwIndex = 0;
    uint16_t m_wPlies = 0xFFFF;         // IsMateByIndex: 2v - 1, 0 no mate, 0xFFFF unknown
};
// Looks the position up in the register of typeText, or, when it is "", of the position's own type: the plain type
// up to five pieces besides the kings, else the fixed-piece type of its register key taken as a problem's start.
TPositionProbe ProbePrecalcPosition(const TChessboard& position, const std::string& typeText);

// The longest-mate positions of one register, at most 2048 of them, shown in index order.
class TMaxMateBrowser {
public:
    // Shows the index at the current place in out and moves on: the stored mate in moves of the index; 0 at the
    // end of the set or for no mate; 1 for a value that cannot be read or is not available.
    uint16_t StepMaxMatePosition(TGlobalRegister& reg, TChessboard& out);
    // The index before the last one shown; 0xFFFF when there is none.
    uint16_t StepMaxMatePositionBack(TGlobalRegister& reg, TChessboard& out);
    void Reset() { m_indexes.clear(); m_place = 0; m_nOrdinal = 0; }
    size_t Count() const { return m_indexes.size(); }
    int Ordinal() const { return m_nOrdinal; }
    // "#%d (%zd/%zd)": the value, the ordinal and the size of the set.
    std::string StatusText(uint16_t value) const;

private:
    uint16_t Show(TGlobalRegister& reg, uint64_t index, TChessboard& out) const;
    std::set<uint64_t> m_indexes;
    size_t m_place = 0;
    int m_nOrdinal = 0;
};
