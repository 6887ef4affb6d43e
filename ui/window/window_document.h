// The document behind the main window: the open problem collection, the current problem and the position the
// board shows, the moves made on the board with the list of moves that can be played again, the edit history
// of the current problem (undo and redo of position, stipulation and text edits), the state against which
// unsaved changes are judged, and the viewed-problems history. No widget code: the window and the tests drive
// it alike. Runs on the user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/problem/chess_problem.h"
#include "problems/problem_file.h"
#include "problems/tags_variants.h"

// The theme tags of other languages in the language's text (others unchanged).
std::set<std::wstring> TranslateThemeTags(const std::set<std::wstring>& tags, int language);

// Mirrors the variant between the a- and h-files (squares and texts); a castling cuts it there (false).
bool MirrorVariant(TVariant& variant);
// Every variant; false when one was cut.
bool MirrorVariants(std::map<std::wstring, TVariant>& variants);

// How many of the moves that can be played again the moves list shows (the next one first). Its 21 rows of two
// cells hold 42, or 41 when the count of moves to play again and the side to move are of even parity together.
// While all the moves exceed that and more than that less 20 are moves to play again, the furthest are left out
// two at a time (one of them back again with 41 cells): the list is then cut.
size_t ShownMovesToPlayAgain(size_t made, size_t again, uint16_t pliesLeft);

// One step of the edit history: the state of the current problem before an edit.
struct TEditSnapshot {
    int16_t m_shPlies = 0;             // stipulation in plies, made odd
    std::array<uint8_t, 64> m_board{}; // start position
    std::wstring m_name;
    std::map<std::wstring, TVariant> m_variants;
    std::set<std::wstring> m_tags;
};

// The state of a problem when it was loaded, saved or created; a difference means unsaved changes.
struct TProblemSnapshot {
    uint32_t m_nProblemId = 0;
    uint16_t m_nMoves = 0;
    uint8_t m_nKind = 0;
    std::wstring m_name;
    std::array<uint8_t, 64> m_board{};
    std::map<std::wstring, TVariant> m_variants;
    std::set<std::wstring> m_tags;
};

// What a move made on the board came to.
enum class TBoardMoveResult : uint8_t {
    Made,           // the move was played; the board shows the new position
    Illegal,        // not a legal move: nothing changed, nothing said
    InvalidStart,   // the start position is not valid: the status text says why
    RefusedByBlack, // Black's move makes the mate impossible: the engine refuses it
    NoPliesLeft,    // the stipulation allows no further move
};

class TWindowDocument {
public:
    TWindowDocument();
    ~TWindowDocument();
    TWindowDocument(const TWindowDocument&) = delete;
    TWindowDocument& operator=(const TWindowDocument&) = delete;

    // ---- The collection ----
    // Reads the file into a new collection; on success it replaces the open one and its first problem becomes
    // current. Throws the reader's failure as a wide text; the open collection then stays. createIfMissing: a
    // missing file is first written with one sample problem (the default file at start).
    void OpenFile(const std::wstring& path, bool createIfMissing = false);
    // Writes the collection to the path (the open path when empty); the saved-state snapshot is taken again.
    // Throws the writer's failure as a wide text.
    void SaveFile(const std::wstring& path = std::wstring());
    // The one-problem collection of a fresh start: problem 1, White king e1, Black king e8, mate in 2; no path.
    void MakeStartCollection();
    const std::wstring& Path() const { return m_path; }
    void SetPath(const std::wstring& path) { m_path = path; }
    size_t ProblemCount() const { return m_collection.m_mapProblems.size(); }
    std::vector<uint32_t> ProblemIds() const;
    TProblemCollection& Collection() { return m_collection; }

    // ---- The current problem ----
    TChessProblem* Current() const;
    uint32_t CurrentId() const { return m_nCurrentId; }
    // The position the board shows (the current problem's displayed position, else its start position).
    TChessboard* Displayed() const;
    bool AtStart() const;
    // Goes to the problem delta places on in id order, wrapping around at both ends.
    bool GoToProblemBy(int delta);
    // Goes to the problem of that id; record: the move enters the viewed-problems history.
    bool GoToProblemId(uint32_t id, bool record = true);
    bool GoToFirst();
    bool GoToLast();
    bool HistoryBack();
    bool HistoryForward();
    bool CanGoHistoryBack() const { return m_nViewedIndex >= 1; }
    bool CanGoHistoryForward() const { return m_nViewedIndex + 1 < static_cast<int>(m_viewed.size()); }
    // A new problem after the last id (two kings, mate in 2) becomes current.
    void NewProblem();

