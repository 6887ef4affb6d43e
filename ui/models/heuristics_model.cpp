#include "ui/models/heuristics_model.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/problem/heuristic_names.h"
#include "core/rules/chessboard.h"
#include "core/rules/move_text.h"
#include "core/rules/search_context.h"
#include "core/rules/special_heuristics.h"
#include "core/predicates/position_predicates.h"
#include "core/texts/play_move_texts.h"
#include "core/texts/text_utils.h"
#include "heuristics/relaxation.h"
#include "heuristics/start_position_check.h"
#include "search/quicker_mate.h"

namespace {

constexpr uint32_t SH_3MOVESTOMATE_BIT = 0x200000;

using K = TControlKind;
const THeuristicsControl CONTROLS[] = {
    {222, K::Static, L"", 0},
    {0, K::Label, L"Don't let bl.king", 1}, {1010, K::Check, L"Don't let bl.king move (unless immed.mate)", 1},
    {1015, K::Check, L"allow exc", 1}, {1020, K::Check, L"Don't let bl.king out of the edge", 2},
    {1025, K::Check, L"incl.b2/b7/g2/g7", 2}, {1030, K::Check, L"out of ext.edge", 3},
    {1031, K::Check, L"move unless on the edge", 3},
    {1041, K::Check, L"Keep king near corner, max.", 4}, {1042, K::Edit, L"", 4}, {1043, K::Radio, L"squares", 4},
    {1044, K::Radio, L"moves away", 4},
    {1040, K::Check, L"Assert black king surrounded", 5}, {1046, K::Check, L"strict (max 2 free sqrs)", 5},
    {0, K::Label, L"Dynamically relax edge/ext.edge heuristics", 6}, {1407, K::Check, L"on advanced pawn", 6},
    {0, K::Label, L"on figure(s) captured", 7}, {1420, K::Edit, L"", 7}, {0, K::Label, L"(0 = off)", 7},
    {1416, K::Check, L"also pawn(s)", 7}, {0, K::Label, L"defer check", 8}, {1440, K::Edit, L"", 8},
    {0, K::Label, L"moves", 8}, {1445, K::Check, L"applicable for ext.edge version ONLY", 9},
    {1450, K::Check, L"skip defer check if balance change impossible", 9},
    {1452, K::Check, L"let program automatically dyn.relax heuristics", 10},
    {1211, K::Check, L"Sweeping white rook", 11}, {1060, K::Check, L"Don't recede black king", 11},
    {1050, K::Check, L"Are kings near?", 11}, {1070, K::Check, L"Save queen/rook", 12},
    {1080, K::Check, L"Don't lose any figures", 12}, {1082, K::Check, L"including pawns", 12},
    {1084, K::Check, L"including promotable pawns", 12},
    {1090, K::Check, L"Don't leave main diagonal (wh.bishop)", 13},
    {0, K::Label, L"Black piece not let leave main diagonal: ", 13}, {1091, K::Edit, L"", 13},
    {1100, K::Check, L"Don't let promoted", 14}, {1102, K::Radio, L"queen", 14},
    {1104, K::Radio, L"any figure move", 14}, {1106, K::Check, L"strict (less exceptions)", 14},
    {1110, K::Check, L"Don't let black queen check twice", 15},
    {1120, K::Check, L"Don't let unblock figure", 16}, {1131, K::Edit, L"", 16}, {1132, K::Edit, L"", 16},
    {1133, K::Edit, L"", 16}, {1134, K::Edit, L"", 16}, {1135, K::Edit, L"", 16}, {1136, K::Edit, L"", 16},
    {1137, K::Edit, L"", 16}, {1138, K::Edit, L"", 16},
    {1139, K::Check, L"let program apply this heuristics dynamically", 17},
    {1178, K::Check, L"Try reduce pos.to global reg. (endgame tablebase)", 18},
    {1180, K::Check, L"Check position on 3 moves to mate", 18},
    {1170, K::Check, L"Single queen mate", 19}, {1172, K::Static, L"", 19},
    {1174, K::Check, L"Skip worst wh.moves", 19}, {1210, K::Check, L"One color play possible", 20},
    {1190, K::Check, L"Key white figure", 20}, {1200, K::Edit, L"", 20},
    {1300, K::Check, L"Key line (vertical)", 21}, {1310, K::Edit, L"", 21},
    {1320, K::Check, L"Key diagonal", 21}, {1330, K::Edit, L"", 21}, {1340, K::Edit, L"", 21},
    {1360, K::Check, L"Sea snake", 22}, {0, K::Label, L"approach", 22}, {1362, K::Edit, L"", 22},
    {0, K::Label, L"turn back", 22}, {1366, K::Edit, L"", 22}, {0, K::Label, L"pendulum", 22},
    {1375, K::Edit, L"", 22}, {0, K::Label, L"-", 22}, {1376, K::Edit, L"", 22},
    {0, K::Label, L"only after", 23}, {1377, K::Edit, L"", 23},
    {1350, K::Check, L"Capture black knight", 24}, {1370, K::Check, L"Zugzwang position to return to", 24},
    {0, K::Label, L"after", 24}, {1371, K::Edit, L"", 24},
    {1600, K::Check, L"First run FindForcedMate", 25}, {1601, K::Radio, L"check+excps", 26},
    {1602, K::Radio, L"threat #1", 26}, {1603, K::Radio, L"#1+", 26}, {1604, K::Radio, L"#2", 26},
    {1605, K::Radio, L"#2+", 26}, {1611, K::Radio, L"#3", 26}, {1612, K::Radio, L"#4", 26},
    {1614, K::Radio, L"#5", 26},
    {1606, K::Check, L"add captures of fig.in bl.king neighborh.in FFM #2/#2+...", 27},
    {0, K::Label, L"Let relax FFM", 27}, {1631, K::Edit, L"", 27}, {0, K::Label, L"time(s) and", 27},
    {1615, K::Check, L"run the whole FFM cycle twice (first with all other heuristics on)", 28},
    {0, K::Label, L"FFM with other heuristics:", 29}, {1620, K::Radio, L"Yes", 29}, {1621, K::Radio, L"No", 29},
    {1622, K::Radio, L"Partially", 29}, {1623, K::Radio, L"Partially + initial pass with edge heur.", 29},
    {1608, K::Check, L"Let relax heuristics", 30}, {1609, K::Check, L"Enable heur.fallback", 30},
    {1610, K::Check, L"Let program run pass 2 (without heuristics)", 30},
    {0, K::Label, L"Depth for quicker mate\n(empty for default)", 31}, {1626, K::Edit, L"", 31},
};

struct THelpText {
    int m_nControl;
    const wchar_t* m_text;
};
const THelpText HELP_TEXTS[] = {
    {1010, L"In a pass with this heuristics on checkmate is considered doubtful after any move by black king (when there is no immediate mate after such move)"}, // 145
    {1015, L"When this option is on, black king is supposed to be forced to move back immediately after any its move (there is an exception for moves by ultimately blocked black pawns); otherwise checkmate is considered doubtful.\nExamples of such problems can be found in file sample_problems.cp, e.g. 9233, 2578, 10773"}, // 306
    {1020, L"When this option is on, black king is supposed to stay on the edge line of the chessboard); otherwise checkmate is considered doubtful (unless immediate mate)"}, // 158
    {1030, L"When this option is on, black king is supposed to stay on the edge line of the chessboard or its adjacent line); otherwise checkmate is considered doubtful (unless immediate mate)"}, // 179
    {1031, L"When this option is on, black king is supposed to stay on the line adjacent to the chessboard edge line or move to the chessboard edge line only; otherwise checkmate is considered doubtful (unless immediate mate)"}, // 212
    {1041, L"When this option is on, black king is supposed to stay near the corner of the chessboard; otherwise checkmate is considered doubtful (unless immediate mate).\n\nThis heuristics requires additionally:\n1) to enter the maximum allowed distance\n2) mark the radio button to specify, if distance is in squares (e.g. c2 is 3 is squares from the corner) or moves (c2 is 2 moves by King from the corner)"}, // 392
    {1040, L"In a pass with this heuristics on checkmate is considered doubtful when there are more than three unattacked squares around black king (there is quite a large set of quite precisely tailored exceptions)"}, // 202
    {1211, L"This heuristics is for zugzwang position type in which white rook operates (usually) on line 1 and it forces black pawns to advance and be captured (see e.g. problems 579 and 417 in file sample_problems.cp)"}, // 206
    {1050, L"This heuristics assumes that white king has to be adjacent to black king in the final mating position. Thus, mate is considered doubtful as soon as this is impossible (white king is too far from black king to approach it on time). This heuristics is usually suitable for miniatures only, like positions 26, 28, 114 in file sample_problems.cp"}, // 341
    {1060, L"This heuristics assumes that white king should not step back from black king. Otherwise mate is considered doubtful. This heuristics is usually suitable for miniatures only, like position 1700 in file sample_problems.cp"}, // 219
    {1070, L"With this heuristics on checkmate is considered doubtful as soon as the last white major piece is captured. There is a set of exceptions, for example an incoming promotion like in position 454 in file sample_problems.cp"}, // 219
    {1080, L"When this heuristics is on, checkmate is considered doubtful as soon as any of white figures is captured (there is a set of exceptions, like immediate mate etc.)\nOptionally, also capture of white pawns or white pawns that are near promotion triggers mate doubtful.\nThis heuristics makes a big difference for example when solving problem 208 from file sample_problems.cp"}, // 369
    {1090, L"White bishop that occupies main diagonal cannot leave it - otherwise checkmate is considered doubtful. This heuristic is useful only in very specific positions like 28 and 4656 from file sample_problems.cp. Another use was for problem 133 - and this composition proved to be cooked"}, // 281
    {1100, L"When this heuristics is on, checkmate is considered doubtful as soon as a black promoted figure/queen can move (without en prise, immediate mate etc.)"}, // 150
    {1110, L"When this heuristics is on, checkmate is considered doubtful as soon as a black queen checks white king for the second time (without en prise, immediate mate etc.)"}, // 163
    {1120, L"When this heuristics is on, black figure or a set of them is not supposed to move from its initial position more than 1 field (without en prise, immediate mate etc.)\n\nIt is worth to distinguish two logically different cases:\na) a figure that is really blocked and we don't want to let it go free, see e.g. position 138, 206, 207, 212, 294 in file sample_problems.cp\nb) a figure that is not blocked but it is not supposed to be let move, see e.g. position 296 from file sample_problems.cp\nSometimes there is a mix of such figures, like in case of positon 269"}, // 557
    {1139, L"This option lets set SH_DONTLETFIGUREUNBLOCK dynamically, that is during analysis. Sometimes the initial position is not the most suitable for setting this heurisitics (or at least for some of the black pieces).\nThis is option is on by default. When this option is off, analysis is slightly simplified (but is not necesserily the most efficient one), so that the program stability may be increased.\n\nAn example of a composition that can be solved efficiently after this heuristics is applied dynamically is position 193 from file sample_problems.cp: after first 5 moves, when black king occupies b2, all the major black pieces can be considered blocked.\nAlso in case of problem 369, this heuristics is applied after first 3 moves: when black king occupies b7 and blocks its figures."}, // 782
    {1178, L"This heuristics involves analysis of a simplified/reduced position - without some white pieces. Checkmate is assumed doubtful, if even without these pieces mate is impossible (using lookup to Nalimov endgame tablebases). This heuristics is useful only for miniatures without stalemate motive and only if endgame tablebases are available/downloaded (in a default installation package only 3-piece endgames are included: KkQ, KkR etc.)"}, // 433
    {1180, L"This heuristics works only on all subpositions with final #3 and checks if checkmate #3 looks possible. This heuristics can be selective (enhance speed) only for specific type of positions but usually should make no harm, so it is set on by default for majority of problems."}, // 274
    {1170, L"This heuristics is for a specific position type in which all pieces - except for white queen and black king - are engaged in defending roles and, thus, are immovable. Checkmate can be made at a specific field(s) that may be called cul-de-sacs in a virtual chessboard (carved by immovable pieces).\n\nExamples of such compositions can be found in file sample_problems.cp: position 378, 486, 491, 581, 294, 453, 1116, 1147, 1157 etc.\n\nIt is worth noting that this position type is suitable for custom precalculated endgame tablebases (some of them are included in the installation package). The process of generation of this data can be a little tricky in positions with movable black pawns (in such case data file with this pawn on the final/blocked position must be generated first)"}, // 780
    {1174, L"This is an experimental heuristics (actually never set/detected automatically by the engine). Its purpose is to skip analysis of white moves that are considered the worst ones in order to speed up analysis."}, // 206
    {1210, L"This is a 'legacy' heuristics dedicated to specific positions with opposite-colored bishops: it allows to simplify analysis by assuming that: 1) white pieces move only on the squares that are unreachable for black bishops 2) moves by black bishop are skipped (thus, black 'no move' is allowed).\n\nOne of the modes of this heuristics is still useful when solving p.656 from file sample_problems.cp"}, // 395
    {1190, L"This heuristics is useful when there is a safely located white figure that pins an important black figure (and black king is immovable, so the position is stable as far as the pinning is concerned). The main advantage of this heuristics is that moves by the key white figure (and non-safe captures of the pinned figure in particular) are usually not considered/not analyzed when this heuristics is on.\n\nThere are quite many positions that qualify to this heuristics. You can find them in file sample_problems.cp: for example position 655, 1895, 2976, 3072, 3117 or 3414 (you can also use search by heuristics, although it is slightly time-consuming)"}, // 649
    {1300, L"This is a 'legacy'/obsolete heuristics, not used currently. For example it helped to find out that in composition 133 from file sample_problems.cp #17 mate is refuted with 2...Rh5! "}, // 181
    {1370, L"This heuristics is for detection a specific type of zugwang positions. In particular it is very useful in case of a composion like problem 344 from file sample_problems.cp "}, // 172
    {1350, L"This heuristics should be set in positions when the prerequisite for checkmate is capturing a black knight.\nCurrently it can be considered a legacy/obsolete heuristics.\nOriginally it was designed to let improve solving for example the following compositions from sample_problems.cp: 590, 1894"}, // 292
    {1600, L"This heuristics lets considerably speed up analysis by reducing number of moves by white: only moves that check and/or cause a mate threat are considered. There is a set of predefined/built-in exceptions. This heuristics is very useful for a very broad range of chess moremovers."}, // 279
    {1622, L"This is a 'pragmatic' approach that proved to be useful (default setting in case of majority of compositions that qualify to FindForcedMate heuristics). 'Partially with other heuristics' means that these additional heuristics will be considered only near the end of the analysis (when making first moves of the analysis, only FindForcedMate heuristics will be applied)"}, // 368
    {1623, L"This options lets use a pragmatic mixture of FindForcedMate passes: first FFM run with a selected set of heuristics is performed, then it is relaxed into a standard run 'partially with other heuristics' (see tooltip for this option for details)"}, // 244
    {1631, L"Use this field to instruct the engine how many FindForcedMate runs are needed. For example if #1 is selected and this field specifies to perform 2 relaxations, also passes FFM#1+ and FFM#2 will be run. After last FFM run, this heuristics will be taken off."}, // 256
    {1608, L"Heuristics dialog window displays set of heuristics used in Pass 1. However these set of heuristics may prove to be too restrictive/selective and some solution(s) may be missed in this run. This is why, when this option is on (recommended), program tries to relax set of heuristics as soon as this pass is complete. Subsequent passes with heuristics are called 1, 1b, 1c, 1d etc. There is a small button 'Show' just on the right of this check box: you can use it in order to display the whole path of heuristics relaxation. Heuristics relaxation is currently a fully automated process and there is no possibility to change its order."}, // 633
    {1610, L"While passes with heuristics are numbered 1, 1b, 1c and so on, pass 2 is a pass without heuristics (so it is expected to run very slow, but it will find all the solutions that might be missed in runs with heuristics)\n\nNote that there is an important exception: there is also an implicit heuristics called 'Quick mode' (set in Options dialog) and if quick mode is on, this implicit heuristics is used also in Pass 2.\nThus, in order to perform a run that is really without any heuristics, Safe mode should be used (Quick mode should be off)."}, // 539
    {1609, L"This option enables dynamic heuristics fallback. Heuristics fallback is an operation opposite to heuristics relaxation: after a few/several moves the position type may change so significantly that it may be reasonable to use stricter heuristics in the remaining variant in order to obtain solution in an efficient way (fast).\n\nAn example is position 4472 from file sample_problems.cp: after first five moves position type changes: white king occupies a good position blocking black pawn near promotion, while black king is forced to edge of the chessboard. Now more strict heuristics not to let black king move can be applied (any move by black king without immediate mate will now mean 'mate doubtful')"}, // 703
    {1255, L"Sort indications sometimes help to speed up solving. They let improve sorting moves by white only. For example in regression tests the following problems use sort indications (see file sample_problems.cp):\n1920: 1.Kd4-e5; 2.Nf6-g8; 3.Ng8-h6; 4.Nh6-f5; 5.Nf5-e3; 6.Ne3:f1\n3402: 5.Bc5-b4\n7374: 1.Bh4-f2\n\nNote that there is a simpler alternative to use the option 'Use main variant as sort indications' that may be particularly powerful with 'Also other variants'. If this option on, all variants saved by user are treated as sort indications."}, // 540
    {1407, L"Dynamic heuristics relaxation is a relaxation during the analysis (removal or using a less strict one) after some event in the position occurs.\n\nIn this case the dynamic heuristics relaxation (removal of having to keep the black king near the border of the chessboard) can take place as soon as white have an advanced pawn near promotion.\n\nThere is also another option to dynamically relax heuristics as soon as some black figures are captured (a number of black figures has to be specified).\n\nThere is also a possibility to defer check - which means that when the heuristics is violated (e.g. black king is able to leave the border of the chessboard), it is not immediately triggered (checkmate isn't immediately considered doubtful) but the evaluation is postponed in order to make sure if white are able to meet the target (have promotable black pawn or capture black figure(s)) that would let dynamically relax heuristics (let avoid considering checkmate doubtful). Example of such composition is problem 475 from file sample_problems.cp. In this position white queen sometimes lets black king move to c2 (while black rook on c1), but in such case there is Qe2+ and black king has to return or black rook is lost (because after Kc3 there is Qb2+)"}, // 1250
    {1452, L"Dynamic heuristics relaxation is a relaxation during the analysis (removal or using a less strict one) after some event in the position occurs.\n\nThe engine should also by able to perform such dynamic relaxation automatically in specific positions it finds suitable, so this option should be on. It can be off only if, for some reason, in need to increase stability."}, // 365
    {1445, L"If this checkbox is selected, then the dynamic relaxation will apply only to 'Don't black king out of ext.edge' (and will NOT apply to 'Don't let king out of the edge' version of heuristics)"}, // 190
    {1626, L"In every position that engine analyzes, first it runs search for a short mate. Leave this field blank for default depth (usually #7, rarely engine selects #6 or #8), which is recommended. Occasionally (in very specific positions) it may turn out that another value of this parameter speeds up solving."}, // 301
    {1360, L"This heuristics is for a specific dual zugzwang position type (both white and black are in zugzwang) in which black have a \"pendulum\" piece (a piece that has only two available squares). Usually white king has to walk in order to perform a tempo-loss manoeuvre on a triangle consisting of three adjacent available squares.\n\nThis is a relatively complex heuristics; for example white king's turn-back squares may dynamically change dependent on position of black pawns.\nAs a result of this complexity, this heuristics will probably not work as expected, if set manually (only if detected by the engine, all the internal structures are sure to be filled properly to make it work)\n\nExamples of such positions can be found in file sample_problems.cp: positions 371, 1737, 1995, 1996/9, 2524, 2563, 2564, 2565, 2728, 2783, 2893, 2894, 2895, 2905, 2933, 2941, 2943, 3066, 3117, 3735, 3749, 3750, 3752, 4175, 4895, 4896 etc. Search by tag 'wąż morski' (Polish for 'sea snake') may be used (or even search by heuristics, although the latter is more time-consuming)."}, // 1057
};

std::wstring Tr(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    return SelectLanguageText(polish, english, ukrainian);
}

std::wstring SquareText(uint8_t square)
{
    if (square >= 64)
        return std::wstring();
    return std::wstring{static_cast<wchar_t>(L'A' + square % 8), static_cast<wchar_t>(L'1' + square / 8)};
}

bool IsBlackPiece(uint8_t code) { return code != EMPTY && (code & BLACK) != 0; }
uint8_t KindOf(uint8_t code) { return code & ~(WHITE | BLACK); }

// Everything the dialog writes, taken from the position and written back only after a successful check.
struct THeuristicsState {
    uint32_t m_dwMask = 0;
    TSearchStateFields m_fields;
    uint8_t m_byMovedBlackPieces[8];
    int16_t m_shLFQMDepth = -1;
    int8_t m_chKeyLine = -1;
    int16_t m_shKeyDiagonal = -1;
    bool m_bKingMarch = false;
    std::optional<TReplyMap> m_replyMap; // set when the zugzwang moves were typed anew
    uint8_t m_bySeaSnakeSquares[4] = {255, 255, 255, 255}; // approach, turn back, pendulum 1, pendulum 2
    uint8_t m_bSeaSnakeAllowed = 1;
    uint8_t m_bSeaSnakeWithoutMoves = 0;
    std::vector<TMove> m_seaSnakeMoves;

