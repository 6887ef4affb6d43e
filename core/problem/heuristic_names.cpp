#include "core/problem/heuristic_names.h"

#include <algorithm>

#include "core/problem/chess_problem.h"
#include "core/rules/chessboard.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"

namespace {

// Names by bit number; null for the unnamed bits.
constexpr const char* HEURISTIC_NAMES[32] = {
    "SH_AREKINGSNEAR",                // 0x1
    "SH_SWEEPINGWHITEROOK",           // 0x2
    "SH_KEEPKINGONTHEEDGE",           // 0x4
    "SH_ONECOLORPLAYPOSSIBLE",        // 0x8
    "SH_ZUGZWANGTRIANGLES",           // 0x10
    "SH_DONTLEAVEMAINDIAGONAL",       // 0x20
    "SH_KEEPKINGWITHINEXTEDGE",       // 0x40
    "SH_DONTLETFIGUREUNBLOCK",        // 0x80
    nullptr,                          // 0x100
    "SH_FINDFORCEDMATE",              // 0x200
    "SH_DONTRECEDEBLACKKING",         // 0x400
    "SH_DONTLETPROMOTEDQUEENMOVE",    // 0x800
    "SH_KEYLINE",                     // 0x1000
    "SH_KEYDIAGONAL",                 // 0x2000
    "SH_SAVEQUEEN/ROOK",              // 0x4000
    "SH_DONTLOSEANYFIGURES",          // 0x8000
    "SH_DONTLETBLACKQUEENCHECKTWICE", // 0x10000
    "SH_USEBLOCKBLACKPAWNSLEVEL",     // 0x20000
    "SH_KEYSQUARE",                   // 0x40000
    "SH_ASSERTBLACKKINGSURROUNDED",   // 0x80000
    "SH_SINGLEQUEENMATE",             // 0x100000
    "SH_3MOVESTOMATE",                // 0x200000
    "SH_KEYWHITEFIGURE",              // 0x400000
    "SH_CAPTUREKNIGHT",               // 0x800000
    "SH_SKIPWORSTWHITEMOVES",         // 0x1000000
    "SH_DONTLETPROMOTEDFIGUREMOVE",   // 0x2000000
    "SH_KEEPKINGNEARCORNER",          // 0x4000000
    "SH_SEASNAKE",                    // 0x8000000
    nullptr,                          // 0x10000000
    nullptr,                          // 0x20000000
    "SH_REDUCTIONTOGLOBREGPOS",       // 0x40000000
    "SH_ZUGZWANG",                    // 0x80000000
};

// Appends an item after "," unless the text is still empty.
void AddItem(std::string& text, const std::string& item)
{
    if (!text.empty())
        text += ',';
    text += item;
}

// The items of the extended-edge options; the edge heuristic leaves out "incl.corner".
void AddExtEdgeItems(std::string& text, const THeuristicOptionValues& v, bool withCorner)
{
    if (v.ExtEdgeRelaxOnCaptures != 0)
        AddItem(text, "C" + std::to_string(v.ExtEdgeRelaxOnCaptures) + (v.bExtEdgeRelaxCountPawns ? "" : "f"));
    if (v.bExtEdgeRelaxOnAdvancedPawn)
        AddItem(text, "A");
    if (v.ExtEdgeRelaxDeferMoves != 0)
        AddItem(text, "D" + std::to_string(v.ExtEdgeRelaxDeferMoves) + ",M" +
                          std::to_string(v.ExtEdgeRelaxDeferMoveCount));
    if (withCorner && v.bEdgeIncludeCorner)
        AddItem(text, "incl.corner");
    if (v.bStrictExtendedEdge)
        AddItem(text, "strict");
}

std::string KeyDiagonalText(int16_t diagonal)
{
    const uint16_t w = static_cast<uint16_t>(diagonal);
    const std::string first = (w & 0xC0) ? std::string() : SquareToText(static_cast<uint8_t>(w & 0x3F), nullptr);
    const std::string second = w > 0x3FFF ? std::string() : SquareToText(static_cast<uint8_t>((w >> 8) & 0x3F), nullptr);
    return first + "-" + second;
}

} // namespace