    // ---- Moves on the board ----
    // The move from a square to another with the promotion kind (0 none). The status text (when given) receives
    // what is known about the new position or why the move was not made. fromDetails: a move chosen in the
    // position-details list (no start-position check; after White's move only stalemate or the threats are told,
    // after Black's move nothing).
    TBoardMoveResult MakeBoardMove(uint8_t from, uint8_t to, uint8_t promotion, std::wstring* status,
                                   bool fromDetails = false);
    bool IsLegalBoardMove(uint8_t from, uint8_t to, uint8_t promotion) const;
    // One move back (the move goes onto the list of moves that can be played again); false at the start.
    bool UndoMove();
    // Plays the next move of that list again; false when it is empty or the move no longer fits.
    bool RedoMove();
    bool CanRedoMove() const;
    void TakeBackAllMoves();
    // The moves from the start position to the displayed one, in long notation, in the order played.
    std::vector<std::string> MovesMade() const;
    // The moves that can be played again (undone moves), the next one first.
    std::vector<std::string> MovesToPlayAgain() const;
    // "1. e2-e4 e7-e5 2. ..." of the moves made, long or short notation, with check and mate marks.
    std::string MovesMadeText(bool shortNotation) const;
    // Replaces the displayed position of the current problem (a position of its chain).
    void SetDisplayed(TChessboard* position);

    // ---- Clipboard texts ----
    std::string DisplayedFen(bool boardOnly) const;
    // The position text of the displayed position with the problem id in front (what Ctrl+C copies).
    std::wstring PositionText(bool variants, bool tags) const;
    // Pastes a text: a line of moves from the displayed position, else a FEN, else a problem text, onto the
    // current problem. Throws the failure as a wide text; a failed paste changes nothing. mirror: the start
    // position is mirrored between the a- and h-files after reading. Returns a note to show, or empty.
    std::wstring Paste(const std::string& text, bool mirror);

    // ---- Position editing (position-setting mode) ----
    bool PositionSettingMode() const { return m_bPositionSettingRequested && AtStart(); }
    void TogglePositionSettingMode();
    // Puts the piece code (0: empties the square) onto the start position; pushes an edit snapshot first.
    bool SetStartSquare(uint8_t square, uint8_t code);
    // The board becomes the start position's (one edit step; the moves to play again are dropped); false when it
    // is the same.
    bool SetStartBoard(const uint8_t (&board)[64]);
    // Stipulation by delta moves (2 x delta plies, within 1 and 599 plies); only in the position-setting mode
    // (one edit step). False when refused.
    bool ChangeStipulation(int delta);
    void SwapColours();
    void RotatePosition();
    void ShiftPieces(int n);
    // Kind 1 direct mate or 2 selfmate, keeping the number of moves.
    void SetProblemKind(uint8_t kind);
    void SetName(const std::wstring& name);

    // ---- Variants, tags and comments ----
    // The variant of the moves made from the start position to the displayed one, under the name; each move
    // keeps the comment of the main variant (or else of the variant agreeing longest) where they agree.
    TVariant BuildVariantFromMadeMoves(const std::wstring& name) const;
    // Stores the variant (one edit step). An identical variant of that name: false, nothing done; a different
    // one: replaced only when overwrite() agrees.
    bool SaveVariant(const TVariant& variant, const std::function<bool()>& overwrite);
    // The moves made under the main-variant name of the language; false without moves or when not stored.
    bool SaveMovesAsMainVariant(int language);
    // Replays the stored variant from the start position; returnToStart leaves the start position displayed
    // with the variant on the list of moves to play again. Empty on success, else the message.
    std::wstring ShowVariant(const std::wstring& name, bool returnToStart);
    bool RemoveVariant(const std::wstring& name);
    // False (with nothing done) when the old name is unknown or the new one exists.
    bool RenameVariant(const std::wstring& from, const std::wstring& to);
    // How many leading moves of the variant agree with the moves made followed by the moves to play again.
    size_t VariantAgreement(const TVariant& variant) const;
    // The mark beside the last move made: 0 the start position is shown, 1 the moves made are the main variant's
    // first moves, 2 they leave it (or there is none).
    int MainVariantMark(int language) const;
    // The variant and move that a comment on the move made at index belongs to: the main variant where it
    // agrees, else the variant agreeing longest; false when the move belongs to no variant.
    bool FindCommentTarget(size_t index, int language, std::wstring& variant) const;
    bool SetComment(const std::wstring& variant, size_t index, const std::wstring& comment);
    // Stored variants that branch off the moves made: at a move made (m_nPly, from 0), those that agree with the
    // moves before it and go on with another move; at the end (m_bEnd, m_nPly = moves made), those that agree with
    // every move made and go on, when there are at least two. Names in name order.
    struct TVariantBranch {
        size_t m_nPly = 0;
        bool m_bEnd = false;
        std::vector<std::wstring> m_names;
    };
    std::vector<TVariantBranch> VariantBranches() const;
    // The menu of a branch: "Variant NAME (LABEL e.t.c.)" per name (the whole variant), a separator, then per
    // move label (grouped, groups in the order of their names joined by ", ") "LABEL (NAME)" (up to that move).
    struct TVariantMenuItem {
        std::wstring m_text; // empty: a separator
        std::wstring m_name;
        bool m_bUpToMove = false;
    };
    std::vector<TVariantMenuItem> VariantMenu(const TVariantBranch& branch) const;
    // Replays the stored variant from the start position; upToMove leaves the board right after its move at ply.
    // Empty on success, else the message.
    std::wstring ReplayVariant(const std::wstring& name, bool upToMove, size_t ply);
    // The stored variant other than the main variant that the moves made (with the moves to play again) follow
    // further than the main variant, the first in name order; empty when there is none.
    std::wstring VariantToRename(int language) const;
    // The tags of the collection (the tag catalogue).
    std::set<std::wstring> TagCatalogue() const;
    // The language changed: main variants and theme tags of every problem take its names.
    void TranslateToLanguage(int language);
    // The tags of the "//#TAGS" sections of another file join the catalogue; returns how many were new. Throws
    // "Error reading file." (wide) when it cannot be read.
    size_t AppendTagsOfFile(const std::wstring& path);
    bool AddTag(const std::wstring& tag);
    bool RemoveTag(const std::wstring& tag);