    explicit THeuristicsState(const TChessboard& position)
    {
        m_dwMask = position.m_dwSpecialHeuristics;
        if (position.m_pSearchContext != nullptr)
            m_fields = position.m_pSearchContext->m_state;
        std::copy(std::begin(position.m_byMovedBlackPieces), std::end(position.m_byMovedBlackPieces),
                  m_byMovedBlackPieces);
        if (const TChessProblem* problem = position.m_pProblem) {
            m_shLFQMDepth = problem->m_shLFQMDepth;
            m_chKeyLine = problem->m_nKeyLine;
            m_shKeyDiagonal = problem->m_shKeyDiagonal;
            m_bySeaSnakeSquares[0] = problem->SeaSnakeApproach;
            m_bySeaSnakeSquares[1] = problem->SeaSnakeTurnBack;
            m_bySeaSnakeSquares[2] = problem->SeaSnakePendulum1;
            m_bySeaSnakeSquares[3] = problem->SeaSnakePendulum2;
            m_bSeaSnakeAllowed = problem->bSeaSnakeAllowed;
            m_bSeaSnakeWithoutMoves = problem->bSeaSnakeWithoutMoves;
            m_seaSnakeMoves = problem->m_SeaSnakeMoves;
        }
    }
    void Commit(TChessboard& position) const
    {
        position.m_dwSpecialHeuristics = m_dwMask;
        if (position.m_pSearchContext != nullptr)
            static_cast<TSearchStateFields&>(position.m_pSearchContext->m_state) = m_fields;
        std::copy(std::begin(m_byMovedBlackPieces), std::end(m_byMovedBlackPieces), position.m_byMovedBlackPieces);
        if (TChessProblem* problem = position.m_pProblem) {
            problem->m_shLFQMDepth = m_shLFQMDepth;
            problem->m_nKeyLine = m_chKeyLine;
            problem->m_shKeyDiagonal = m_shKeyDiagonal;
            if (m_replyMap && problem->m_pReplyMap != nullptr)
                *problem->m_pReplyMap = *m_replyMap;
            problem->SeaSnakeApproach = m_bySeaSnakeSquares[0];
            problem->SeaSnakeTurnBack = m_bySeaSnakeSquares[1];
            problem->SeaSnakePendulum1 = m_bySeaSnakeSquares[2];
            problem->SeaSnakePendulum2 = m_bySeaSnakeSquares[3];
            problem->bSeaSnakeAllowed = m_bSeaSnakeAllowed;
            problem->bSeaSnakeWithoutMoves = m_bSeaSnakeWithoutMoves;
            problem->m_SeaSnakeMoves = m_seaSnakeMoves;
        }
        if (m_bKingMarch)
            position.m_wStateFlags |= SF_KING_MARCH;
        position.m_dwHeurParams = position.ComputeHeurParams();
        if (position.m_dwSpecialHeuristics == 0)
            position.m_bySolveKind = 2;
    }
    void SetBit(uint32_t bit, bool on) { m_dwMask = on ? (m_dwMask | bit) : (m_dwMask & ~bit); }
};

// The mask bits whose control simply follows one check box.
struct TBitControl {
    int m_nControl;
    uint32_t m_dwBit;
};
constexpr TBitControl PLAIN_BITS[] = {
    {1041, SH_KEEPKINGNEARCORNER}, {1050, SH_AREKINGSNEAR},     {1060, SH_DONTRECEDEBLACKKING},
    {1070, SH_SAVEQUEENROOK},      {1090, SH_DONTLEAVEMAINDIAGONAL}, {1110, SH_DONTLETBLACKQUEENCHECKTWICE},
    {1170, SH_SINGLEQUEENMATE},    {1178, SH_REDUCTIONTOGLOBREGPOS}, {1180, SH_3MOVESTOMATE_BIT},
    {1210, SH_ONECOLORPLAYPOSSIBLE}, {1211, SH_SWEEPINGWHITEROOK}, {1174, SH_SKIPWORSTWHITEMOVES},
    {1300, SH_KEYLINE},            {1320, SH_KEYDIAGONAL},      {1350, SH_CAPTUREKNIGHT},
    {1370, SH_ZUGZWANG},           {1600, SH_FINDFORCEDMATE},   {1120, SH_DONTLETFIGUREUNBLOCK},
    {1190, SH_KEYWHITEFIGURE},     {1360, SH_SEASNAKE},
};

// The sea-snake square fields: approach, turn back, pendulum 1, pendulum 2.
constexpr int SEA_SNAKE_SQUARE_FIELDS[4] = {1362, 1366, 1375, 1376};

// FFM class buttons in the order in which they are read, and their classes.
constexpr std::pair<int, uint8_t> FFM_CLASSES[] = {{1602, 3}, {1604, 5}, {1603, 4}, {1605, 6},
                                                   {1611, 7}, {1612, 8}, {1614, 9}};

std::string ReplyMapText(const TChessboard& position)
{
    std::string text;
    const TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr || problem->m_pReplyMap == nullptr)
        return text;
    for (const auto& entry : *problem->m_pReplyMap) {
        if (!text.empty())
            text += ' ';
        text += MoveTextFrom(position, entry.first);
    }
    return text;
}