const char* HeuristicName(uint32_t value)
{
    if (value == 0 || (value & (value - 1)) != 0)
        return "...";
    int bit = 0;
    while ((value >> bit) != 1)
        ++bit;
    return HEURISTIC_NAMES[bit] != nullptr ? HEURISTIC_NAMES[bit] : "...";
}

std::string SquareToText(uint8_t square, const char* fallback)
{
    if (square < 64) {
        std::string text(2, ' ');
        text[0] = static_cast<char>('A' + (square & 7));
        text[1] = static_cast<char>('1' + (square >> 3));
        return text;
    }
    return fallback != nullptr ? std::string(fallback) : std::string();
}

THeuristicOptionValues GatherHeuristicOptionValues(const TChessboard& position)
{
    THeuristicOptionValues v;
    v.SquareColourMode = position.m_byRestrictionMode & 3;
    const uint8_t count = position.m_pSearchContext != nullptr
                              ? position.m_pSearchContext->m_state.m_byTrackedPieceCount
                              : 0;
    v.FigureListCount = std::min<uint8_t>(count, 8);
    std::copy(position.m_byMovedBlackPieces, position.m_byMovedBlackPieces + 8, v.FigureListSquares);
    if (position.m_pSearchContext != nullptr) {
        const TSearchState& state = position.m_pSearchContext->m_state;
        v.bStrictKeepKingOnTheEdge = state.m_bKeepKingOnEdgeStrict;
        v.KeySquare = state.m_byKeySquare;
        v.KeyWhiteFigureSquare = state.m_byKeyFigureSquare;
        v.FFMMode = state.m_byFFMMode;
        v.bAlmostStrictKeepKingOnTheEdge = state.bAlmostStrictKeepKingOnTheEdge;
        v.bEdgeIncludeCorner = state.bEdgeIncludeCorner;
        v.bStrictExtendedEdge = state.bStrictExtendedEdge;
        v.bFigureListEff = state.bFigureListEff;
        v.bFFMInitialEdgePass = state.bFFMInitialEdgePass;
        v.bRunFFMCycleTwice = state.bRunFFMCycleTwice;
        v.bStrictAssertBlackKingSurrounded = state.bSurroundedStrict;
    }
    if (position.m_pProblem != nullptr) {
        v.KeyLine = position.m_pProblem->m_nKeyLine;
        v.KeyDiagonal = position.m_pProblem->m_shKeyDiagonal;
    }
    // Not yet complete: the other option fields of the search context (edge relaxation, main diagonal,
    // promoted-piece strictness, pawn mode, corner limit, sea snake) come with the
    // heuristics that set them; until then they read as off.
    return v;
}

