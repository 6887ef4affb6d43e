#include "precalc/browsing.h"

#include <iterator>

#include "platform/string_utils.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"

bool ParsePositionIndex(const std::string& text, uint64_t& index)
{
    const std::string digits = TrimSpaces(text);
    if (digits.empty())
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    index = value;
    return true;
}

bool StepPositionOfType(const TGlobalRegister& reg, uint64_t index, int step, TChessboard& out, uint64_t& found)
{
    TChessboard trial = out;
    const uint64_t count = reg.GetIndexCount();
    for (uint64_t i = index + static_cast<uint64_t>(static_cast<int64_t>(step)); i < count;
         i += static_cast<uint64_t>(static_cast<int64_t>(step))) {
        if (reg.GeneratorIndexToPosition(i, trial)) {
            out = trial;
            found = i;
            return true;
        }
    }
    return false;
}

std::string FormatPositionIndexInfo(uint16_t plies, uint64_t index)
{
    std::string text = plies == 0 ? "Brak mata w tej pozycji"
                       : plies == PRECALC_UNKNOWN ? "Brak danych o tej pozycji"
                                                  : "#" + std::to_string(plies / 2 + 1);
    return text + " (indeks tej pozycji: " + std::to_string(index) + ")";
}

std::shared_ptr<TGlobalRegister> OpenRegisterOfTypeText(const std::string& typeText)
{
    if (typeText.find('+') == std::string::npos) {
        TGlobalRegister* reg = GlobalRegisters().GetRegisterOfKey(PosTypeTextToKey(typeText));
        if (reg == nullptr)
            return nullptr;
        return std::shared_ptr<TGlobalRegister>(reg, [](TGlobalRegister* r) { GlobalRegisters().Release(r); });
    }
    auto reg = std::make_shared<TGlobalRegister>(typeText);
    if (!reg->IsFixedPiece() || !reg->Load(false, true))
        return nullptr;
    return reg;
}

TPositionProbe ProbePrecalcPosition(const TChessboard& position, const std::string& typeText)
{
    TPositionProbe probe;
    probe.m_sTypeText = typeText;
    if (typeText.empty()) {
        if (const uint64_t key = GetPosType(position)) {
            probe.m_sTypeText = PosTypeKeyToText(key);
        } else {
            // More material: the fixed-piece type of its register key, as at the start of a problem.
            TChessboard root = position;
            root.m_pSearchContext = nullptr;
            root.m_wPliesLeft = root.m_wPliesAtRoot = 255;
            TSquareList64 fixed{}, capturable{};
            if ((GetRegisterKey(root, fixed, capturable) & 1) != 0)
                probe.m_sTypeText = GetFixedPieceTypeText(root, fixed, false);
        }
        if (probe.m_sTypeText.empty())
            return probe;
    }
    const std::shared_ptr<TGlobalRegister> reg = OpenRegisterOfTypeText(probe.m_sTypeText);
    if (reg && reg->IsFixedPiece()) {
        const TSquareList64& fixed = reg->GetFixedSquares();
        probe.m_bFits = GetFixedPieceTypeText(position, fixed, false) == probe.m_sTypeText ||
                        GetFixedPieceTypeText(position, fixed, true) == probe.m_sTypeText;
    } else {
        probe.m_bFits = PosTypeKeyToText(GetPosType(position)) == probe.m_sTypeText;
    }
    probe.m_bData = reg != nullptr;
    if (!reg || !probe.m_bFits)
        return probe;
    probe.m_qwIndex = reg->PositionToIndex(position);
    probe.m_wPlies = probe.m_qwIndex < reg->GetIndexCount() ? reg->ReadPlies(probe.m_qwIndex) : PRECALC_UNKNOWN;
    return probe;
}

uint16_t TMaxMateBrowser::Show(TGlobalRegister& reg, uint64_t index, TChessboard& out) const
{
    reg.IndexToPosition(index, out);
    const uint16_t plies = reg.ReadPlies(index);
    if (plies == PRECALC_UNKNOWN)
        return 1;
    return plies == 0 ? 0 : static_cast<uint16_t>(plies / 2 + 1);
}

uint16_t TMaxMateBrowser::StepMaxMatePosition(TGlobalRegister& reg, TChessboard& out)
{
    if (m_indexes.empty()) {
        reg.GetMaxMateIndex(m_indexes, 2048, true);
        m_place = 0;
    }
    if (m_place >= m_indexes.size())
        return 0;
    const uint64_t index = *std::next(m_indexes.begin(), static_cast<std::ptrdiff_t>(m_place));
    ++m_place;
    ++m_nOrdinal;
    return Show(reg, index, out);
}

uint16_t TMaxMateBrowser::StepMaxMatePositionBack(TGlobalRegister& reg, TChessboard& out)
{
    if (m_place < 2)
        return 0xFFFF;
    m_place -= 1;
    --m_nOrdinal;
    const uint64_t index = *std::next(m_indexes.begin(), static_cast<std::ptrdiff_t>(m_place - 1));
    return Show(reg, index, out);
}

std::string TMaxMateBrowser::StatusText(uint16_t value) const
{
    char text[96];
    std::snprintf(text, sizeof text, "#%d (%zd/%zd)", value, static_cast<size_t>(m_nOrdinal), m_indexes.size());
    return text;
}