// The sea snake's move map as the field shows it: the moves in map order, joined by single blanks.
std::string SeaSnakeMovesText(const TChessboard& position)
{
    std::string text;
    if (const TChessProblem* problem = position.m_pProblem) {
        for (const TMove& move : problem->m_SeaSnakeMoves) {
            if (!text.empty())
                text += ' ';
            text += MoveTextFrom(position, move);
        }
    }
    return text;
}

// Reads a blank-separated move list against the position; false (message added) at the first text that is no
// legal move of the position.
bool ReadMoveList(const std::string& text, TChessboard& position, std::vector<TMove>& moves)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        const size_t end = std::min(text.find(' ', start), text.size());
        TMove move{};
        try {
            ParseCheckedMove(position, move, text.substr(start, end - start));
        } catch (const ChessException&) {
            return false;
        } catch (const std::string&) {
            return false;
        }
        moves.push_back(move);
        at = end;
    }
    return true;
}

// The pinned piece of the key white figure: from the figure towards the Black king and on past it to the edge,
// the first Black rook (on a diagonal) or bishop (on a line), or a Black knight. 255 when there is none.
uint8_t FindPinnedPiece(const TChessboard& position, uint8_t figure)
{
    const int df = position.m_byBlackKingFile - figure % 8;
    const int dr = position.m_byBlackKingRank - figure / 8;
    if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr))
        return 255;
    const int stepFile = (df > 0) - (df < 0);
    const int stepRank = (dr > 0) - (dr < 0);
    const uint8_t wanted = (df != 0 && dr != 0) ? KIND_ROOK : KIND_BISHOP;
    for (int file = figure % 8 + stepFile, rank = figure / 8 + stepRank; file >= 0 && file < 8 && rank >= 0 && rank < 8;
         file += stepFile, rank += stepRank) {
        const uint8_t code = position.m_board[file + 8 * rank];
        if (IsBlackPiece(code) && (KindOf(code) == wanted || KindOf(code) == KIND_KNIGHT))
            return static_cast<uint8_t>(file + 8 * rank);
    }
    return 255;
}