    // ---- Problems of another file ----
    struct TOtherFileResult {
        std::vector<uint32_t> m_changedIds;     // appended (under new ids) or removed
        std::map<uint32_t, int> m_stipulations; // append: matched problems whose moves differ: id -> other's moves
        bool m_bCurrentKept = false;            // remove: the current problem matched and stayed
    };
    // Appends the problems of the other file whose start board no problem of this collection has, under new ids
    // after the last; throws the reader's failure as a wide text (nothing appended then).
    TOtherFileResult AppendProblemsOf(const std::wstring& path);
    // Takes the problems whose start board the other file has out of the collection (never the current one);
    // they are kept aside until KeepRemovedProblems (deleted) or RestoreRemovedProblems (put back).
    TOtherFileResult RemoveProblemsOf(const std::wstring& path);
    void DropProblems(const std::vector<uint32_t>& ids);
    void RestoreRemovedProblems();
    void KeepRemovedProblems() { m_removed.clear(); }
    // Writes the saved state back into the current problem (the answer No to the save question).
    void RevertProblemChanges();

    // ---- Edit history ----
    void PushEditSnapshot(bool clearRedo = true);
    void DropLastEditSnapshot();
    bool UndoLastChange();
    bool RedoLastChange();
    bool CanUndoChange() const { return !m_undo.empty(); }
    bool CanRedoChange() const { return !m_redo.empty(); }

    // ---- Change tracking ----
    void TakeProblemSnapshot();
    bool HasProblemChanged() const;

    // The viewed problem changed (navigation, open, new): the callback lets the window follow.
    void (*m_pfnProblemShown)(void* context) = nullptr;
    void* m_pProblemShownContext = nullptr;

private:
    TEditSnapshot MakeEditSnapshot() const;
    void ApplyEditSnapshot(const TEditSnapshot& snapshot);
    // Applies the last step of one history, keeping the state it replaces on the other.
    bool StepEditHistory(std::deque<TEditSnapshot>& from, std::deque<TEditSnapshot>& to);
    void ShowProblem(uint32_t id, bool record);
    void RecountStart();
    void ClearMoveHistory();
    // The moves made, then the moves to play again (the line the board can show).
    std::vector<TMove> KnownLine() const;
    // The moves from the start position to the displayed position.
    std::vector<TMove> MadeLine() const;
    // A whole-board edit of the start position (swap, rotate, shift): moves taken back, an edit step first.
    void EditWholeBoard(void (*edit)(TChessProblem&, int), int argument);

    TProblemCollection m_collection;
    std::wstring m_path;
    uint32_t m_nCurrentId = 0;
    std::vector<uint32_t> m_viewed;
    int m_nViewedIndex = -1;
    std::deque<TEditSnapshot> m_undo;
    std::deque<TEditSnapshot> m_redo;
    TProblemSnapshot m_saved;
    bool m_bPositionSettingRequested = false;
    std::map<uint32_t, std::unique_ptr<TChessProblem>> m_removed;
    std::set<std::wstring> m_extraTags; // tags of other files offered by the tag selector
};
