#include "precalc/data_tools.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <map>

#include "core/predicates/position_predicates.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/rules/start_tables.h"
#include "precalc/fixed_piece_type.h"
#include "precalc/global_register.h"
#include "precalc/position_type.h"
#include "precalc/register_collection.h"
#include "precalc/register_search.h"
#include "precalc/verification.h"

namespace {

constexpr uint64_t MEGABYTE = 1048576;
std::atomic<bool> Unattended{false};
// The set-up bit of a position whose value the data may give.
constexpr int16_t SETUP_PRECALC_LOOKUPS = 0x800;

int64_t VerifyAlone(const std::string& typeText)
{
    const TVerificationResult result = VerifyPrecalcData(typeText, TVerificationOptions{});
    return result.m_bCancelled ? -1 : static_cast<int64_t>(result.m_nFaults);
}

// Verifies one type with the log lines around it; false when the user stopped it.
bool VerifySurveyedType(const std::string& text, const TSurveyCallbacks& callbacks)
{
    auto log = [&callbacks](const std::string& line) {
        if (callbacks.m_fnLog)
            callbacks.m_fnLog(line);
    };
    struct TUnattendedRun {
        const TSurveyCallbacks& m_callbacks;
        const std::string& m_sText;
        TUnattendedRun(const TSurveyCallbacks& callbacks, const std::string& text) : m_callbacks(callbacks), m_sText(text)
        {
            Unattended.store(true);
            if (m_callbacks.m_fnShowType)
                m_callbacks.m_fnShowType(m_sText, true);
        }
        ~TUnattendedRun()
        {
            if (m_callbacks.m_fnShowType)
                m_callbacks.m_fnShowType(m_sText, false);
            Unattended.store(false);
        }
    };
    int64_t faults = 0;
    {
        const TUnattendedRun run(callbacks, text);
        log("Starting verification of precalculated data for position type " + text);
        faults = callbacks.m_fnVerify ? callbacks.m_fnVerify(text) : VerifyAlone(text);
    }
    std::string line = "Verification of precalculated data for position type " + text;
    line += faults > 0 ? " complete: " + std::to_string(faults) + " failure(s) detected" : " complete - all OK";
    log(faults < 0 ? line + " but stopped by user." : line);
    GlobalRegisters().UnloadGlobalRegisters(false);
    return faults >= 0;
}

} // namespace

bool IsVerificationUnattended() { return Unattended.load(); }

bool BuildSurveyPosition(const std::string& typeText, TChessboard& position)
{
    if (typeText.size() > static_cast<size_t>(MAX_POS_TYPE_PIECES) || typeText.find_first_not_of("QRBNPqrbnp") != std::string::npos)
        return false;
    std::memset(position.m_board, EMPTY, sizeof position.m_board);
    position.m_board[Square(5, 7)] = WK;
    position.m_board[Square(7, 7)] = BK;
    // A pawn stands on the second rank of its file: no pawn can stand on the first.
    for (size_t i = 0; i < typeText.size(); ++i) {
        const bool pawn = typeText[i] == 'P' || typeText[i] == 'p';
        position.m_board[Square(static_cast<int>(i), pawn ? 1 : 0)] = FenLetterToPiece[static_cast<uint8_t>(typeText[i])];
    }
    position.m_pParent = nullptr;
    position.m_lastMove = TMove{};
    position.RecountPosition(true);
    return true;
}

std::string FormatMissingTypesList(int men, bool withPawns, const std::string& joinedTexts, bool last)
{
    std::string text = "List of missing precalculated data for positions with " + std::to_string(men) + " pieces " +
                       (withPawns ? "with pawns" : "without pawns") + ":\n" + joinedTexts;
    if (!last)
        text += "\n\nShould program look for missing precalculated data for positions with more pieces?";
    return text;
}

std::string GetSurveyStartType(TChessboard& position)
{
    TSquareList64 fixed{}, capturable{};
    GetRegisterKey(position, fixed, capturable);
    return fixed.m_byCount != 0 ? GetFixedPieceTypeText(position, fixed, false) : GetPosTypeText(position);
}

void SurveyPrecalculatedData(bool verify, const std::string& startType, const TSurveyCallbacks& callbacks)
{
    bool verifying = verify && startType.empty();
    for (int v = 6; v <= 15; ++v) {
        const size_t length = static_cast<size_t>(v / 2 - 2);
        const bool withPawns = (v & 1) != 0;
        std::string missing;
        std::string text(length, 'Q');
        do {
            if (withPawns && !TypeTextHasPawns(text))
                continue;
            const uint64_t key = PosTypeTextToKey(text);
            bool present = false;
            {
                TGlobalRegisterHandle reg(GlobalRegisters().GetRegisterOfKey(key));
                present = static_cast<bool>(reg);
                if (present && !verifying && verify && reg->GetTypeText() == startType)
                    verifying = true;
            }
            if (present) {
                GlobalRegisters().UnloadIdle(key);
                if (verifying && !VerifySurveyedType(text, callbacks))
                    return;
            } else if (!IsPositionTypeWithoutData(text)) {
                missing += (missing.empty() ? "" : "; ") + text;
            }
        } while (NextPositionTypeText(length, text, withPawns));
        if (missing.empty())
            continue;
        const bool last = v == 15;
        const std::string report = FormatMissingTypesList(v / 2, withPawns, missing, last);
        const bool goOn = callbacks.m_fnReport ? callbacks.m_fnReport(report, !last) : true;
        if (last || !goOn)
            return;
    }
}