// The Black pawns of a position after White's zugzwang move that can still move without allowing a quicker
// mate: the position's mask becomes SH_ASSERTBLACKKINGSURROUNDED (a king with at most one flight square
// against two or more White officers) or nothing; each pawn's moves are played in the next slot, and the pawn is
// listed at its first move that is decisive for Black or after which no mate within 11 plies is found.
void ListMobileBlackPawns(TChessboard& position, TReplyList& list)
{
    position.m_dwSpecialHeuristics = 0;
    const uint8_t king = position.BlackKingSquare();
    const uint8_t kingCode = position.m_board[king];
    position.m_board[king] = EMPTY;
    const uint8_t flights = CountBlackKingFlightSquares(position);
    position.m_board[king] = kingCode;
    const int officers = position.m_byPieceCount[PC_WHITE_QUEENS] + position.m_byPieceCount[PC_WHITE_ROOKS] +
                         position.m_byPieceCount[PC_WHITE_BISHOPS] + position.m_byPieceCount[PC_WHITE_KNIGHTS];
    if (flights <= 1 && officers >= 2)
        position.m_dwSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
    position.m_dwHeurParams = position.ComputeHeurParams();
    list.m_byCount = 0;
    for (uint8_t square = 0; square < 64 && list.m_byCount < std::size(list.m_bySquares); ++square) {
        const uint8_t code = position.m_board[square];
        if (!IsBlackPiece(code) || KindOf(code) != KIND_PAWN)
            continue;
        TMove moves[32];
        const uint8_t count = position.GenerateBlackPieceMoves(square, moves);
        for (uint8_t i = 0; i < count; ++i) {
            TChessboard* child = ChildSlot(position);
            *child = position;
            child->m_pParent = &position;
            TMove move = moves[i];
            const uint8_t made = child->MakeBlackMove(&move, false);
            if (made == 0)
                continue;
            if (made == 255 || !LookForQuickerMateUpTo11(*child)) {
                list.m_bySquares[list.m_byCount++] = square;
                break;
            }
        }
    }
}