std::string HeuristicOptionText(uint32_t bit, const THeuristicOptionValues* values)
{
    if (values == nullptr)
        return std::string();
    const THeuristicOptionValues& v = *values;
    std::string text;
    switch (bit) {
    case SH_KEEPKINGONTHEEDGE:
        if (v.bStrictKeepKingOnTheEdge)
            text = v.bAlmostStrictKeepKingOnTheEdge ? "ALMOST_STRICT" : "STRICT";
        if (v.bEdgeIncludeCorner)
            AddItem(text, "incl.corner");
        if ((v.bExtEdgeRelaxOnAdvancedPawn || v.ExtEdgeRelaxOnCaptures != 0 || v.ExtEdgeRelaxDeferMoves != 0) &&
            !v.bExtEdgeRelaxExtEdgeOnly)
            AddExtEdgeItems(text, v, false);
        break;
    case SH_KEEPKINGWITHINEXTEDGE:
        AddExtEdgeItems(text, v, true);
        break;
    case SH_ONECOLORPLAYPOSSIBLE:
        switch (v.SquareColourMode) {
        case 1: text = "WhiteSquaresOnly"; break;
        case 2: text = "BlackSquaresOnly"; break;
        case 3: text = "SeparatedBlackBishop"; break;
        default: break;
        }
        break;
    case SH_DONTLEAVEMAINDIAGONAL:
        if (v.MainDiagonalSquare != 255)
            text = SquareToText(v.MainDiagonalSquare, nullptr);
        break;
    case SH_DONTLETFIGUREUNBLOCK:
        if (v.bFigureListEff)
            text = "EFF";
        for (int i = 0; i < std::min<int>(v.FigureListCount, 8); ++i) {
            if (i > 0 || v.bFigureListEff)
                text += ',';
            text += SquareToText(v.FigureListSquares[i], nullptr);
        }
        break;
    case SH_FINDFORCEDMATE: {
        static constexpr const char* CLASSES[] = {"CheckOnly", "#1", "#1+", "#2", "#2+", "#3", "#4", "#5"};
        if (v.FFMMode >= 2 && v.FFMMode <= 9)
            text = CLASSES[v.FFMMode - 2];
        if (v.bFFMInitialEdgePass)
            text += "-Preliminary";
        if (v.bRunFFMCycleTwice)
            text += "-Custom";
        break;
    }
    case SH_DONTLETPROMOTEDQUEENMOVE:
    case SH_DONTLETPROMOTEDFIGUREMOVE:
        if (v.bStrictPromotedPieceRule)
            text = "strict";
        break;
    case SH_KEYLINE:
        text = std::string(1, static_cast<char>('A' + v.KeyLine));
        break;
    case SH_KEYDIAGONAL:
        text = KeyDiagonalText(v.KeyDiagonal);
        break;
    case SH_DONTLOSEANYFIGURES:
        if (v.DontLoseFiguresPawnMode == 1)
            text = "incl.pawns";
        else if (v.DontLoseFiguresPawnMode >= 2)
            text = "incl.pawnsBeforePromo";
        break;
    case SH_KEYSQUARE:
        text = SquareToText(v.KeySquare, nullptr);
        break;
    case SH_KEYWHITEFIGURE:
        text = SquareToText(v.KeyWhiteFigureSquare, nullptr);
        break;
    case SH_ASSERTBLACKKINGSURROUNDED:
        if (v.bStrictAssertBlackKingSurrounded)
            text = "strict";
        break;
    case SH_KEEPKINGNEARCORNER: {
        const int k = v.KeepKingNearCornerLimit;
        text = k <= 0 ? std::to_string(-k) + "M" : std::to_string(k) + "S";
        break;
    }
    case SH_SEASNAKE:
        text = SquareToText(v.SeaSnakeSquares[0], nullptr) + "," + SquareToText(v.SeaSnakeSquares[1], nullptr);
        if (v.SeaSnakeAnalysisKind >= 1)
            text += "," + std::to_string(v.SeaSnakeAnalysisKind);
        break;
    default:
        break;
    }
    return text;
}

std::string HeuristicOptionText(uint32_t bit, const TChessboard* position)
{
    if (position == nullptr)
        return std::string();
    const THeuristicOptionValues values = GatherHeuristicOptionValues(*position);
    return HeuristicOptionText(bit, &values);
}

std::string HeuristicsToText(uint32_t mask, const THeuristicOptionValues& values, uint8_t solveKind, bool safeMode,
                             bool canApplyFigureListDynamically)
{
    std::string text;
    for (int i = 0; i < 32; ++i) {
        const uint32_t bit = 1u << i;
        if ((mask & bit) == 0)
            continue;
        std::string item = HeuristicName(bit);
        const std::string option = HeuristicOptionText(bit, &values);
        if (!option.empty())
            item += "(" + option + ")";
        if (item == "SH_KEEPKINGONTHEEDGE(strict)" || item == "SH_KEEPKINGONTHEEDGE(STRICT)")
            item = "SH_DONTLETKINGMOVE";
        else if (item == "SH_KEEPKINGONTHEEDGE(ALMOST_STRICT)")
            item = "SH_DONTLETKINGMOVE(excptns)";
        if (!text.empty())
            text += ", ";
        text += item;
    }
    if (solveKind < 2 && !safeMode) {
        if (!text.empty())
            text += ", ";
        text += " QuickMode";
    }
    if (!canApplyFigureListDynamically)
        text += " (CannotApplyDLFUDynamically)";
    return text;
}

std::string HeuristicsToText(const TChessboard& position)
{
    const bool safeMode = position.m_pProblem != nullptr && position.m_pProblem->m_bSafeMode != 0;
    const bool dynamic =
        position.m_pSearchContext == nullptr || position.m_pSearchContext->m_state.bApplyDLFUDynamically != 0;
    return HeuristicsToText(position.m_dwSpecialHeuristics, GatherHeuristicOptionValues(position),
                            position.m_bySolveKind, safeMode, dynamic);
}
