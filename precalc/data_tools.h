// The tools on the precalculated data as a whole and on one position that a front end offers its user: the survey
// of the types whose data is missing (verifying, on request, every type that has data), the report of the memory
// the loaded registers take, and the short text with the stored value of a position. They compute and report;
// the questions, the program log and the status line are the front end's, handed in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct TChessboard;

struct TSurveyCallbacks {
    // Verifies the data of the type text: the number of faults found, or -1 when the user stopped the run. None
    // runs VerifyPrecalcData on one thread.
    std::function<int64_t(const std::string& typeText)> m_fnVerify;
    // Shows the list of missing types of a pass; with question set it asks whether to look further (true: yes).
    // None goes on after every list.
    std::function<bool(const std::string& text, bool question)> m_fnReport;
    // A line for the program log.
    std::function<void(const std::string& line)> m_fnLog;
    // Called with true before a type's verification is logged and run, with false once it has ended: a front end
    // shows a position of the type meanwhile (BuildSurveyPosition).
    std::function<void(const std::string& typeText, bool start)> m_fnShowType;
};

// While the survey verifies a type the run is unattended: a front end asks no questions and shows no boxes for it
// (they may go to its log instead). Cleared again when that verification has ended.
bool IsVerificationUnattended();

// The survey's position of a type text: every square of the position emptied, the White king on f8, the Black king
// on h8 and the text's pieces on a1, b1, c1, ... in text order (a pawn on the second rank of its file), then
// recounted; no move led to it. False for a text that is no plain type (a letter outside "QRBNPqrbnp", or more than
// five).
bool BuildSurveyPosition(const std::string& typeText, TChessboard& position);

// The survey over the plain types of 3 to 7 men, without and then with pawns for each count (a pass with pawns
// takes only texts with a pawn letter). A type with no data that should have some is listed as missing; the list of
// a pass is reported at its end. With verify, every type with data is verified: from the first type when startType
// is "", else from the type of that text on. Ends when a verification was stopped, when the user declines to look
// further, or after the last pass.
void SurveyPrecalculatedData(bool verify, const std::string& startType, const TSurveyCallbacks& callbacks);

// The start type of a survey from a position: the fixed-piece type text when its register key finds fixed pieces,
// else the text of its material.
std::string GetSurveyStartType(TChessboard& position);

// The text of a pass's list of missing types (count of men, pawns or not, the texts joined by "; "); with more
// passes to come it ends in the question whether to look further.
std::string FormatMissingTypesList(int men, bool withPawns, const std::string& joinedTexts, bool last);

// "Current size of global register in memory: <n> MB", the loads pending, and a line per loaded type (its size,
// its use count or the seconds since its last use at the tick now), then the types without data.
std::string FormatGlobalRegisterMemoryStatus(uint64_t now);

// The short text of a position: White's and Black's men joined by "+", and after "  DB: " the stored value of the
// position ("#n", or "Brak mata w tej pozycji" for no mate) when its data answers. Sets the position's set-up
// bit 0x800 (lookups of the data allowed) when a register holds its type, clears it otherwise. A position of more
// than five pieces besides the kings is looked up only when a fixed-piece type can hold it (the single-queen
// heuristic set, or at the start, or after a capture or promotion, Black's pieces frozen without the White queen)
// and the position is the start or White kept a queen without having taken a fixed piece that may not be taken.
std::string FormatPrecalcInfoForPosition(TChessboard& position);