// The reply map of the typed zugzwang moves: for each, the position after it and its mobile Black pawns.
// False when a move cannot be made in the position.
bool BuildReplyMap(TChessboard& position, const std::vector<TMove>& moves, TReplyMap& map)
{
    map.clear();
    if (moves.empty())
        return true;
    if (position.m_pSearchContext == nullptr)
        return false;
    for (const TMove& typed : moves) {
        TChessboard* slot = ChildSlot(position);
        *slot = position;
        slot->m_pParent = &position;
        TMove move = typed;
        if (slot->MakeWhiteMoveChecked(&move) == 0)
            return false;
        TReplyMapEntry entry{*slot, TReplyList{}};
        entry.m_record.m_keyMove = typed;
        ListMobileBlackPawns(*slot, entry.m_record);
        map[typed] = entry;
    }
    return true;
}

bool OnLongDiagonal(uint8_t square)
{
    constexpr uint8_t FILES[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    return (FILES[square / 8] >> (square % 8)) & 1;
}

} // namespace

const THeuristicsControl* HeuristicsControls(size_t& count)
{
    count = std::size(CONTROLS);
    return CONTROLS;
}

const wchar_t* HeuristicsHelpText(int control)
{
    if (control == 1320)
        control = 1300;
    for (const THelpText& help : HELP_TEXTS) {
        if (help.m_nControl == control)
            return help.m_text;
    }
    return nullptr;
}

std::wstring HeuristicsDialogCaption() { return Tr(L"Wybór heurystyk", L"Selection of heuristics", L"Вибір евристики "); }

std::wstring GetHeuristicsModeNote(const TChessboard& position)
{
    const TChessProblem* problem = position.m_pProblem;
    if (problem == nullptr || !problem->m_bSafeMode)
        return L"> Quick Mode implicit heuristics ON (see Options)";
    return Settings()->m_bQuickMode ? L"> Safe Mode forced by engine" : L"> Safe Mode (Quick Mode heuristics is OFF)";
}

uint8_t ReadSquareField(const TDialogForm& form, int control, const char* label, bool emptyAllowed,
                        TDialogMessages& messages)
{
    std::string text = ReadTrimmedField(form, control, 7);
    if (text.size() == 3)
        text.erase(0, 1);
    if (text.size() == 2) {
        const int file = std::toupper(static_cast<unsigned char>(text[0])) - 'A';
        const int rank = text[1] - '1';
        if (file >= 0 && file < 8 && rank >= 0 && rank < 8)
            return static_cast<uint8_t>(file + 8 * rank);
    }
    if (text.empty() && emptyAllowed)
        return 255;
    AddInformation(messages, Tr(L"Niepoprawna figura (", L"Invalid piece (", L"Недійсна фігура (") + ToWide(label) + L")");
    return 254;
}