std::string FormatGlobalRegisterMemoryStatus(uint64_t now)
{
    TGlobalRegisterCollection& collection = GlobalRegisters();
    std::string text = "Current size of global register in memory: " +
                       std::to_string(collection.GetUsedMemory(0) / MEGABYTE) + " MB";
    if (const size_t loading = collection.LoadingCount())
        text += "\nLoading " + std::to_string(loading) + " register(s) pending.";
    std::map<std::string, TRegisterStatus> status;
    collection.CollectRegisterStatus(status);
    if (status.empty())
        return text;
    text += "\n\nDetails:\n";
    std::string unavailable;
    for (const auto& [type, entry] : status) {
        if (entry.m_qwMemory < 0) {
            unavailable += type + " ";
            continue;
        }
        text += type + " " + std::to_string(static_cast<uint64_t>(entry.m_qwMemory) / MEGABYTE) + " MB";
        if (entry.m_nUses != 0)
            text += " AllocCount=" + std::to_string(entry.m_nUses);
        else
            text += " LastAccess " + std::to_string((now - entry.m_qwLastTick + 500) / 1000) + " sec(s). ago";
        text += "\n";
    }
    if (!unavailable.empty())
        text += unavailable + "-" + " unavailable/redundant/not enough memory\n";
    return text;
}

namespace {

// Whether a fixed-piece type can hold a position of more than five pieces besides the kings.
bool MayHoldFixedPieceType(TChessboard& position)
{
    const bool root = position.m_wPliesLeft == position.m_wPliesAtRoot;
    const TChessboard* parent = position.m_pParent;
    const TMove& last = position.m_lastMove;
    const bool captured = parent != nullptr && last.from != last.to && parent->m_board[last.to] != EMPTY;
    const bool promoted = parent != nullptr && last.from != last.to && parent->m_board[last.from] != position.m_board[last.to];
    const bool frozen = (position.m_dwSpecialHeuristics & SH_SINGLEQUEENMATE) != 0 ||
                        ((root || captured || promoted) && (AreBlackPiecesFrozenWithoutWhiteQueen(position, false) ||
                                                            AreBlackPiecesFrozenWithoutWhiteQueen(position, true)));
    if (!frozen)
        return false;
    if (root)
        return true;
    if (position.m_byPieceCount[PC_WHITE_QUEENS] == 0)
        return false;
    if (!captured || position.m_pSearchContext == nullptr)
        return true;
    const TSearchState& state = position.m_pSearchContext->m_state;
    return !state.m_frozenSquares.Contains(last.to) || state.m_capturableFrozenSquares.Contains(last.to);
}

// The stored plies of the position (0xFFFF none), and whether a register holds its type.
uint16_t LookUpForInfo(TChessboard& position, int pieces, bool& found)
{
    found = false;
    if (pieces == 0)
        return PRECALC_UNKNOWN;
    if (pieces <= MAX_POS_TYPE_PIECES) {
        TGlobalRegisterHandle reg(GlobalRegisters().GetGlobalRegister(position));
        found = static_cast<bool>(reg);
        return found && IsFreeOfCastlingAndEnPassant(position) ? reg->IsMateByIndex(position) : PRECALC_UNKNOWN;
    }
    if (!MayHoldFixedPieceType(position))
        return PRECALC_UNKNOWN;
    TSquareList64 fixed{}, capturable{};
    CollectSingleQueenMateFixedSquares(position, fixed, capturable);
    const uint64_t key = GetFixedPieceKey(position, fixed, capturable);
    if (key == 0)
        return PRECALC_UNKNOWN;
    bool missing = false;
    const uint16_t plies = ReadFixedPieceRegister(position, key, GetFixedPieceTypeText(position, fixed, false), missing);
    found = GlobalRegisters().FindLoaded(key) != nullptr;
    return IsFreeOfCastlingAndEnPassant(position) ? plies : PRECALC_UNKNOWN;
}

} // namespace

std::string FormatPrecalcInfoForPosition(TChessboard& position)
{
    int white = 0, black = 0;
    for (uint8_t code : position.m_board) {
        if (code & WHITE)
            ++white;
        else if (code & BLACK)
            ++black;
    }
    uint16_t plies = PRECALC_UNKNOWN;
    bool found = false;
    if (position.m_chBlackKingChecker < 0) {
        try {
            plies = LookUpForInfo(position, white + black - 2, found);
        } catch (const std::exception&) {
            plies = PRECALC_UNKNOWN; // no value
        }
        if (found)
            position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags | SETUP_PRECALC_LOOKUPS);
        else
            position.m_shSetupFlags = static_cast<int16_t>(position.m_shSetupFlags & ~SETUP_PRECALC_LOOKUPS);
    }
    std::string text = std::to_string(white) + "+" + std::to_string(black);
    if (plies != PRECALC_UNKNOWN)
        text += "  DB: " + (plies == 0 ? std::string("Brak mata w tej pozycji") : "#" + std::to_string(plies / 2 + 1));
    return text;
}