TDialogForm LoadHeuristicsForm(const TChessboard& position)
{
    const THeuristicsState state(position);
    const TSearchStateFields& f = state.m_fields;
    const uint32_t mask = state.m_dwMask;
    const auto has = [mask](uint32_t bit) { return (mask & bit) != 0; };
    TDialogForm form;
    form.SetText(222, GetHeuristicsModeNote(position));
    const bool edge = has(SH_KEEPKINGONTHEEDGE);
    form.SetCheck(1010, edge && f.m_bKeepKingOnEdgeStrict);
    form.SetCheck(1015, edge && f.m_bKeepKingOnEdgeStrict && f.bKingMoveExceptions);
    form.SetCheck(1020, edge && !f.m_bKeepKingOnEdgeStrict);
    form.SetCheck(1025, f.bEdgeIncludeInnerCorners);
    form.SetCheck(1030, has(SH_KEEPKINGWITHINEXTEDGE) && !f.bExtEdgeBackToEdgeOnly);
    form.SetCheck(1031, has(SH_KEEPKINGWITHINEXTEDGE) && f.bExtEdgeBackToEdgeOnly);
    form.SetText(1042, std::to_wstring(std::abs(f.KingNearCornerLimit)));
    form.SetCheck(1043, f.KingNearCornerLimit >= 0);
    form.SetCheck(1044, f.KingNearCornerLimit < 0);
    form.SetCheck(1040, has(SH_ASSERTBLACKKINGSURROUNDED));
    form.SetCheck(1046, has(SH_ASSERTBLACKKINGSURROUNDED) && f.bSurroundedStrict);
    form.SetCheck(1407, f.bEdgeRelaxOnAdvancedPawn);
    form.SetText(1420, std::to_wstring(f.EdgeRelaxCaptures));
    form.SetCheck(1416, f.bEdgeRelaxCountPawns);
    form.SetText(1440, std::to_wstring(static_cast<uint16_t>(f.m_wEdgeReturnMoves)));
    form.SetCheck(1445, f.bEdgeRelaxExtEdgeOnly);
    form.SetCheck(1450, f.bEdgeRelaxSkipDeferCheck);
    form.SetCheck(1452, f.m_bAutoDynRelaxHeuristics);
    for (const TBitControl& bit : PLAIN_BITS)
        form.SetCheck(bit.m_nControl, has(bit.m_dwBit));
    const bool loseFigures = has(SH_DONTLOSEANYFIGURES);
    form.SetCheck(1080, loseFigures);
    form.SetCheck(1082, loseFigures && f.DontLoseFiguresScope == 1);
    form.SetCheck(1084, loseFigures && f.DontLoseFiguresScope > 1);
    form.SetText(1091, SquareText(f.MainDiagonalBlackPiece));
    form.SetCheck(1100, has(SH_DONTLETPROMOTEDQUEENMOVE) || has(SH_DONTLETPROMOTEDFIGUREMOVE));
    form.SetCheck(1102, has(SH_DONTLETPROMOTEDQUEENMOVE));
    form.SetCheck(1104, has(SH_DONTLETPROMOTEDFIGUREMOVE));
    form.SetCheck(1106, f.bPromotedPieceStrict);
    if (has(SH_DONTLETFIGUREUNBLOCK)) {
        for (int k = 0; k < f.m_byTrackedPieceCount && k < 8; ++k)
            form.SetText(1131 + k, SquareText(f.m_byTrackedPieceRootSquares[k]));
    }
    form.SetCheck(1139, f.bApplyDLFUDynamically);
    if (has(SH_SINGLEQUEENMATE)) {
        std::wstring targets;
        for (int i = 0; i < 4; ++i) {
            const uint8_t square = SingleQueenTargetAt(f.m_dwSingleQueenTargets, i);
            if (square == 255)
                break;
            if (!targets.empty())
                targets += L", ";
            targets += std::wstring{static_cast<wchar_t>(L'a' + square % 8), static_cast<wchar_t>(L'1' + square / 8)};
        }
        form.SetText(1172, targets);
    }
    if (has(SH_KEYWHITEFIGURE))
        form.SetText(1200, SquareText(f.m_byKeyFigureSquare));
    if (has(SH_KEYLINE) && state.m_chKeyLine >= 0 && state.m_chKeyLine < 8)
        form.SetText(1310, std::wstring(1, static_cast<wchar_t>(L'A' + state.m_chKeyLine)));
    if (has(SH_KEYDIAGONAL)) {
        form.SetText(1330, SquareText(static_cast<uint8_t>(state.m_shKeyDiagonal & 0xFF)));
        form.SetText(1340, SquareText(static_cast<uint8_t>((state.m_shKeyDiagonal >> 8) & 0xFF)));
    }
    if (has(SH_ZUGZWANG))
        form.SetText(1371, ToWide(ReplyMapText(position)));
    // The sea snake: the squares while the bit is set. The move list is shown whenever the map holds moves, so
    // that an OK without retyping them keeps the map.
    // Not yet complete: the sea-snake proposal (the detection that fills the squares and the map of a position
    // without the bit) comes with the sea-snake heuristic.
    if (has(SH_SEASNAKE)) {
        for (int k = 0; k < 4; ++k)
            form.SetText(SEA_SNAKE_SQUARE_FIELDS[k], SquareText(state.m_bySeaSnakeSquares[k]));
    }
    if (!state.m_seaSnakeMoves.empty())
        form.SetText(1377, ToWide(SeaSnakeMovesText(position)));
    form.SetCheck(1608, f.bLetRelaxHeuristics);
    form.SetCheck(1609, f.m_bEnableHeurFallback);
    form.SetCheck(1610, f.m_bAllowPassWithoutHeuristics);
    form.SetCheck(1615, f.bRunFFMCycleTwice);
    form.SetCheck(1620, f.m_byFFMWithOtherHeuristics == 1);
    form.SetCheck(1621, f.m_byFFMWithOtherHeuristics == 0);
    form.SetCheck(1622, f.m_byFFMWithOtherHeuristics == 255 && !f.bFFMInitialEdgePass);
    form.SetCheck(1623, f.m_byFFMWithOtherHeuristics == 255 && f.bFFMInitialEdgePass);
    form.SetCheck(1601, f.m_byFFMMode == 2);
    for (const auto& [control, mode] : FFM_CLASSES)
        form.SetCheck(control, f.m_byFFMMode == mode);
    form.SetCheck(1606, f.bFFMAddCapturesNearBlackKing);
    form.SetText(1631, std::to_wstring(f.m_byFFMRelaxationCount));
    form.SetText(1626, state.m_shLFQMDepth < 0 ? std::wstring() : std::to_wstring(state.m_shLFQMDepth / 2 + 1));
    return form;
}

bool ApplyHeuristicsForm(const TDialogForm& form, TChessboard& position, TDialogMessages& messages)
{
    THeuristicsState state(position);
    TSearchStateFields& f = state.m_fields;
    const auto on = [&form](int control) { return form.Checked(control); };
    const auto refuse = [&messages](const std::wstring& text) {
        AddInformation(messages, text);
        return false;
    };

    if (on(1030) && on(1031)) {
        AddInformation(messages, L"Conflict of heuristics: select only one of 'Don't let black king out of ext.edge' "
                                 L"and '(Don't let black king) move unless back to the edge'");
    }
    if (on(1010) && on(1020)) {
        return refuse(L"Conflict of heuristics (\"Don't let black king move\" and \"Don't let black king out of the "
                      L"edge and/or ext.edge\") ");
    }
    if (!on(1010) && on(1015))
        return refuse(L"Heuristics 'Don't let black king move' is off, while 'allow exc' is on.\nIt requires correction.");
    f.bEdgeIncludeInnerCorners = on(1025);
    state.SetBit(SH_KEEPKINGNEARCORNER, on(1041));
    if (on(1041)) {
        const int64_t n = LeadingNumber(ReadTrimmedField(form, 1042, 7));
        const int limit = on(1043) ? 5 : 2;
        if (n < 1 || n > limit) {
            return refuse(L"Invalid maximum distance from corner in the parameter of heuristics 'Keep king near "
                          L"corner'");
        }
        f.KingNearCornerLimit = static_cast<int8_t>(on(1043) ? n : -n);
    }
    state.SetBit(SH_KEEPKINGONTHEEDGE, on(1010) || on(1020));
    f.m_bKeepKingOnEdgeStrict = on(1010);
    f.bKingMoveExceptions = on(1010) && on(1015);
    state.SetBit(SH_KEEPKINGWITHINEXTEDGE, on(1030) || on(1031));
    f.bExtEdgeBackToEdgeOnly = on(1031);
    state.SetBit(SH_ASSERTBLACKKINGSURROUNDED, on(1040) || on(1046));
    f.bSurroundedStrict = on(1046);
    f.bEdgeRelaxExtEdgeOnly = on(1445);
    f.bEdgeRelaxSkipDeferCheck = on(1450);
    f.m_bAutoDynRelaxHeuristics = on(1452);
    f.bEdgeRelaxOnAdvancedPawn = on(1407);

    // The two counts are range-checked before they are stored, so that 256 or 257 captures never become 0 or 1.
    const std::string capturesText = ReadTrimmedField(form, 1420, 7);
    const int64_t captures = LeadingNumber(capturesText);
    if ((captures == 0 && capturesText != "0") || captures < 0 || captures > 255)
        return refuse(L"Invalid number of figures to capture for relaxation of edge heuristics");
    f.EdgeRelaxCaptures = static_cast<uint8_t>(captures);
    if (f.EdgeRelaxCaptures != 0)
        f.bEdgeRelaxCountPawns = on(1416);
    const std::string deferText = ReadTrimmedField(form, 1440, 7);
    const int64_t defer = LeadingNumber(deferText);
    if ((defer == 0 && deferText != "0") || defer < 0 || defer > 32767) {
        return refuse(Tr(L"Niepoprawna ilość ruchów opóźnienia", L"Invalid number of moves to defer",
                         L"Неправильна кількість ходів затримки"));
    }
    f.m_wEdgeReturnMoves = static_cast<int16_t>(defer);
    if (defer != 0 && f.EdgeRelaxCaptures == 0 && !f.bEdgeRelaxOnAdvancedPawn)
        return refuse(L"Defer check is meaningful only when 'on advanced pawn' or 'on figure captured' selected.");

    state.SetBit(SH_AREKINGSNEAR, on(1050));
    state.SetBit(SH_DONTRECEDEBLACKKING, on(1060));
    state.SetBit(SH_SAVEQUEENROOK, on(1070));
    if (on(1082) && on(1084)) {
        return refuse(L"Only one of additional options of Don't lose any figures (incl. pawns + incl.promotable "
                      L"pawns) can be selected.");
    }
    state.SetBit(SH_DONTLOSEANYFIGURES, on(1080) || on(1082) || on(1084));
    f.DontLoseFiguresScope = on(1082) ? 1 : (on(1084) ? 2 : 0);
    state.SetBit(SH_DONTLEAVEMAINDIAGONAL, on(1090));
    const uint8_t diagonal = ReadSquareField(form, 1091, "Black figure not let leave main diagonal", true, messages);
    if (diagonal == 254)
        return false;
    if (diagonal != 255 && (!IsBlackPiece(position.m_board[diagonal]) || !OnLongDiagonal(diagonal)))
        return refuse(L"Improper field (Black figure not let leave main diagonal)");
    f.MainDiagonalBlackPiece = diagonal;
    f.bPromotedPieceStrict = on(1106);
    state.SetBit(SH_DONTLETPROMOTEDFIGUREMOVE, on(1100) && on(1104));
    state.SetBit(SH_DONTLETPROMOTEDQUEENMOVE, on(1100) && on(1102));
    state.SetBit(SH_DONTLETBLACKQUEENCHECKTWICE, on(1110));
    f.bApplyDLFUDynamically = on(1139);

    state.SetBit(SH_DONTLETFIGUREUNBLOCK, on(1120));
    if (on(1120)) {
        uint8_t count = 0;
        std::fill(std::begin(f.m_byTrackedPieceRootSquares), std::end(f.m_byTrackedPieceRootSquares), 255);
        std::fill(std::begin(state.m_byMovedBlackPieces), std::end(state.m_byMovedBlackPieces), 255);
        for (int k = 1; k <= 8; ++k) {
            const std::string label = "Figure not let unblock #" + std::to_string(k);
            const uint8_t square = ReadSquareField(form, 1130 + k, label.c_str(), k > 1, messages);
            if (square == 254)
                return false;
            if (square == 255)
                continue;
            if (!IsBlackPiece(position.m_board[square])) {
                return refuse(Tr(L"Nieprawidłowe położenie:", L"Improper field:", L"Недійсна позиція:") + L" " +
                              ToWide(label));
            }
            f.m_byTrackedPieceRootSquares[count] = square;
            state.m_byMovedBlackPieces[count] = square;
            ++count;
        }
        f.m_byTrackedPieceCount = count;
        const TChessboard* root = position.m_wPliesLeft == position.m_wPliesAtRoot ? &position : f.m_pRoot;
        f.bUnblockFigureHasPawn = 0;
        for (uint8_t k = 0; root != nullptr && k < count; ++k) {
            const uint8_t code = root->m_board[f.m_byTrackedPieceRootSquares[k]];
            if (IsBlackPiece(code) && KindOf(code) == KIND_PAWN)
                f.bUnblockFigureHasPawn = 1;
        }
        f.bUnblockFigureFromRoot = 1;
    }
    state.SetBit(SH_SINGLEQUEENMATE, on(1170));
    state.SetBit(SH_REDUCTIONTOGLOBREGPOS, on(1178));
    state.SetBit(SH_3MOVESTOMATE_BIT, on(1180));

    state.SetBit(SH_KEYWHITEFIGURE, false);
    if (on(1190)) {
        f.m_byKeyFigureSquare = 255;
        const uint8_t figure = ReadSquareField(form, 1200, "Key white figure", false, messages);
        if (figure >= 64)
            return false;
        const uint8_t code = position.m_board[figure];
        const uint8_t kind = KindOf(code);
        if (code == EMPTY || (code & WHITE) == 0 || (kind != KIND_BISHOP && kind != KIND_ROOK && kind != KIND_QUEEN)) {
            return refuse(Tr(L"Niepoprawna key white figure", L"Invalid key white figure",
                             L"Неправильно 'key white figure'"));
        }
        const uint8_t pinned = FindPinnedPiece(position, figure);
        if (pinned == 255)
            return refuse(L"Invalid key white figure (pinned piece not found)");
        state.SetBit(SH_KEYWHITEFIGURE, true);
        f.m_byKeyFigureSquare = figure;
        f.KeyPinnedPieceSquare = pinned;
        f.m_bKeyFigureStraightLine = kind == KIND_ROOK;
    }
    state.SetBit(SH_ONECOLORPLAYPOSSIBLE, on(1210));
    state.SetBit(SH_SWEEPINGWHITEROOK, on(1211));
    state.SetBit(SH_SKIPWORSTWHITEMOVES, on(1174));

    state.SetBit(SH_KEYLINE, on(1300));
    if (on(1300)) {
        state.m_chKeyLine = -1;
        const std::string text = ReadTrimmedField(form, 1310, 7);
        const int letter = text.size() == 1 ? std::toupper(static_cast<unsigned char>(text[0])) : 0;
        if (letter < 'A' || letter > 'H')
            return refuse(Tr(L"Niepoprawna Key line", L"Invalid field Key line", L"Недійсне поле 'Key line'"));
        state.m_chKeyLine = static_cast<int8_t>(letter - 'A');
    }
    state.SetBit(SH_KEYDIAGONAL, on(1320));
    if (on(1320)) {
        state.m_shKeyDiagonal = -1;
        const uint8_t first = ReadSquareField(form, 1330, "Key diagonal - field 1", false, messages);
        const uint8_t second = ReadSquareField(form, 1340, "Key diagonal - field 2", false, messages);
        if (first >= 64 || second >= 64)
            return false;
        if (std::abs(first % 8 - second % 8) != std::abs(first / 8 - second / 8))
            return refuse(Tr(L"Niepoprawna Key diagonal", L"Invalid field Key diagonal", L"Недійсне поле 'Key diagonal'"));
        state.m_shKeyDiagonal = static_cast<int16_t>(first + 256 * second);
    }

    // The sea snake: the bit follows the box only while the move map is empty (a proposed map keeps it as it is).
    if (state.m_seaSnakeMoves.empty())
        state.SetBit(SH_SEASNAKE, on(1360));
    state.m_bSeaSnakeAllowed = on(1360);
    if (on(1360)) {
        const uint8_t approach = ReadSquareField(form, 1362, "Sea snake - approach square", false, messages);
        const uint8_t turnBack = ReadSquareField(form, 1366, "Sea snake - turn back square", true, messages);
        const uint8_t pendulum1 = ReadSquareField(form, 1375, "Sea snake - pendulum square 1 (approachable)", false,
                                                  messages);
        const uint8_t pendulum2 = ReadSquareField(form, 1376, "Sea snake - pendulum square 2", false, messages);
        std::vector<TMove> moves;
        bool movesRead = true;
        const std::string movesText = ReadTrimmedField(form, 1377, 1023);
        if (!ReadMoveList(movesText, position, moves)) {
            AddInformation(messages, Tr(L"Niepoprawny ruch: \"", L"Invalid move: \n", L"Недійсний хід: \n") +
                                         L"Sea snake: Only after\"");
            movesRead = false;
        }
        if (approach >= 64 || turnBack == 254 || pendulum1 == 254 || pendulum2 == 254 || !movesRead)
            return false;
        const uint8_t squares[4] = {approach, turnBack, pendulum1, pendulum2};
        std::copy(std::begin(squares), std::end(squares), state.m_bySeaSnakeSquares);
        state.m_seaSnakeMoves.clear();
        for (const TMove& move : moves) {
            const auto same = [&move](const TMove& other) { return IsSameMove(move, other); };
            if (std::none_of(state.m_seaSnakeMoves.begin(), state.m_seaSnakeMoves.end(), same))
                state.m_seaSnakeMoves.push_back(move);
        }
        if (moves.empty() && (state.m_dwMask & SH_SEASNAKE) != 0)
            state.m_bSeaSnakeWithoutMoves = 1;
        if (on(1600)) {
            return refuse(Tr(L"FindForcedMate nie może być użyta razem z Sea Snake'iem.",
                             L"FindForcedMate cannot be used together with SeaSnake.",
                             L"FindForcedMate cannot be used together with SeaSnake."));
        }
    }
    state.SetBit(SH_CAPTUREKNIGHT, on(1350));

    state.SetBit(SH_ZUGZWANG, on(1370));
    if (on(1370)) {
        const std::string text = ToNarrow(form.Text(1371, 1023));
        if (text.empty() || text != ReplyMapText(position)) {
            std::vector<TMove> moves;
            TReplyMap map;
            if (!ReadMoveList(text, position, moves) || !BuildReplyMap(position, moves, map)) {
                return refuse(Tr(L"Niepoprawny ruch dla SH_ZUGZWANG", L"Invalid move for SH_ZUGZWANG",
                                 L"Недійсний хід для SH_ZUGZWANG"));
            }
            state.m_replyMap = std::move(map);
        }
    }

    f.bLetRelaxHeuristics = on(1608);
    f.m_bEnableHeurFallback = on(1609);
    f.m_bAllowPassWithoutHeuristics = on(1610);
    state.SetBit(SH_FINDFORCEDMATE, on(1600));
    if (on(1600)) {
        uint8_t mode = 2;
        for (const auto& [control, value] : FFM_CLASSES) {
            if (on(control)) {
                mode = value;
                break;
            }
        }
        f.m_byFFMMode = mode;
        const std::string text = ToNarrow(form.Text(1631, 7));
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            return refuse(L"Invalid value in field with number of heuristics relaxations for FFM (FindForcedMate)");
        }
        const int64_t relaxations = LeadingNumber(text);
        if (relaxations + mode > 9) {
            return refuse(Tr(L"Zbyt duża ilość rozluźnień heurystyk FFM (max = ",
                             L"Number of heuristics relaxations for FFM is too large (max = ",
                             L"Занадто багато послаблення евристики FFM (макс= ") +
                          std::to_wstring(9 - mode) + L" => #5)");
        }
        f.m_byFFMStartMode = mode;
        f.m_byFFMRelaxationCount = static_cast<uint8_t>(relaxations);
        if (relaxations != 0 && !f.bLetRelaxHeuristics) {
            AddInformation(messages, Tr(L"Note: relaxation of heuristics is off, so setting for FFM (",
                                        L"Note: relaxation of heuristics is off, so setting for FFM (",
                                        L"Note: relaxation of heuristics is off, so setting for FFM (") +
                                         std::to_wstring(relaxations) +
                                         Tr(L" raz(y)) nie będzie uwzględnione", L" time(s)) will be ignored",
                                            L" разів) не будуть включені"));
        }
    }
    f.bFFMAddCapturesNearBlackKing = on(1606);
    f.bFFMInitialEdgePass = 0;
    if (on(1620)) {
        f.m_byFFMWithOtherHeuristics = 1;
    } else if (on(1621)) {
        f.m_byFFMWithOtherHeuristics = 0;
    } else {
        f.m_byFFMWithOtherHeuristics = 255;
        f.bFFMInitialEdgePass = on(1623);
    }
    f.bRunFFMCycleTwice = on(1615);

    const std::string depth = ReadTrimmedField(form, 1626, 14);
    if (depth.empty()) {
        state.m_shLFQMDepth = -1;
    } else {
        const int64_t n = LeadingNumber(depth);
        if (n < 1 || n > 16)
            return refuse(L"Value of depth for quicker mate is out of range.");
        state.m_shLFQMDepth = static_cast<int16_t>(2 * n - 1);
    }

    if (on(1120) && position.m_pSearchContext != nullptr) {
        // The king march is looked for on the position with the new settings in force.
        TChessboard probe = position;
        probe.m_dwSpecialHeuristics = state.m_dwMask;
        state.m_bKingMarch = DetectWhiteKingMarch(probe, true) || DetectWhiteKingMarchAfterForcingMoves(probe, 4);
    }
    state.Commit(position);
    return true;
}

std::wstring HeuristicsPassSummary(const TDialogForm& form, TChessboard& position, TDialogMessages& messages)
{
    if (!ApplyHeuristicsForm(form, position, messages))
        return std::wstring();
    if (position.m_dwSpecialHeuristics == 0) {
        AddInformation(messages, L"No heuristics selected.");
        return std::wstring();
    }
    TSearchContext* context = position.m_pSearchContext;
    RelaxFFMToExtEdge(position);
    // Pass 1 of a position without the sea-snake bit but with a move map runs the sea snake after those moves
    // only, and pass 1b without it.
    // Not yet complete: the detection that proposes a map for a position without the bit comes with the
    // sea-snake heuristic; until then the map is the one the problem holds.
    const std::string heuristics = HeuristicsToText(position);
    std::string summary = "Pass 1: " + heuristics;
    char letter = 'b';
    const TChessProblem* problem = position.m_pProblem;
    if ((position.m_dwSpecialHeuristics & SH_SEASNAKE) == 0 && problem != nullptr
        && !problem->m_SeaSnakeMoves.empty()) {
        std::string moves;
        if (problem->m_SeaSnakeMoves.size() >= 64) {
            moves = "some moves";
        } else {
            for (size_t i = 0; i < problem->m_SeaSnakeMoves.size(); ++i) {
                moves += (i == 0 ? "" : " ") + std::to_string(i + 1) + ". "
                         + MoveTextFrom(position, problem->m_SeaSnakeMoves[i]);
            }
        }
        summary += ", SH_SEASNAKE(after " + moves + " only)\n\nPass 1b: " + heuristics;
        letter = 'c';
    }
    const uint8_t keptSteps = context != nullptr ? context->m_state.m_byRelaxationCount : 0;
    bool timeDependent = false;
    for (int guard = 0; guard < 64; ++guard) {
        const uint8_t step = TryRelaxSpecialHeuristics(position);
        if (step == 0)
            break;
        const bool timed = (step & 0x80) != 0;
        timeDependent = timeDependent || timed;
        summary += std::string("\n\nPass 1") + letter + (timed ? "*" : "") + ": " + HeuristicsToText(position);
        ++letter;
    }
    if (context != nullptr)
        context->m_state.m_byRelaxationCount = keptSteps;
    if (timeDependent) {
        summary += "\n\n* time-dependent relaxation (non-deterministic) - possible, but actually occurs only if all "
                   "previous passes are completed in a short time";
    }
    return ToWide(summary);
}
